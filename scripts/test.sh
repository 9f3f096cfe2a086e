#!/usr/bin/env bash
# Installs the dependencies, builds from scratch, starts the database servers the tests use and runs every test
# (the fuzz targets replay their seeds among them; scripts/fuzz.sh builds and runs the real fuzzers).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export BUILD_DIR=${BUILD_DIR:-build}
rm -rf "$BUILD_DIR"
start=$(date +%s)
# The test run needs neither debug information nor the last optimisations: leaving them out takes about a third
# off the compile time, and the tests mostly wait on the database servers. A build from scratch compiles each
# target as one unity batch: its headers are read and its templates instantiated once, not once per batch of
# eight (a developer's incremental build keeps the batches small).
# The benchmarks are run by hand and not built here.
bash scripts/build.sh "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" -DZUV_UNITY_BATCH_SIZE=0 -DZUV_BENCHES=OFF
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
exit $status
