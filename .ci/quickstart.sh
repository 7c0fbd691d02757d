#!/usr/bin/env bash
# The README's quick-start command, in a copy of the tree. Where GoogleTest is installed, it
# must build the program alone, none of the tests, and convert the example. On a machine
# without GoogleTest (a build folder that can find it neither installed nor as sources), it
# must do the same, with a one-line note that the tests are not built; the README's test
# command, which insists on the tests, must then fail and say why.
# The program built here is left in build-ci-quickstart/tree/build/ for .ci/recipes.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/readme.sh

fail() {
  echo "quickstart: $*" >&2
  exit 1
}

quickStart=$(readme_block "Quick start" sh 1)
testCommand=$(readme_block "Quick start" sh 2)

tree=$PWD/build-ci-quickstart/tree
rm -rf "$tree"
mkdir -p "$tree"
# Entry by entry: the other CI steps create build folders beside it meanwhile.
shopt -s dotglob
for entry in *; do
  case $entry in
    build* | .git) ;;
    *) cp -a "$entry" "$tree/" ;;
  esac
done
shopt -u dotglob

echo "quickstart: $quickStart"

# The objects, libraries and executables in the build folder, beyond the top folder's
# CMakeFiles/ (the compiler checks and the program's own objects).
built() {
  (cd "$tree/build" && find . -type f \( -name '*.a' -o -name '*.o' -o -perm -u+x \) \
    ! -path './CMakeFiles/*' -printf '%P\n' | sort)
}

# As it stands, finding GoogleTest where it is installed.
rm -rf "$tree/build"
start=$SECONDS
status=0
log=$(cd "$tree" && bash -euo pipefail -c "$quickStart" 2>&1) || status=$?
((status == 0)) || fail "the quick-start command failed with exit status $status:"$'\n'"$log"
made=$(built)
[[ $made == $'libquillet_core.a\nquillet' ]] \
  || fail "the quick-start command built more than the program:"$'\n'"$made"
if [[ -f $tree/build/tests/CTestTestfile.cmake ]]; then
  echo "quickstart: GoogleTest found, the tests configured, the program alone built" \
    "($((SECONDS - start)) s)"
else
  echo "quickstart: the program alone built ($((SECONDS - start)) s; GoogleTest is not installed)"
fi

# A first configure reads the cache that is already there: this one hides GoogleTest.
hide() {
  rm -rf "$tree/build"
  mkdir "$tree/build"
  printf '%s\n' 'CMAKE_DISABLE_FIND_PACKAGE_GTest:BOOL=ON' 'QUILLET_GTEST_SOURCE_DIR:PATH=' \
    > "$tree/build/CMakeCache.txt"
}

hide
status=0
log=$(cd "$tree" && bash -euo pipefail -c "$testCommand" 2>&1) || status=$?
((status != 0)) || fail "the test command passed although GoogleTest is hidden:"$'\n'"$log"
grep -q 'GoogleTest was not found' <<< "$log" \
  || fail "the test command failed without naming GoogleTest:"$'\n'"$log"
echo "quickstart: the test command fails without GoogleTest and says so"

hide
status=0
log=$(cd "$tree" && bash -euo pipefail -c "$quickStart" 2>&1) || status=$?
((status == 0)) || fail "the quick-start command failed with exit status $status:"$'\n'"$log"
notes=$(grep -c '^GoogleTest not found' <<< "$log" || true)
[[ $notes == 1 ]] || fail "expected one line that GoogleTest was not found, got $notes:"$'\n'"$log"
[[ ! -e $tree/build/tests ]] || fail "tests were configured although GoogleTest is hidden"
grep '^GoogleTest not found' <<< "$log" | sed 's/^/quickstart: note: /'
echo "quickstart: passes without GoogleTest"
