#!/usr/bin/env bash
# The install recipe on a machine without the test libraries: `cmake -S . -B build && cmake
# --build build && cmake --install build` with GoogleTest and Google Benchmark out of CMake's
# sight builds the programs, leaves the tests out and installs a molven that runs, and the
# README's pictures beside the README; and where GoogleTest is installed, the same plain build
# still leaves the tests out.
#   install_recipe_test.sh SOURCE_DIR VERSION
set -euo pipefail
source=$1 version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
blind=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
if ! cmake -S "$source" -B "$scratch/build" "${blind[@]}" >"$scratch/log" 2>&1 ||
   ! cmake --build "$scratch/build" -j "$(nproc)" >>"$scratch/log" 2>&1 ||
   ! cmake --install "$scratch/build" --prefix "$scratch/usr" >>"$scratch/log" 2>&1; then
  cat "$scratch/log" >&2
  echo "FAIL: the install recipe does not build without the test libraries" >&2
  exit 1
fi
grep -q "without their tests" "$scratch/log" || { echo "FAIL: no word that the tests are left out" >&2; exit 1; }
tests_built=$(find "$scratch/build" -name '*_tests' -type f)
if [ -n "$tests_built" ]; then
  echo "FAIL: test programs were built: $tests_built" >&2
  exit 1
fi
cmake -S "$source" -B "$scratch/plain" >/dev/null 2>&1
if cmake --build "$scratch/plain" --target help | grep -q '_tests$'; then
  echo "FAIL: a plain build builds the tests where GoogleTest is installed" >&2
  exit 1
fi
# The installed README's pictures are where its relative links lead.
doc=$scratch/usr/share/doc/molven
for picture in $(grep -o '!\[[^]]*\]([^)]*)' "$doc/README.md" | sed 's/.*(\(.*\))$/\1/'); do
  [ -f "$doc/$picture" ] || { echo "FAIL: the installed README shows $picture, not installed" >&2; exit 1; }
done
said=$("$scratch/usr/bin/molven" --version)
[ "$said" = "molven $version" ] || { echo "FAIL: the installed molven says '$said'" >&2; exit 1; }
echo "install recipe: built and installed without GoogleTest; $said"
