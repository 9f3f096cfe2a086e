#!/usr/bin/env bash
# Builds the tree with sanitizers into build-<kind> and runs its tests there.
#   scripts/sanitize.sh address,undefined [ctest arguments...]   every suite
#   scripts/sanitize.sh thread [ctest arguments...]              the suites that run threads
# JOBS (default: the number of processors) sets the parallelism of the build and of ctest; BUILD_DIR (default:
# build-<kind>) the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: scripts/sanitize.sh address,undefined|thread [ctest arguments...]}
shift
case "$kind" in
  address|undefined|address,undefined|undefined,address|thread) ;;
  *) echo "unknown sanitizer kind: $kind (address,undefined or thread)" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}
dir=${BUILD_DIR:-build-${kind//,/-}}
args=("$@")
targets=()
if [ "$kind" = thread ] && [ ${#args[@]} -eq 0 ]; then
  # The executables whose code starts threads or runs work off the main thread: tasks and queues, container
  # singletons, the connection pool, the loggers, the data-access objects and the mapper's events; the IPTU
  # batch; the HTTP listener and the REST layer; the server's host, instances, log, payroll sync and access;
  # every server module, whose services answer on the listener's threads (utility, common, the tax suite's
  # modules); the shell's backup, update and service monitor; the NFS-e runtime and transmission; the DAM's
  # Pix and bank doubles; the remote services' client; the registers' tasks; the common library's tasks; the
  # report previews asked for from other threads; the user interface's wait window, wait indicator and
  # dispatcher; the shell's windows with the threads they start and end (the login's check, the main window's
  # backup and monitor); the bank return file's and the IPTU run's windows, which follow a task of their own.
  # Only they are built.
  suites=(platform_rtl platform_di platform_db platform_orm framework_core framework_persistence
          tax_iptu platform_http framework_xdata server_host server_instances server_log server_juxsync
          server_acesso server_util server_comum server_zuv server_compras server_administracao server_wox
          server_quv app tax_nfse_api tax_nfse tax_dam tax_registers domain_instances common_zof_core
          common_zof_container common_zof_crypto common_zof_id platform_report ui ui_shell ui_dam ui_iptu)
  pattern=$(IFS='|'; echo "${suites[*]}")
  args=(-L "^(${pattern})_tests\$")
  for suite in "${suites[@]}"; do
    targets+=(--target "${suite}_tests")
  done
  # The app label also holds the disk tests, whose program is a target of its own.
  targets+=(--target app_disk_tests)
fi
# The test build's flags (scripts/test.sh): little optimisation, each target one unity batch, no benchmarks; line
# tables only (-g1) so that a report names the lines without the cost of full debug information.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
  -DZUV_UNITY_BATCH_SIZE=0 -DZUV_BENCHES=OFF -DZUV_SANITIZE="$kind" >/dev/null
cmake --build "$dir" -j"$jobs" "${targets[@]}"

for service in scripts/start-firebird.sh scripts/start-postgres.sh; do
  bash "$service"
done
source scripts/test-env.sh

cd "$dir"
ctest --output-on-failure -j"$jobs" --timeout 900 "${args[@]}"
