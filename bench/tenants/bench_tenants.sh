#!/usr/bin/env bash
# Many tenants on one suite server, set up through the operator's own steps: scripts/run-server.sh makes a
# PostgreSQL cluster of its own (in a temporary folder, on a port of its own, never the tests' cluster), its
# "server.ini" and the tenant "demo"; `run-server.sh --add-tenant` adds the others (a login role, a database,
# the registration in the access database and the section in "server.ini"). For each count of tenants the
# server is started, and the script prints:
#   - the start-up time: from the launch to the first answer of a tenant, and to the "Servidor em execução" line
#     (printed once the log records of the start are written);
#   - its resident memory (VmRSS) once started, and the memory per tenant against the run with "demo" alone;
#   - the PostgreSQL connections the server holds: once started, after one request to every tenant, and once
#     the idle connections' time has passed (the tenants' databases and the server's own ones apart).
#
#   bash bench/tenants/bench_tenants.sh [counts="1 50 100 200"]
#
# Settings from the environment: ZUV_BENCH_PG_PORT (55462), ZUV_BENCH_TLS_PORT (18443), ZUV_BENCH_HTTP_PORT
# (12001), ZUV_SERVER_BIN (build/src/server/zuv-server), ZUV_BENCH_LIMIT (the tenants' connection limit written
# into "server.ini"; empty: the program's default), ZUV_BENCH_IDLE (the idle connections' time in seconds; 5),
# ZUV_BENCH_SYNC_COMMIT (the cluster's synchronous_commit; off), ZUV_BENCH_KEEP=1 keeps the temporary folder and
# its cluster running.
set -euo pipefail
cd "$(dirname "$0")/../.."

counts=${1:-"1 50 100 200"}
pg_port=${ZUV_BENCH_PG_PORT:-55462}
tls_port=${ZUV_BENCH_TLS_PORT:-18443}
http_port=${ZUV_BENCH_HTTP_PORT:-12001}
idle=${ZUV_BENCH_IDLE:-5}
server_bin=$(realpath "${ZUV_SERVER_BIN:-build/src/server/zuv-server}")
bin=/usr/lib/postgresql/15/bin
[ -x "$server_bin" ] || { echo "Build the server first: cmake --build build --target zuv-server" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zuv-bench-tenants.XXXXXX")
# The postgres account (under root) walks through the folder to its cluster.
chmod 711 "$work"
root=$work/zuv-server
pgdata=$root/postgres
settings=$root/server.ini
server_pid=

run_as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
finish() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid"
    wait "$server_pid" 2>/dev/null || true
  fi
  if [ "${ZUV_BENCH_KEEP:-}" != 1 ]; then
    run_as_server "$bin/pg_ctl" -D "$pgdata" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$work"
  else
    echo "Kept: $work (cluster on port $pg_port)" >&2
  fi
}
trap finish EXIT

operator() {
  XDG_DATA_HOME=$work ZUV_SERVER_PG_PORT=$pg_port ZUV_SERVER_TLS_PORT=$tls_port ZUV_SERVER_HTTP_PORT=$http_port \
    ZUV_SERVER_BIN=$server_bin bash scripts/run-server.sh "$@"
}
psql_count() {
  run_as_server "$bin/psql" -X -A -t -q -h "$pgdata" -p "$pg_port" -d postgres -c "$1"
}
# The server's connections: to the tenants' databases, and to its own (access, central log, public accounting).
connections() {
  psql_count "SELECT count(*) FILTER (WHERE datname NOT IN ('zuv_acesso', 'zuv_log', 'zuv_contabilidade')) || ' ' ||
                     count(*) FILTER (WHERE datname IN ('zuv_acesso', 'zuv_log', 'zuv_contabilidade'))
                FROM pg_stat_activity WHERE backend_type = 'client backend' AND usename LIKE 'zuv_%'"
}
ini_value() {
  sed -n "s/^$1 *= *//p" "$settings" | head -1
}
base64url() {
  openssl base64 -A | tr '+/' '-_' | tr -d '='
}
token() {
  local now payload input signature
  now=$(date +%s)
  payload="{\"exp\":$((now + 3600)),\"usuario\":{\"id\":\"u1\",\"nome\":\"Ana\",\"suporte\":false},\"empresa\":{\"id\":\"e1\",\"slug\":\"$1\",\"nome\":\"Empresa\",\"administrador\":false},\"permissoes\":[]}"
  input="$(printf '%s' '{"alg":"HS256","typ":"JWT"}' | base64url).$(printf '%s' "$payload" | base64url)"
  signature=$(printf '%s' "$input" | openssl dgst -sha256 -hmac "$secret" -binary | base64url)
  printf '%s.%s' "$input" "$signature"
}

# The first run makes the cluster, the settings and "demo"; the server is started once to bring every
# database up, then stopped.
operator --add-support-user suporte --name "Suporte" --email suporte@example.org <<<"suporte-da-bancada" >/dev/null 2>&1
# The bench's cluster commits without waiting for the disk unless told otherwise (ZUV_BENCH_SYNC_COMMIT=on): the
# start writes every SQL command of the schema checks into the central log, one transaction each.
run_as_server "$bin/pg_ctl" -D "$pgdata" -w -l "$pgdata/server.log" restart \
  -o "-c listen_addresses=127.0.0.1 -c port=$pg_port -c unix_socket_directories=$pgdata -c synchronous_commit=${ZUV_BENCH_SYNC_COMMIT:-off}" \
  >/dev/null
if [ -n "${ZUV_BENCH_LIMIT:-}" ]; then
  sed -i "s/^conexoes_empresas = .*/conexoes_empresas = $ZUV_BENCH_LIMIT/" "$settings"
fi
sed -i "s/^conexao_ociosa = .*/conexao_ociosa = $idle/" "$settings"
secret=$(ini_value segredo_token)

# Starts the server and waits for its "Servidor em execução" line: answer_ms (the first answer of a tenant) and
# start_ms (the line) from the launch.
start_server() {
  local log=$1
  started_at=$(date +%s%N)
  "$server_bin" --settings "$settings" 2>"$log" &
  server_pid=$!
  answer_ms=
  demo_token=$(token demo)
  until grep -q "Servidor em execução" "$log"; do
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "The server did not start; its log:" >&2
      cat "$log" >&2
      exit 1
    fi
    if [ -z "$answer_ms" ]; then
      if [ "$(curl -s -o /dev/null -w '%{http_code}' -k --max-time 2 -H "Authorization: Bearer $demo_token" \
              "https://127.0.0.1:$tls_port/demo/comum/Cidade")" = 200 ]; then
        answer_ms=$(( ($(date +%s%N) - started_at) / 1000000 ))
      fi
    fi
    sleep 0.05
  done
  start_ms=$(( ($(date +%s%N) - started_at) / 1000000 ))
  [ -n "$answer_ms" ] || answer_ms=$start_ms
}
stop_server() {
  kill -TERM "$server_pid"
  wait "$server_pid" || true
  server_pid=
}

# A CNPJ with its check digits: "9", the number in 11 digits, and the two digits the register computes.
cnpj_of() {
  local base digits sum i w
  base=$(printf '9%011d' "$1")
  for w in "5 4 3 2 9 8 7 6 5 4 3 2" "6 5 4 3 2 9 8 7 6 5 4 3 2"; do
    sum=0
    i=0
    for digits in $w; do
      sum=$((sum + ${base:i:1} * digits))
      i=$((i + 1))
    done
    sum=$((sum % 11))
    base=$base$((sum < 2 ? 0 : 11 - sum))
  done
  printf '%s' "$base"
}

registered=1
printf '%-8s %-10s %-10s %-10s %-12s %-22s %-22s %-22s\n' tenants answers_s ready_s rss_mb mb_per_tenant \
  "conns_started(t/own)" "conns_served(t/own)" "conns_idle(t/own)"
base_rss=
for n in $counts; do
  started_at=$(date +%s%N)
  while [ "$registered" -lt "$n" ]; do
    registered=$((registered + 1))
    if ! operator --add-tenant "t$registered" --cnpj "$(cnpj_of "$registered")" --name "Prefeitura $registered" \
      >"$work/add-tenant.log" 2>&1; then
      echo "The tenant t$registered could not be added:" >&2
      cat "$work/add-tenant.log" >&2
      exit 1
    fi
  done
  registering=$(( ($(date +%s%N) - started_at) / 1000000 ))
  # The first start brings the new tenants' databases up; the second is the one measured.
  start_server "$work/server-$n-first.log"
  first_ms=$start_ms
  stop_server
  start_server "$work/server-$n.log"
  sleep 1
  rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$server_pid/status")
  started=$(connections)
  # One request to every tenant, eight at a time.
  for i in $(seq 1 "$n"); do
    if [ "$i" -eq 1 ]; then slug=demo; else slug=t$i; fi
    printf '%s %s\n' "$slug" "$(token "$slug")"
  done | xargs -P 8 -n 2 sh -c 'curl -s -o /dev/null -w "%{http_code}\n" -k -H "Authorization: Bearer $1" \
      "https://127.0.0.1:'"$tls_port"'/$0/comum/Cidade"' | sort | uniq -c | awk '{ printf "%s answers %s; ", $1, $2 }' \
    >"$work/answers-$n"
  served=$(connections)
  sleep $((idle + 2))
  idled=$(connections)
  rss_idle_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$server_pid/status")
  stop_server
  if [ -z "$base_rss" ]; then base_rss=$rss_kb; base_n=$n; fi
  per_tenant=-
  if [ "$n" -gt "$base_n" ]; then
    per_tenant=$(awk -v a="$rss_kb" -v b="$base_rss" -v n="$n" -v m="$base_n" 'BEGIN { printf "%.2f", (a - b) / 1024 / (n - m) }')
  fi
  printf '%-8s %-10s %-10s %-10s %-12s %-22s %-22s %-22s\n' "$n" \
    "$(awk -v t="$answer_ms" 'BEGIN { printf "%.2f", t / 1000 }')" "$(awk -v t="$start_ms" 'BEGIN { printf "%.2f", t / 1000 }')" \
    "$(awk -v k="$rss_kb" 'BEGIN { printf "%.1f", k / 1024 }')" "$per_tenant" "${started/ //}" "${served/ //}" \
    "${idled/ //}"
  echo "         (registration of the new tenants: $((registering / 1000)) s; first start: $((first_ms / 1000)) s; $(cat "$work/answers-$n")resident memory after the requests and the idle time: $(awk -v k="$rss_idle_kb" 'BEGIN { printf "%.1f MB", k / 1024 }'))"
done
