#!/usr/bin/env bash
# Starts the Firebird 3 server the tests use on 127.0.0.1:ZUV_TEST_FB_PORT with the SYSDBA password of
# ZUV_TEST_FB_PASSWORD; does nothing when it already answers. Runs the server binary directly (no systemd).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-env.sh

port=${ZUV_TEST_FB_PORT}
server=/usr/sbin/firebird
security=/var/lib/firebird/3.0/system/security3.fdb
log=${ZUV_TEST_FB_LOG:-/tmp/zuv-test-firebird.log}

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

if answers; then
  echo "Firebird already listening on 127.0.0.1:$port"
  exit 0
fi

for tool in "$server" isql-fb; do
  command -v "$tool" >/dev/null || { echo "missing $tool (install firebird3.0-server and firebird3.0-utils)" >&2; exit 1; }
done

mkdir -p "$ZUV_TEST_FB_DATA" /tmp/firebird
chmod 1777 "$ZUV_TEST_FB_DATA"

# The server is not running, so the security database is free for the embedded engine. The password goes in
# on standard input, never on a command line.
password_sql=${ZUV_TEST_FB_PASSWORD//\'/\'\'}
isql-fb -q -user SYSDBA "$security" >/dev/null <<SQL
CREATE OR ALTER USER SYSDBA PASSWORD '${password_sql}' USING PLUGIN Srp;
COMMIT;
SQL

# A private copy of the configuration binds the server to loopback on the test port only.
conf=${ZUV_TEST_FB_CONF:-/tmp/zuv-test-firebird-conf}
rm -rf "$conf"
mkdir -p "$conf"
cp /etc/firebird/3.0/*.conf "$conf"/
# $(root) in the configuration now names the private folder: give it copies of the engine's plugins, intl and
# messages (the engine does not load character sets through a symbolic link).
for entry in intl plugins UDF firebird.msg; do
  cp -r "/usr/lib/x86_64-linux-gnu/firebird/3.0/$entry" "$conf/"
done
sed -i -e '/^[[:space:]]*RemoteBindAddress/d' -e '/^[[:space:]]*RemoteServicePort/d' "$conf/firebird.conf"
printf 'RemoteBindAddress = 127.0.0.1\nRemoteServicePort = %s\n' "$port" >>"$conf/firebird.conf"

# As root the server can open the database files the tests create in their own folders.
FIREBIRD="$conf" setsid "$server" >>"$log" 2>&1 < /dev/null &
echo $! >"$conf/firebird.pid"

for _ in $(seq 1 100); do
  if answers; then
    echo "Firebird listening on 127.0.0.1:$port"
    exit 0
  fi
  sleep 0.1
done
echo "Firebird did not start on port $port; see $log" >&2
exit 1
