#!/usr/bin/env bash
# Builds the Debian package in its own build folder, unpacks it into a temporary root with
# dpkg-deb -x, checks what it holds and runs the unpacked program on an example.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-deb
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLET_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" > /dev/null
rm -f "$build"/quillet_*.deb
(cd "$build" && cpack -G DEB > /dev/null)
debs=("$build"/quillet_*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
  echo "package: cpack made no single quillet_*.deb in $build" >&2
  exit 1
fi
deb=${debs[0]}
echo "package: built $deb"

fail() {
  echo "package: $*" >&2
  exit 1
}

# The control fields.
version=$(sed -n 's/^project(quillet VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ $(dpkg-deb -f "$deb" Package) == quillet ]] || fail "package name is not quillet"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version is not $version"
[[ $(dpkg-deb -f "$deb" Section) == utils ]] || fail "section is not utils"
[[ $(dpkg-deb -f "$deb" Architecture) == "$(dpkg --print-architecture)" ]] \
  || fail "architecture is not $(dpkg --print-architecture)"
[[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "no maintainer"

# Exactly the program and its manual page, nothing else.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
expected=$'./usr/bin/quillet\n./usr/share/man/man1/quillet.1'
[[ $files == "$expected" ]] || fail "unexpected contents:"$'\n'"$files"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/root"
program=$root/root/usr/bin/quillet
[[ -x $program ]] || fail "usr/bin/quillet is not executable"
cmp -s "$root/root/usr/share/man/man1/quillet.1" doc/quillet.1 \
  || fail "usr/share/man/man1/quillet.1 differs from doc/quillet.1"

# A package without dependencies must hold a program that needs no shared library.
if [[ -z $(dpkg-deb -f "$deb" Depends) ]] && command -v readelf > /dev/null; then
  if readelf -d "$program" | grep -q NEEDED; then
    fail "no Depends field, yet the program needs shared libraries"
  fi
fi

# The unpacked program on a small S19 file with CRLF line ends, in a folder of its own.
work=$root/work
mkdir "$work"
printf 'S00600004844521B\r\nS107100001020304DE\r\nS10510081122AF\r\nS9030000FC\r\n' > "$work/blink.s19"
status=0
out=$(cd "$work" && "$program" blink.s19 -F=FF) || status=$?
expectedOut='quillet - Quillet v2.00, S19, Intel HEX and DBG to binary image converter
File "blink.s19" is S19 (Motorola) format.
4 lines read from "blink.s19", range from $1000 to $1009
Output file "blink.BIN" has 10 bytes ($000A) from $1000 to $1009.'
[[ $status == 0 ]] || fail "the unpacked program exited with $status"
[[ $out == "$expectedOut" ]] || fail "unexpected output:"$'\n'"$out"
[[ $(od -An -tx1 "$work/blink.BIN" | tr -s ' \n' ' ') == " 01 02 03 04 ff ff ff ff 11 22 " ]] \
  || fail "unexpected bytes in blink.BIN"

# The shipped example too, once there is one.
if [[ -f examples/blink.s19 ]]; then
  cp examples/blink.s19 "$work/example.s19"
  (cd "$work" && "$program" example.s19 -O=example.bin > /dev/null) \
    || fail "the unpacked program failed on examples/blink.s19"
  if [[ -f examples/blink.s19.bin ]]; then
    cmp -s "$work/example.bin" examples/blink.s19.bin \
      || fail "examples/blink.s19 does not convert to examples/blink.s19.bin"
  fi
fi

# The manual page is where man looks for it.
if command -v man > /dev/null; then
  found=$(MANPATH=$root/root/usr/share/man man -w quillet 2> /dev/null || true)
  [[ $found == "$root/root/usr/share/man/man1/quillet.1" ]] \
    || fail "man does not find the page in the package (got \"$found\")"
fi
echo "package: $(basename "$deb") installs and runs"
