#!/usr/bin/env bash
# Builds the tree with sanitizers into build-<kind> and runs its tests there.
#   scripts/sanitize.sh address,undefined [ctest arguments...]   every suite
#   scripts/sanitize.sh thread [ctest arguments...]              the suites that run threads
# JOBS (default: the number of processors) sets the parallelism of the build and of ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: scripts/sanitize.sh address,undefined|thread [ctest arguments...]}
shift
case "$kind" in
  address|undefined|address,undefined|undefined,address|thread) ;;
  *) echo "unknown sanitizer kind: $kind (address,undefined or thread)" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}
dir=build-${kind//,/-}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_SANITIZE="$kind" >/dev/null
cmake --build "$dir" -j"$jobs"

for service in scripts/start-firebird.sh scripts/start-postgres.sh; do
  bash "$service"
done
source scripts/test-env.sh

cd "$dir"
args=("$@")
if [ "$kind" = thread ] && [ ${#args[@]} -eq 0 ]; then
  # The executables whose tests start threads: tasks and queues, container singletons, the connection pool,
  # the loggers, the data-access objects and the mapper's events.
  args=(-L '^(platform_rtl|platform_di|platform_db|platform_orm|framework_core|framework_persistence)_tests$')
fi
ctest --output-on-failure -j"$jobs" --timeout 900 "${args[@]}"
