#!/usr/bin/env bash
# Holds the product to its claim of using nothing of the C++ runtime library: a dynamically
# linked build of it (linked with --as-needed) may need libc.so.6 and nothing else, and every
# symbol it takes from outside must be one of the C library's.
# Usage: .ci/runtime.sh <dynamically linked quillet>
set -euo pipefail
program=${1:?usage: .ci/runtime.sh <dynamically linked executable>}

fail() {
  echo "runtime: $*" >&2
  exit 1
}

[[ -x $program ]] || fail "$program is not an executable"
dynamic=$(readelf -d "$program")
grep -q '(NEEDED)' <<< "$dynamic" \
  || fail "$program is not linked dynamically; the check needs a build with -DQUILLET_STATIC=OFF"
needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' <<< "$dynamic" | sort)
[[ $needed == libc.so.6 ]] || fail "$program needs more than libc.so.6:"$'\n'"$needed"

# Each undefined symbol carries the version of the library that defines it: GLIBC_* for the C
# library, GLIBCXX_* and CXXABI_* for libstdc++, GCC_* for libgcc_s. Weak references without
# a version (__gmon_start__ and the like) resolve to nothing when absent.
foreign=$(nm -D --undefined-only "$program" | awk '$1 == "U" && $2 !~ /@GLIBC_/ { print $2 }')
if [[ -n $foreign ]]; then
  fail "$program uses symbols that the C library does not define:"$'\n'"$(c++filt <<< "$foreign")"
fi
symbols=$(nm -D --undefined-only "$program" | grep -c ' U ')
echo "runtime: $program needs only libc.so.6 ($symbols C library symbols)"
