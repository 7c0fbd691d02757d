#!/usr/bin/env bash
# Builds the Debian package by the README's commands (with warnings as errors) in build-deb;
# runs lintian on it, which must report no error and no warning; unpacks it into a temporary
# root with dpkg-deb -x, checks what it holds and runs the unpacked program on the examples.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-deb
fail() {
  echo "package: $*" >&2
  exit 1
}
command -v lintian > /dev/null || fail "lintian is not installed (Debian: apt-get install lintian)"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUILLET_WERROR=ON \
  > /dev/null
cmake --build "$build" -j "$(nproc)" > /dev/null
rm -f "$build"/quillet_*.deb
(cd "$build" && cpack -G DEB > /dev/null)
debs=("$build"/quillet_*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
  fail "cpack made no single quillet_*.deb in $build"
fi
deb=${debs[0]}
echo "package: built $deb"

# Errors and warnings fail; the informational tags are shown, and the overridden ones with
# the reasons. (Shown overrides count toward --fail-on, hence the second run.) Lintian's note
# that it runs as root is of no interest on a CI machine.
lintianReport() {
  lintian "$@" "$deb" 2> >(grep -v 'running with root privileges is not recommended' >&2)
}
status=0
report=$(lintianReport --display-info --fail-on error,warning) || status=$?
overrides=$(lintianReport --show-overrides | grep -E '^(O|N): ' || true)
echo "package: lintian $(lintian --version | sed 's/^Lintian v//'):"
printf '%s\n' "$report" "$overrides" | sed '/^$/d; s/^/  /'
((status == 0)) || fail "lintian found errors or warnings (exit status $status)"
if grep -qE '^[EW]: ' <<< "$report"; then
  fail "lintian reported errors or warnings"
fi

# The control fields.
version=$(sed -n 's/^project(quillet VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ $(dpkg-deb -f "$deb" Package) == quillet ]] || fail "package name is not quillet"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "version is not $version"
[[ $(dpkg-deb -f "$deb" Section) == utils ]] || fail "section is not utils"
[[ $(dpkg-deb -f "$deb" Architecture) == "$(dpkg --print-architecture)" ]] \
  || fail "architecture is not $(dpkg --print-architecture)"
[[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "no maintainer"

# The program, its manual page and reference page, the files Debian requires of every package,
# and the lintian override that goes with a statically linked program; nothing else.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
expected='./usr/bin/quillet
./usr/share/doc/quillet/changelog.gz
./usr/share/doc/quillet/copyright
./usr/share/doc/quillet/reference.md.gz
./usr/share/lintian/overrides/quillet
./usr/share/man/man1/quillet.1.gz'
[[ $files == "$expected" ]] || fail "unexpected contents:"$'\n'"$files"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/root"
program=$root/root/usr/bin/quillet
doc=$root/root/usr/share/doc/quillet
[[ -x $program ]] || fail "usr/bin/quillet is not executable"
cmp -s <(gzip -dc "$root/root/usr/share/man/man1/quillet.1.gz") doc/quillet.1 \
  || fail "usr/share/man/man1/quillet.1.gz is not doc/quillet.1"
cmp -s <(gzip -dc "$doc/reference.md.gz") doc/reference.md \
  || fail "usr/share/doc/quillet/reference.md.gz is not doc/reference.md"
changelogVersion=$(gzip -dc "$doc/changelog.gz" | sed -n '1s/^quillet (\([^)]*\)).*/\1/p')
[[ $changelogVersion == "$version" ]] \
  || fail "packaging/debian/changelog: the latest entry is ${changelogVersion:-none}, not $version"
# The copyright file states the licence of LICENSE word for word, in its last paragraph (the
# lines indented by one space, "." for an empty one).
cmp -s "$doc/copyright" packaging/debian/copyright \
  || fail "usr/share/doc/quillet/copyright is not packaging/debian/copyright"
words() { tr -s ' \n' '  '; }
licence=$(awk '/^License: / { text = "" } /^ [^.]/ { text = text substr($0, 2) "\n" }
  END { printf "%s", text }' "$doc/copyright" | words)
[[ $licence == "$(sed -n '/^Permission is hereby granted/,$p' LICENSE | words)" ]] \
  || fail "the licence in usr/share/doc/quillet/copyright is not the one in LICENSE"

# The override claims a static program, and a package without dependencies must hold a
# program that needs no shared library.
if readelf -d "$program" | grep -q '(NEEDED)'; then
  fail "the program is linked dynamically, yet the package overrides statically-linked-binary"
fi
[[ -z $(dpkg-deb -f "$deb" Depends) ]] || fail "a static program, yet the package has dependencies"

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

# The shipped example too.
cp examples/blink.s19 "$work/example.s19"
(cd "$work" && "$program" example.s19 -O=example.bin > /dev/null) \
  || fail "the unpacked program failed on examples/blink.s19"
cmp -s "$work/example.bin" examples/blink.s19.bin \
  || fail "examples/blink.s19 does not convert to examples/blink.s19.bin"

# The manual page is where man looks for it.
if command -v man > /dev/null; then
  found=$(MANPATH=$root/root/usr/share/man man -w quillet 2> /dev/null || true)
  [[ $found == "$root/root/usr/share/man/man1/quillet.1.gz" ]] \
    || fail "man does not find the page in the package (got \"$found\")"
fi
echo "package: $(basename "$deb") installs and runs"
