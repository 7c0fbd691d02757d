#!/usr/bin/env bash
# Runs the README's build-system recipes for real: its Makefile rule with make and its
# add_custom_command in a CMake project, each on an Intel HEX file with a gap, in folders
# named by absolute paths. Each must write the image with the gap filled; after the input is
# touched, the next build must run the conversion again and replace the output (-OV); a build
# with nothing changed must not run it.
# Usage: .ci/recipes.sh <quillet executable>
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/readme.sh

program=${1:?usage: .ci/recipes.sh <quillet executable>}
[[ -x $program ]] || { echo "recipes: $program is not an executable" >&2; exit 1; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
# The recipes call quillet by its name, as an installed program.
bin=$PWD/build-ci-recipes/bin
mkdir -p "$bin"
ln -sf "$program" "$bin/quillet"
export PATH=$bin:$PATH

fail() {
  echo "recipes: $*" >&2
  exit 1
}

makeRule=$(readme_block "Build systems" make)
cmakeRecipe=$(readme_block "Build systems" cmake)

# Bytes 01 02 03 04 at $0010 and AA BB at $0018: the image has four fill bytes in between.
writeInput() {
  printf ':0400100001020304E2\n:02001800AABB81\n:00000001FF\n' > "$1"
}
expectedImage=" 01 02 03 04 ff ff ff ff aa bb "

# check <recipe> <image> <log> <should have run: yes|no> <what>
check() {
  local recipe=$1 image=$2 log=$3 ran=$4 what=$5
  if [[ $ran == yes ]]; then
    grep -q "Output file \"$image\" has 10 bytes" "$log" \
      || fail "$recipe, $what: quillet did not write $image:"$'\n'"$(cat "$log")"
    [[ $(od -An -tx1 "$image" | tr -s ' \n' ' ') == "$expectedImage" ]] \
      || fail "$recipe, $what: $image holds$(od -An -tx1 "$image" | tr -s ' \n' ' ')"
  elif grep -q 'Output file' "$log"; then
    fail "$recipe, $what: quillet ran although nothing changed:"$'\n'"$(cat "$log")"
  fi
  echo "recipes: $recipe, $what: passed"
}

# The three builds of a recipe; build is the command that runs it in its folder.
runThrice() {
  local recipe=$1 image=$2 input=$3 log=$4
  shift 4
  "$@" > "$log" 2>&1 || fail "$recipe, first build failed:"$'\n'"$(cat "$log")"
  check "$recipe" "$image" "$log" yes "first build"
  # A stale image that only a new conversion replaces; the pause makes the input newer even
  # where file times have whole seconds.
  echo stale > "$image"
  sleep 1
  touch "$input"
  "$@" > "$log" 2>&1 || fail "$recipe, build after touching the input failed:"$'\n'"$(cat "$log")"
  check "$recipe" "$image" "$log" yes "build after touching the input"
  "$@" > "$log" 2>&1 || fail "$recipe, build with nothing changed failed:"$'\n'"$(cat "$log")"
  check "$recipe" "$image" "$log" no "build with nothing changed"
}

work=$PWD/build-ci-recipes
rm -rf "$work/make" "$work/cmake"

mkdir -p "$work/make"
printf '%s\n' "$makeRule" > "$work/make/Makefile"
writeInput "$work/make/app.hex"
runThrice Makefile "$work/make/rom.bin" "$work/make/app.hex" "$work/make.log" \
  make -C "$work/make" --no-print-directory

mkdir -p "$work/cmake/source"
{
  echo 'cmake_minimum_required(VERSION 3.20)'
  echo 'project(rom NONE)'
  printf '%s\n' "$cmakeRecipe"
} > "$work/cmake/source/CMakeLists.txt"
writeInput "$work/cmake/source/app.hex"
cmake -S "$work/cmake/source" -B "$work/cmake/build" > "$work/cmake.log" 2>&1 \
  || fail "the CMake recipe does not configure:"$'\n'"$(cat "$work/cmake.log")"
runThrice "CMake add_custom_command" "$work/cmake/build/rom.bin" "$work/cmake/source/app.hex" \
  "$work/cmake.log" cmake --build "$work/cmake/build"
