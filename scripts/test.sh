#!/usr/bin/env bash
# Installs the dependencies, builds from scratch, starts the database servers the tests use and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

export BUILD_DIR=${BUILD_DIR:-build}
rm -rf "$BUILD_DIR"
start=$(date +%s)
# The test run needs neither debug information nor the last optimisations: leaving them out takes about a third
# off the compile time, and the tests mostly wait on the database servers.
bash scripts/build.sh "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
build_end=$(date +%s)
echo "Build wall time: $((build_end - start)) s"

for service in scripts/start-firebird.sh scripts/start-postgres.sh; do
  if [ -f "$service" ]; then
    bash "$service"
  fi
done
[ -f scripts/test-env.sh ] && source scripts/test-env.sh

cd "$BUILD_DIR"
test_start=$(date +%s)
status=0
# Most tests wait on the database servers, so a few more run at once than there are cores.
ctest --output-on-failure -j"$(( $(nproc) + 2 ))" --timeout 600 || status=$?
test_end=$(date +%s)
echo "Test wall time: $((test_end - test_start)) s"
cd "$root"

# Compile check of the fuzz targets: clang, their own build folder, only the targets and the libraries they
# link, at -O1 without debug information; then each runs two seconds from its seeds (the long runs are
# scripts/fuzz.sh's, outside CI).
fuzz_dir="$BUILD_DIR-fuzz"
rm -rf "$fuzz_dir"
FUZZ_BUILD_DIR="$fuzz_dir" FUZZ_CXX_FLAGS="-O1 -DNDEBUG" FUZZ_BUILD_JOBS="$(nproc)" FUZZ_JOBS="$(nproc)" \
  bash scripts/fuzz.sh 2 || status=$?
fuzz_end=$(date +%s)
echo "Fuzz build and runs wall time: $((fuzz_end - test_end)) s"
exit $status
