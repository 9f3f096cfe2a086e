#!/usr/bin/env bash
# Starts the loopback PostgreSQL 15 server the tests use (role, password and database from scripts/test-env.sh).
# Safe to run again: an existing cluster is reused and a running server is left running.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-env.sh

bin=/usr/lib/postgresql/15/bin
root=${ZUV_TEST_PG_DATA:-/tmp/zuv-test-postgres}
data=$root/data
log=$root/server.log

# The server refuses to run as root, so under root (CI) it runs as the postgres account, which owns the folder.
run_as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

mkdir -p "$root"
if [ "$(id -u)" -eq 0 ]; then
  chown postgres:postgres "$root"
fi
chmod 700 "$root"

if [ ! -s "$data/PG_VERSION" ]; then
  run_as_server "$bin/initdb" -D "$data" -E UTF8 --locale=C.UTF-8 \
    --auth-local=peer --auth-host=scram-sha-256 >"$root/initdb.log"
fi

# Test executables run side by side and the server host tests keep pools of their own, so the default of 100
# connections is too few. The cluster holds only the tests' scratch databases, which need no durability: without
# flushes to disk a commit and a CREATE DATABASE cost a fraction (a crash of the machine loses the cluster).
if ! run_as_server "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1; then
  run_as_server "$bin/pg_ctl" -D "$data" -l "$log" -w -t 60 start \
    -o "-c listen_addresses=$ZUV_TEST_PG_HOST -c port=$ZUV_TEST_PG_PORT -c unix_socket_directories=$root -c max_connections=400 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" >/dev/null
fi

for _ in $(seq 1 60); do
  if "$bin/pg_isready" -q -h "$ZUV_TEST_PG_HOST" -p "$ZUV_TEST_PG_PORT"; then
    break
  fi
  sleep 1
done
"$bin/pg_isready" -q -h "$ZUV_TEST_PG_HOST" -p "$ZUV_TEST_PG_PORT" || {
  echo "PostgreSQL did not start; see $log" >&2
  exit 1
}

# The names and the password reach psql through the environment (\getenv), so they appear on no command line
# and need no quoting here; format() quotes them for the statements.
run_as_server env ZUV_TEST_PG_USER="$ZUV_TEST_PG_USER" ZUV_TEST_PG_PASSWORD="$ZUV_TEST_PG_PASSWORD" \
  ZUV_TEST_PG_DATABASE="$ZUV_TEST_PG_DATABASE" \
  "$bin/psql" -q -X -v ON_ERROR_STOP=1 -h "$root" -p "$ZUV_TEST_PG_PORT" -d postgres >/dev/null <<'SQL'
\getenv role ZUV_TEST_PG_USER
\getenv password ZUV_TEST_PG_PASSWORD
\getenv database ZUV_TEST_PG_DATABASE
SELECT format('CREATE ROLE %I', :'role') WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'role') \gexec
SELECT format('ALTER ROLE %I WITH LOGIN CREATEDB CREATEROLE PASSWORD %L', :'role', :'password') \gexec
SELECT format('CREATE DATABASE %I OWNER %I ENCODING %L', :'database', :'role', 'UTF8')
  WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = :'database') \gexec
SQL

echo "PostgreSQL listening on $ZUV_TEST_PG_HOST:$ZUV_TEST_PG_PORT (database $ZUV_TEST_PG_DATABASE)"
