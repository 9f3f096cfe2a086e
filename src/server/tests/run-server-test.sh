#!/usr/bin/env bash
# Runs scripts/run-server.sh twice on an empty data folder: each run must listen, answer the access module
# over TLS with 401 for a request without a token, and stop cleanly on SIGTERM; the second run creates nothing.
# The test's own database cluster is stopped and its folder removed at the end.
set -euo pipefail
server_bin=$1
here=$(cd "$(dirname "$0")/../../.." && pwd)
bin=/usr/lib/postgresql/15/bin

home=$(mktemp -d /tmp/zuv-server-run.XXXXXX)
chmod 755 "$home"
# Three distinct free ports, outside the range of outgoing connections (free_ports.py says why).
read -r pg_port tls_port http_port < <(python3 "$here/src/server/tests/free_ports.py" 3)
export XDG_DATA_HOME=$home ZUV_SERVER_BIN=$server_bin
export ZUV_SERVER_PG_PORT=$pg_port ZUV_SERVER_TLS_PORT=$tls_port ZUV_SERVER_HTTP_PORT=$http_port
root=$home/zuv-server
server_pid=

cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then kill -TERM "$server_pid"; wait "$server_pid" || true; fi
  if [ -s "$root/postgres/PG_VERSION" ]; then
    if [ "$(id -u)" -eq 0 ]; then
      runuser -u postgres -- "$bin/pg_ctl" -D "$root/postgres" -m fast -w stop >/dev/null 2>&1 || true
    else
      "$bin/pg_ctl" -D "$root/postgres" -m fast -w stop >/dev/null 2>&1 || true
    fi
  fi
  # A folder that cannot go whole at once is tried again and is no failure of the server.
  rm -rf "$home" 2>/dev/null || { sleep 1; rm -rf "$home" 2>/dev/null; } || true
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$home"/run*.log; do [ -f "$log" ] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }; done
  exit 1
}

# Lists what a run leaves: every file outside the cluster's own data, with its checksum, and the databases.
snapshot() {
  (cd "$root" && find . -path ./postgres -prune -o -type f -print0 | sort -z | xargs -0 sha256sum)
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$bin/psql" -X -At -h "$root/postgres" -p "$ZUV_SERVER_PG_PORT" -d postgres \
      -c "SELECT datname FROM pg_database ORDER BY 1; SELECT rolname FROM pg_roles ORDER BY 1"
  else
    "$bin/psql" -X -At -h "$root/postgres" -p "$ZUV_SERVER_PG_PORT" -d postgres \
      -c "SELECT datname FROM pg_database ORDER BY 1; SELECT rolname FROM pg_roles ORDER BY 1"
  fi
}

# The status of a GET over TLS trusting the given certificate, the body into a file; 000 when nothing answers.
fetch() {
  python3 - "$@" <<'PY'
import ssl, sys, urllib.request, urllib.error
url, ca, out = sys.argv[1:4]
try:
    answer = urllib.request.urlopen(url, context=ssl.create_default_context(cafile=ca), timeout=5)
    status, body = answer.status, answer.read()
except urllib.error.HTTPError as e:
    status, body = e.code, e.read()
except Exception:
    status, body = 0, b""
open(out, "wb").write(body)
print("%03d" % status)
PY
}

run_once() {
  local log=$home/run$1.log
  bash "$here/scripts/run-server.sh" >"$log" 2>&1 &
  server_pid=$!
  local url="https://127.0.0.1:$ZUV_SERVER_TLS_PORT/acesso/Usuario/List"
  local status=000
  for _ in $(seq 1 600); do
    kill -0 "$server_pid" 2>/dev/null || fail "run $1: the server ended before it listened"
    if [ -s "$root/certificado/certificado.pem" ]; then
      status=$(fetch "$url" "$root/certificado/certificado.pem" "$home/body")
      [ "$status" != 000 ] && break
    fi
    sleep 0.2
  done
  [ "$status" = 401 ] || fail "run $1: expected 401, got $status"
  [ "$(cat "$home/body")" = "Unauthorized " ] || fail "run $1: unexpected body '$(cat "$home/body")'"
  kill -TERM "$server_pid"
  local code=0
  wait "$server_pid" || code=$?
  server_pid=
  [ "$code" = 0 ] || fail "run $1: the server ended with $code after SIGTERM"
  grep -q "Servidor parado." "$log" || fail "run $1: no clean stop in the log"
}

run_once 1
[ "$(stat -c %a "$root/server.ini")" = 600 ] || fail "server.ini is not 0600"
grep -q '^segredo_token = [A-Za-z0-9]\{23\}$' "$root/server.ini" || fail "server.ini has no generated token secret"
first=$(snapshot)
run_once 2
second=$(snapshot)
[ "$first" = "$second" ] || fail "the second run changed the folder or the cluster: $(diff <(echo "$first") <(echo "$second"))"
echo "PASS"
