#!/usr/bin/env bash
# A picture of every window and dialog, as a user meets them, in build/screens/:
# a demo distributor is started and a database of its own created; vitrant-screens
# shows its first start (up to the user update), the database is updated from
# the demo distributor ("Vše"), and vitrant-screens opens each window offscreen
# at 1366x768 (SIZE, e.g. 1024x720, for another size), sends an order on the way,
# and saves NN-name.png. Builds what it needs; no display.
#   scripts/screens.sh [SIZE]      (SCREENS_DIR: another folder than build/screens)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo-distributor.sh

size="${1:-1366x768}"
out="${SCREENS_DIR:-build/screens}"
work="$(mktemp -d)"
trap 'demo_stop; rm -rf "$work"' EXIT
# Settings, window layouts and the key of stored passwords stay in the work folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen
# The online services' browser: Chromium refuses its sandbox to root, and
# without a display it draws in software.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"

cmake --build build --target vitrant vitrant-distributor vitrant-screens >/dev/null
demo_start build/tools/distributor/vitrant-distributor "$work/state" VITRANT-DESK-09
echo screens | demo_create_database build/src/vitrant "$work/OFF.fbd" admin >/dev/null
rm -rf "$out"
mkdir -p "$out"
screens=build/tools/screens/vitrant-screens
# The first start on the new database, up to its user update.
"$screens" --first-start "$work/OFF.fbd" "$out" "$size"
# Everything else ("Vše"), then every window with a user logged in.
echo screens | build/src/vitrant --sync "$work/OFF.fbd" --user admin > "$work/sync.log" ||
  { cat "$work/sync.log" >&2; exit 1; }
echo screens | "$screens" "$work/OFF.fbd" admin "$out" "$size"
