#!/usr/bin/env bash
# Cross-builds Quillet and its unit tests for 64-bit Windows with MinGW-w64, checks that the
# executables run alone and that quillet.exe holds its manifest and version, and runs them under
# wine where wine is installed. Builds the zip for Windows users with CPack, checks what it
# holds, and runs the program unpacked from it on the shipped examples, a long output name, a
# wildcard and command files with byte-order marks.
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

# The manifest (UTF-8 code page, long paths) and the version resource, from project().
version=$(sed -n 's/^project(quillet VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for setting in '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>' \
  '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>'; do
  grep -qF "$setting" "$program" || fail "$program has no manifest that says $setting"
done
resources=$(strings -el "$program")
for field in FileVersion ProductVersion; do
  [[ $(grep -A1 -x "$field" <<< "$resources" | tail -1) == "$version" ]] \
    || fail "$program has no $field $version in its version resource"
done
grep -qx 'Quillet: S19, Intel HEX and DBG to binary image converter' <<< "$resources" \
  || fail "$program has no description in its version resource"
echo "windows: $program holds its manifest and version $version"

# The zip: one folder holding the program, the licence, the README, the reference page, the
# manual page as plain text and the examples, and nothing else; every text file with CR LF line
# ends.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$build"/quillet-*.zip
(cd "$build" && cpack -G ZIP > /dev/null)
zip=$build/quillet-$version-win64.zip
[[ -f $zip ]] || fail "cpack made no $zip"
unzip -q "$zip" -d "$work/unpacked"
folder=$work/unpacked/quillet-$version-win64
files=$(cd "$work/unpacked" && find . ! -type d | sort)
expected=$( (printf '%s\n' LICENSE.txt README.md doc/reference.md quillet.exe quillet.txt
  cd examples && find . -type f | sed 's|^\./|examples/|') | sort | sed "s|^|./quillet-$version-win64/|")
[[ $files == "$expected" ]] || fail "unexpected contents of $zip:"$'\n'"$files"
# Text files: every line ends in CR LF, and the text is the source's.
crlf() {
  local file=$1 source=$2
  if LC_ALL=C grep -qv $'\r$' "$file"; then
    fail "$(basename "$file") in the zip has lines without CR LF"
  fi
  if [[ -n $source ]]; then
    cmp -s <(tr -d '\r' < "$file") <(tr -d '\r' < "$source") \
      || fail "$(basename "$file") in the zip is not $source"
  fi
}
crlf "$folder/LICENSE.txt" LICENSE
crlf "$folder/README.md" README.md
crlf "$folder/doc/reference.md" doc/reference.md
crlf "$folder/quillet.txt" ""
for example in examples/*; do
  case $example in
    *.md | *.s19 | *.hex | *.dbg | *.qlc) crlf "$folder/$example" "$example" ;;
    *) cmp -s "$folder/$example" "$example" || fail "$example in the zip is not $example" ;;
  esac
done
# Plain text: printable ASCII and line ends only, no escape sequences or overstrikes; and the
# manual page's sections, the one on Windows among them.
manual=$(tr -d '\r' < "$folder/quillet.txt")
if LC_ALL=C grep -q '[^[:print:]]' <<< "$manual"; then
  fail "quillet.txt holds other characters than printable ASCII"
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" WINDOWS; do
  grep -qx "$section" <<< "$manual" || fail "quillet.txt has no section $section"
done
windows=$(sed -n '/^WINDOWS$/,$p' <<< "$manual" | tr -s ' \n' '  ')
for topic in "Ctrl+C" "UTF-8" "MAX_PATH" "Wildcards" "ReplaceFile" "access control list" \
  'WRITE error "Permission denied".'; do
  [[ $windows == *"$topic"* ]] || fail "the manual's WINDOWS section does not mention $topic"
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
# On Windows its last line names quillet.txt, the manual page as the zip holds it.
expected="quillet - Quillet v2.00, S19, Intel HEX and DBG to binary image converter
$(sed 's/the manual page quillet(1)/quillet.txt/' tests/golden/help_page.txt)"
[[ $expected == *" See the README and quillet.txt for the full description." ]] \
  || fail "tests/golden/help_page.txt does not end as the Windows help page is made from it"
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

# Names past MAX_PATH: an output whose full path is far longer, written new and then replaced,
# with nothing left beside it.
deep=long
for _ in 1 2 3; do
  deep=$deep/$(printf 'd%.0s' {1..100})
done
mkdir -p "$work/examples/$deep"
longName=${deep//\//\\}\\blink.bin
for run in new replaced; do
  (cd "$work/examples" && "$wine" "$unpacked" blink.s19 "-O=$longName" -OV > /dev/null) \
    || fail "quillet.exe from the zip failed on a long output name ($run)"
  cmp -s "$work/examples/$deep/blink.bin" examples/blink.s19.bin \
    || fail "the long output name does not hold the image of blink.s19 ($run)"
  [[ $(ls -A "$work/examples/$deep") == blink.bin ]] \
    || fail "a long output name left other files:"$'\n'"$(ls -A "$work/examples/$deep")"
done

# A wildcard, which cmd hands over as typed: the matches in the order of their names, so that
# the later input's byte is the output's.
mkdir "$work/wild"
printf ':0100000011EE\r\n' > "$work/wild/b.hex"
printf ':0100000022DD\r\n' > "$work/wild/C.hex"
printf ':0100000033CC\r\n' > "$work/wild/a.hex"
status=0
out=$(cd "$work/wild" && "$wine" "$unpacked" '?.hex' -O=wild.bin | tr -d '\r') || status=$?
[[ $status == 0 ]] || fail "a wildcard gave exit status $status:"$'\n'"$out"
[[ $(grep -o '^File "[^"]*"' <<< "$out" | tr '\n' ' ') == 'File "a.hex" File "b.hex" File "C.hex" ' ]] \
  || fail "a wildcard did not read a.hex, b.hex and C.hex in that order:"$'\n'"$out"
[[ $(od -An -tx1 "$work/wild/wild.bin" | tr -d ' \n') == 22 ]] \
  || fail "the last match of a wildcard did not win"
status=0
out=$(cd "$work/wild" && "$wine" "$unpacked" '*.s19' -O=none.bin | tr -d '\r') || status=$?
[[ $status == 255 && $out == *'Cannot open input file "*.s19".' ]] \
  || fail "a wildcard that matches nothing did not fail as a missing file:"$'\n'"$out"

# Command files as Windows editors save them: Notepad's UTF-8 mark is passed over, the UTF-16
# of PowerShell 5's ">" is refused by name.
printf '\xEF\xBB\xBF; saved by Notepad\r\n-O=bom.img\r\n-OV\r\nblink.hex\r\n' \
  > "$work/examples/bom.qlc"
(cd "$work/examples" && "$wine" "$unpacked" @bom > /dev/null) \
  || fail "quillet.exe from the zip failed on a command file with a UTF-8 mark"
cmp -s "$work/examples/bom.img" examples/blink.hex.bin \
  || fail "the command file with a UTF-8 mark does not give the image of blink.hex"
printf '\xFF\xFE-\0O\0V\0\r\0\n\0' > "$work/examples/wide.qlc"
status=0
out=$(cd "$work/examples" && "$wine" "$unpacked" @wide.qlc | tr -d '\r') || status=$?
[[ $status == 255 && $out == *'File "wide.qlc" is UTF-16 text; save it as ASCII or UTF-8.' ]] \
  || fail "a UTF-16 command file was not refused:"$'\n'"$out"
echo "windows: quillet.exe from $(basename "$zip") writes a long output name, expands a wildcard and reads marked command files"
