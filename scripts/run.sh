#!/usr/bin/env bash
# Installs the dependencies, builds the program and runs it. On a fresh machine the program's first run makes
# its installation in $XDG_DATA_HOME/zuv (else ~/.local/share/zuv): the secrets, a local database server of its
# own and the database; later runs start that server when it is not running and make nothing again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/src/exe/zuv" "$@"
