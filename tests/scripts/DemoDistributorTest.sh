#!/usr/bin/env bash
# The demo distributor of run.sh: started on a free port, a new database wired
# to it takes the account's data from it, and a second start takes the same port.
#   DemoDistributorTest.sh SCRIPTS_DIR DISTRIBUTOR VITRANT
set -euo pipefail
source "$1/demo-distributor.sh"
distributor="$2"
vitrant="$3"

dir="$(mktemp -d)"
trap 'demo_stop; rm -rf "$dir"' EXIT
# The program's settings and its key of stored passwords stay in the test's folder.
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" HOME="$dir"
fail() { echo "FAILED: $*" >&2; exit 1; }

demo_start "$distributor" "$dir/state" VITRANT-DESK-09
first_port="$DEMO_PORT"
[ "$first_port" -gt 0 ] || fail "no port: $first_port"
[ "$(cat "$dir/state/demo-distributor.port")" = "$first_port" ] || fail "port not kept"
[ "$(stat -c %a "$dir/state/demo-distributor.account")" = 600 ] || fail "account file readable by others"

echo secret | demo_create_database "$vitrant" "$dir/OFF.fbd" admin
# The default account logs in to the demo distributor and takes the user's data.
echo secret | "$vitrant" --sync "$dir/OFF.fbd" --user admin --request ActionAUI > "$dir/sync.log" ||
  { cat "$dir/sync.log" >&2; fail "the unattended user update against the demo distributor failed"; }

pid="$DEMO_PID"
demo_stop
! kill -0 "$pid" 2>/dev/null || fail "the demo distributor still runs"
demo_start "$distributor" "$dir/state" VITRANT-DESK-09
[ "$DEMO_PORT" = "$first_port" ] || fail "second start on port $DEMO_PORT, not $first_port"
demo_stop
echo "demo distributor: started, wired, stopped and started again on port $first_port"
