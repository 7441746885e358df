#!/usr/bin/env bash
# Compiles the example game, hosts it on this machine, and joins it: play.sh PROGRAM_FOLDER [GAME_FOLDER]
# Without a terminal it only hosts. The game is built, and keeps its characters, in GAME_FOLDER. It takes any free
# port, or the one in PORT (make play PORT=5000).
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
programs=$(realpath "$1")
game=${2:-$root/build/cellars}

mkdir -p "$game"
cp -r "$root/examples/cellars/." "$game"
cd "$game"
"$programs/karnap" cellars.qxe

: > server.log
"$programs/tolvane" cellars.qxb "${PORT:-0}" -ip 127.0.0.1 -safe >> server.log 2>&1 &
server=$!
trap 'kill $server 2> /dev/null || true; wait' EXIT

port=
until [[ $port ]]; do
    kill -0 $server 2> /dev/null || { cat server.log >&2; exit 1; }
    sleep 0.1
    port=$(sed -n 's/^World opened on network port \([0-9]*\).*/\1/p' server.log)
done

join="telnet 127.0.0.1 $port"
echo "Others join from another terminal with: $join"
if [[ -t 0 && -n ${DISPLAY:-} && -x $programs/pravik ]]; then
    # With a display the map is shown in pravik's window, and the game's text in this terminal.
    "$programs/pravik" "orvak://127.0.0.1:$port" || true
elif [[ -t 0 ]]; then
    # The game clears the screen when it greets a player, so the way in stays in the window's title as well; the
    # game itself names the port after its greeting.
    printf '\033]0;The Cellars: others join with %s\007' "$join"
    telnet 127.0.0.1 "$port" || true
else
    wait $server
fi
