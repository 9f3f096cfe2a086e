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

# Compile check of the fuzz targets: clang, their own build folder, only the targets and the libraries they
# link, without optimisation or debug information. It builds at low priority while the tests run, since those
# mostly wait on the database servers; afterwards each target runs two seconds from its seeds (the long runs are
# scripts/fuzz.sh's, outside CI).
fuzz_dir="$root/$BUILD_DIR-fuzz"
rm -rf "$fuzz_dir"
export FUZZ_BUILD_DIR="$fuzz_dir" FUZZ_CXX_FLAGS="-O0 -DNDEBUG" FUZZ_BUILD_JOBS="$(nproc)" FUZZ_JOBS="$(nproc)"
nice -n 10 bash scripts/fuzz.sh 0 >"$fuzz_dir.log" 2>&1 &
fuzz_pid=$!

cd "$BUILD_DIR"
test_start=$(date +%s)
status=0
# Most tests wait on the database servers, so a few more run at once than there are cores.
ctest --output-on-failure -j"$(( $(nproc) + 2 ))" --timeout 600 || status=$?
test_end=$(date +%s)
echo "Test wall time: $((test_end - test_start)) s"
cd "$root"

fuzz_built=0
wait "$fuzz_pid" || fuzz_built=$?
if [ "$fuzz_built" -ne 0 ]; then
  tail -50 "$fuzz_dir.log"
  echo "Fuzz targets: build FAILED"
  exit 1
fi
bash scripts/fuzz.sh 2 || status=$?
fuzz_end=$(date +%s)
echo "Fuzz runs wall time after the tests: $((fuzz_end - test_end)) s"
exit $status
