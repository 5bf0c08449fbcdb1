#!/usr/bin/env bash
# The demo: trekvane on the sample map (samples/map) with a replayed walk
# across it (samples/map/walk.nmea, 502 fixes one second apart, replayed ten
# times faster than real time). The map follows the position and the walk is
# recorded into a tour that is drawn as it grows. With a display it opens the
# real window; without one it runs headless and writes screenshots.
#
# The device root and settings live in DEMO_DIR (default: build/demo) and are
# kept, so a second run starts where the first ended (the same tour goes on).
# Inside the device root, "\Trekvane" is the data folder and only search path:
#   Trekvane/Maps   the sample map        Trekvane/POI   the POI symbols
#   Trekvane/Tour   the recorded tour
set -euo pipefail
BIN=${1:?build/bin folder}
shift || true
SAMPLES=$(cd "$(dirname "$0")" && pwd)
DEMO_DIR=${DEMO_DIR:-$(cd "$BIN/.." && pwd)/demo}
ROOT="$DEMO_DIR/root"
DATA="$ROOT/Trekvane"
TOUR="$DATA/Tour/Demo.TUR"
REGISTRY="$DEMO_DIR/registry.reg"

mkdir -p "$DATA/Maps" "$DATA/POI" "$DATA/Tour"
cp "$SAMPLES/device/thisdev.xml" "$ROOT/"
cp "$SAMPLES/map/demo_map.CAL" "$SAMPLES/map/demo_map.png" "$DATA/Maps/"
cp "$SAMPLES"/poi/*.bmp "$SAMPLES/poi/hotspot.txt" "$DATA/POI/"

# The tour being recorded: started by trektool from the first fixes of the
# walk; trekvane continues it ("CurTour") as the replay goes on.
if [ ! -f "$TOUR" ]; then
  rm -f "$REGISTRY"
  if [ -x "$BIN/trektool" ]; then
    head -n 60 "$SAMPLES/map/walk.nmea" > "$DEMO_DIR/walk-start.nmea"
    # A root and registry of its own: its settings backup must not become the demo's.
    mkdir -p "$DEMO_DIR/trektool"
    "$BIN/trektool" --root "$DEMO_DIR/trektool" --registry "$DEMO_DIR/trektool/registry.reg" \
      record "$DEMO_DIR/walk-start.nmea" "$TOUR" > /dev/null
    # A camp site at its last point shows a symbol of the POI folder.
    LAST=$("$BIN/trektool" tour points "$TOUR" | tail -n 1 | sed -n 's/.*"offset": *\([0-9]*\).*/\1/p')
    [ -n "$LAST" ] && "$BIN/trektool" tour attach "$TOUR" "$LAST" camping > /dev/null
  else
    echo "demo: $BIN/trektool is missing; the walk is shown but not recorded."
  fi
fi

# Settings of a first run (a registry from an older demo is replaced):
#   Folders      the data folder as the only search path (maps, tours, POI symbols)
#   cfg4         the defaults plus "follow the GPS position" at start (bit 23)
#   GPSSyncTime  hours to UTC for Munich in summer, so that the first start asks
#                nothing and the program's clock follows the GPS time
# No map position is stored: the view starts at the default position and
# scale (1:8600), which lies on the sample map.
if ! grep -q '^"Folders"' "$REGISTRY" 2>/dev/null; then
  {
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrafen\\Trekvane]\n'
    printf '"GPSSyncTime"="-2.000000"\n"LAN"=""\n'
    printf '"Folders"="\\\\Trekvane"\n'
    printf '"cfg4"=dword:00865800\n'
    [ -f "$TOUR" ] && printf '"CurTour"="%s"\n' "$TOUR"
  } > "$REGISTRY"
fi
# ---- The other views (profile, roadbook, geocaching, satellites, NMEA) ----
# The walk's log has GPS sentences only; the replayed log adds after each fix
# a sky of several systems (GPS with SBAS and QZSS, GLONASS, Galileo, BeiDou)
# with signal strengths, so that the satellites and NMEA views show a modern
# receiver. A destination near the end of the walk is set for the guidance
# views and the info strip. VIEW_SHOTS is played in the middle of the walk:
# each view for a moment, with a screenshot of it.
WALK_LOG="$DEMO_DIR/walk-sky.nmea"
awk '{ print } /^\$GPRMC/ {
  print "$GPGSV,3,1,10,02,62,272,44,05,45,058,41,07,12,320,30,09,33,140,38*76"
  print "$GPGSV,3,2,10,13,71,101,46,16,08,190,24,20,27,233,35,29,18,030,33*7C"
  print "$GPGSV,3,3,10,44,30,198,36,194,15,120,28*4F"
  print "$GLGSV,2,1,06,66,40,300,37,67,75,020,43,76,22,110,31,77,55,200,40*60"
  print "$GLGSV,2,2,06,82,10,250,22,83,05,010,*60"
  print "$GAGSV,1,1,04,03,48,085,42,08,20,160,33,13,66,280,45,26,09,345,25,7*7F"
  print "$GBGSV,1,1,03,06,25,050,30,19,58,230,41,30,14,300,27*5E"
  print "$GNGSA,A,3,66,67,77,,,,,,,,,,1.6,0.9,1.3,2*3F"
  print "$GNGSA,A,3,03,13,,,,,,,,,,,1.6,0.9,1.3,3*3E"
  print "$GNGSA,A,3,19,,,,,,,,,,,,1.6,0.9,1.3,4*30"
}' "$SAMPLES/map/walk.nmea" > "$WALK_LOG"
# Destination 48.1450 N, 11.5875 E (geo units), set once.
if ! grep -q '^"DestLat"' "$REGISTRY" 2>/dev/null; then
  sed -i '/^\[HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrafen\\Trekvane\]/a "DestLat"=dword:05022dcd\n"DestLon"=dword:01349803' "$REGISTRY"
fi
# Layout commands: 40004 profile, 40005 roadbook, 40006 geocaching (destination
# guidance on), 40007 satellites, 40008 NMEA, 40003 back to the map.
VIEW_SHOTS=""
for v in 40004:profile 40005:roadbook 40006:geocaching 40007:satellites 40008:nmea; do
  VIEW_SHOTS+="command ${v%%:*}"$'\n'"wait 1200"$'\n'"screenshot $DEMO_DIR/demo-view-${v##*:}.png"$'\n'
done
VIEW_SHOTS+="command 40003"$'\n'"wait 300"
# ---- end of the other views ----
ARGS=(--root "$ROOT" --registry "$REGISTRY" --oem "Trek Demo"
      --gps "file:${WALK_LOG:-$SAMPLES/map/walk.nmea}@10" --trace "$DEMO_DIR/trace.txt")

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${DEMO_HEADLESS:-0}" != 1 ]; then
  echo "Trekvane demo: opening the window (close it or choose Tools > Exit to end)."
  echo "Settings: $REGISTRY   trace: $DEMO_DIR/trace.txt"
  exec "$BIN/trekvane" "${ARGS[@]}" "$@"
fi

SCRIPT="$DEMO_DIR/demo-script.txt"
cat > "$SCRIPT" <<SCR
# The walk takes 50 s at ten times real time: a picture every 12 s, the
# own menus once on the way, then a split screen with both moving maps.
wait 6000
screenshot $DEMO_DIR/demo-walk-1.png
wait 12000
screenshot $DEMO_DIR/demo-walk-2.png
wait 12000
screenshot $DEMO_DIR/demo-walk-3.png
${VIEW_SHOTS:-}
# The own menus once: the menu button (bottom right), on to the view page.
item closemenu
item rotatemenu
item rotatemenu
item rotatemenu
wait 300
screenshot $DEMO_DIR/demo-menus.png
item closemenu
wait 11700
screenshot $DEMO_DIR/demo-walk-4.png
command 40330
wait 1000
screenshot $DEMO_DIR/demo-split.png
command 40330
wait 300
command 0
SCR
echo "Trekvane demo: no display, running headless with a script (about 55 s)."
"$BIN/trekvane" --headless "${ARGS[@]}" --script "$SCRIPT" --screenshot "$DEMO_DIR/demo-exit.png" "$@"
# ---- Online tile map (tiles block) -------------------------------------
# Tiles cut from the sample map are served by a tile server on 127.0.0.1 of
# the demo's own (python3 http.server, stopped at the end), configured as the
# tile source "Demo tiles". The last part of the walk is shown on that online
# map; then the server is stopped and the same view comes from the disk cache.
demo_tiles() {
  [ -x "$BIN/trektool" ] && command -v python3 > /dev/null || { echo "demo: no trektool or python3: no online map"; return 0; }
  local tiles="$DEMO_DIR/tile-server" port pid
  [ -d "$tiles/15" ] || "$BIN/trektool" tiles cut "$SAMPLES/map/demo_map.CAL" -z 13-17 -o "$tiles" > /dev/null 2>&1
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  (cd "$tiles" && exec python3 -m http.server "$port" --bind 127.0.0.1 > "$DEMO_DIR/tile-server.log" 2>&1) &
  pid=$!
  trap 'kill $pid 2> /dev/null || true' EXIT
  local tt=("$BIN/trektool" --root "$ROOT" --registry "$REGISTRY")
  "${tt[@]}" tile source remove "Demo tiles" > /dev/null 2>&1 || true
  "${tt[@]}" tile source add "Demo tiles" "http://127.0.0.1:$port/%d/%d/%d.png" --bulk-allowed > /dev/null
  select_map() {  # the map the view shows at start
    sed -i '/^"SelMap"=/d' "$REGISTRY"
    sed -i "/^\[HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Ostrafen\\\\Trekvane\]\$/a \"SelMap\"=\"$1\"" "$REGISTRY"
  }
  local before
  before=$(sed -n 's/^"SelMap"="\(.*\)"$/\1/p' "$REGISTRY")
  select_map "Demo tiles"
  for i in $(seq 50); do python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2> /dev/null && break; sleep 0.1; done
  cat > "$DEMO_DIR/demo-tiles-script.txt" <<SCR
wait 5000
screenshot $DEMO_DIR/demo-online.png
tap 228 627
wait 3000
screenshot $DEMO_DIR/demo-online-out.png
command 0
SCR
  echo "Trekvane demo: the walk on the online tile map \"Demo tiles\" (127.0.0.1:$port)."
  "$BIN/trekvane" --headless "${ARGS[@]}" --script "$DEMO_DIR/demo-tiles-script.txt" "$@" || true
  kill $pid 2> /dev/null || true
  wait $pid 2> /dev/null || true
  trap - EXIT
  echo "Trekvane demo: tile server stopped; the online map comes from the disk cache."
  sed -i 's/^screenshot .*demo-online.png$/screenshot '"${DEMO_DIR//\//\\/}"'\/demo-cached.png/; /demo-online-out/d; /^tap /d; /^wait 3000$/d' "$DEMO_DIR/demo-tiles-script.txt"
  select_map "Demo tiles"
  "$BIN/trekvane" --headless "${ARGS[@]}" --script "$DEMO_DIR/demo-tiles-script.txt" "$@" || true
  [ -n "$before" ] && select_map "$before"
  return 0
}
demo_tiles "$@"
# ---- end of the tiles block ---------------------------------------------
echo "Screenshots: $DEMO_DIR/demo-*.png"
echo "What the shell did (trace):"
tail -n 25 "$DEMO_DIR/trace.txt"
