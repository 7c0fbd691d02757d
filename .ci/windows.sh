#!/usr/bin/env bash
# Cross-builds Quillet and its unit tests for 64-bit Windows with MinGW-w64, checks that the
# executables run alone, and runs them under wine where wine is installed. Builds the zip for
# Windows users with CPack, checks what it holds, and runs the program unpacked from it on the
# shipped examples.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-windows
fail() {
  echo "windows: $*" >&2
  exit 1
}

# The tool chain file counts only when the build folder is configured for the first time.
options=(-DQUILLET_REQUIRE_GTEST=ON -DQUILLET_WERROR=ON)
if [[ -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" "${options[@]}" > /dev/null
else
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake "${options[@]}" \
    > /dev/null
fi
cmake --build "$build" -j "$(nproc)" --target quillet quillet_unit_tests > /dev/null
program=$build/quillet.exe
tests=$build/tests/quillet_unit_tests.exe
[[ -f $program && -f $tests ]] || fail "$program or $tests was not built"

# Every runtime is linked in: an .exe that needs the tool chain's DLLs would not start on a
# plain Windows machine.
for exe in "$program" "$tests"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
  if grep -iqE 'libstdc\+\+|libgcc|libwinpthread' <<< "$dlls"; then
    fail "$exe needs MinGW DLLs:"$'\n'"$dlls"
  fi
done
echo "windows: $program and $tests built"

# The zip: one folder holding the program, the licence, the README and the manual page as
# plain text, and nothing else.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project(quillet VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
rm -f "$build"/quillet-*.zip
(cd "$build" && cpack -G ZIP > /dev/null)
zip=$build/quillet-$version-win64.zip
[[ -f $zip ]] || fail "cpack made no $zip"
unzip -q "$zip" -d "$work/unpacked"
folder=$work/unpacked/quillet-$version-win64
files=$(cd "$work/unpacked" && find . ! -type d | sort)
expected="./quillet-$version-win64/LICENSE
./quillet-$version-win64/README.md
./quillet-$version-win64/quillet.exe
./quillet-$version-win64/quillet.txt"
[[ $files == "$expected" ]] || fail "unexpected contents of $zip:"$'\n'"$files"
cmp -s "$folder/LICENSE" LICENSE || fail "LICENSE in the zip is not LICENSE"
cmp -s "$folder/README.md" README.md || fail "README.md in the zip is not README.md"
# Plain text: printable ASCII and line ends only, no escape sequences or overstrikes.
if LC_ALL=C grep -q '[^[:print:]]' "$folder/quillet.txt"; then
  fail "quillet.txt holds other characters than printable ASCII"
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS"; do
  grep -qx "$section" "$folder/quillet.txt" || fail "quillet.txt has no section $section"
done
echo "windows: $(basename "$zip") holds $(wc -l <<< "$files") files"

wine=""
for candidate in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$candidate" > /dev/null 2>&1; then
    wine=$(command -v "$candidate")
    break
  fi
done
if [[ -z $wine ]]; then
  echo "windows: wine is not installed; the Windows executables and the zip were built but not run"
  exit 0
fi

export WINEDEBUG=-all
export WINEARCH=win64
export WINEPREFIX=${QUILLET_WINEPREFIX:-/tmp/quillet-wine-$(id -u)}
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  # The first start creates the prefix; its chatter is of no interest.
  "$wine" wineboot --init > /dev/null 2>&1 || true
fi

# One wineserver for the whole step: a server that ends on its own between two runs can drop the
# next run's connection ("recvmsg: Connection reset by peer").
wineserver=""
for candidate in wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
  if command -v "$candidate" > /dev/null 2>&1; then
    wineserver=$(command -v "$candidate")
    break
  fi
done
if [[ -n $wineserver ]]; then
  # A server is already running right after wineboot has made a new prefix, and a second one
  # cannot start beside it: wait for it to end (it does so a few seconds after its last
  # client), then start ours. A server that still runs after that is one that is meant to
  # stay (another step's, a developer's): reuse it.
  if ! "$wineserver" -p 2> /dev/null; then
    timeout 60 "$wineserver" -w || true
    if ! "$wineserver" -p 2> /dev/null; then
      echo "windows: reusing the wineserver that runs for $WINEPREFIX"
    fi
  fi
  trap 'rm -rf "$work"; "$wineserver" -k > /dev/null 2>&1 || true' EXIT
fi

echo "windows: unit tests under $wine"
# From a folder on drive C:, where wine keeps the temporary folders too: tests that name their
# files by relative paths (with "\" separators here) can reach them only from the same drive.
testsExe=$(cd "$(dirname "$tests")" && pwd)/$(basename "$tests")
(cd "$WINEPREFIX/drive_c" && "$wine" "$testsExe" --gtest_brief=1) \
  || fail "the unit tests failed under wine"

# The program itself: a CRLF file ended by a Ctrl-Z, named with a backslash path whose folder
# has a dot, gives the same messages, bytes and default output name as on Linux.
mkdir "$work/sub.dir"
printf 'S107100001020304DE\r\nS10510081122AF\r\nS9030000FC\r\n\x1aS1 not read\r\n' \
  > "$work/sub.dir/prog"
exe=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
status=0
# Standard output is a text stream on Windows: its line ends arrive as CRLF.
out=$(cd "$work" && "$wine" "$exe" 'sub.dir\prog' -F=FF | tr -d '\r') || status=$?
expected='quillet - Quillet v2.00, S19, Intel HEX and DBG to binary image converter
File "sub.dir\prog" is S19 (Motorola) format.
3 lines read from "sub.dir\prog", range from $1000 to $1009
Output file "sub.dir\prog.BIN" has 10 bytes ($000A) from $1000 to $1009.'
[[ $status == 0 ]] || fail "quillet.exe exited with $status"
[[ $out == "$expected" ]] || fail "unexpected output of quillet.exe:"$'\n'"$out"
[[ -f $work/sub.dir/prog.BIN ]] || fail "no default output sub.dir\\prog.BIN"
[[ $(od -An -tx1 "$work/sub.dir/prog.BIN" | tr -s ' \n' ' ') == " 01 02 03 04 ff ff ff ff 11 22 " ]] \
  || fail "unexpected bytes in sub.dir\\prog.BIN"

# A failure reaches the caller as exit status 255, and leaves no output file.
status=0
out=$(cd "$work" && "$wine" "$exe" missing.s19 | tr -d '\r') || status=$?
[[ $status == 255 ]] || fail "a missing input gave exit status $status, not 255"
[[ $out == *'Cannot open input file "missing.s19".' ]] || fail "unexpected output:"$'\n'"$out"
[[ ! -e $work/missing.BIN ]] || fail "a failed run left missing.BIN"
# The help page, as the golden file has it; the name in the usage line is word 0's, as on Linux.
status=0
out=$(cd "$work" && "$wine" "$exe" -? | tr -d '\r') || status=$?
[[ $status == 0 ]] || fail "the help page gave exit status $status"
expected="quillet - Quillet v2.00, S19, Intel HEX and DBG to binary image converter
$(cat tests/golden/help_page.txt)"
[[ $out == "$expected" ]] || fail "unexpected help page of quillet.exe:"$'\n'"$out"
echo "windows: quillet.exe runs under wine"

# The program from the zip converts the shipped examples, each to the image beside it.
cp -r examples "$work/examples"
unpacked=$folder/quillet.exe
for example in blink.s19 blink.hex blink.dbg; do
  (cd "$work/examples" && "$wine" "$unpacked" "$example" -O=out.bin -OV > /dev/null) \
    || fail "quillet.exe from the zip failed on examples/$example"
  cmp -s "$work/examples/out.bin" "examples/$example.bin" \
    || fail "quillet.exe from the zip does not turn examples/$example into $example.bin"
done
rm "$work/examples/build.img"
(cd "$work/examples" && "$wine" "$unpacked" @build.qlc -F=FF > /dev/null) \
  || fail "quillet.exe from the zip failed on examples/build.qlc"
cmp -s "$work/examples/build.img" examples/build.img \
  || fail "quillet.exe from the zip does not turn examples/build.qlc into build.img"
echo "windows: quillet.exe from $(basename "$zip") converts the examples under wine"
