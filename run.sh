#!/usr/bin/env bash
# Installs what is missing, builds the game (target "play": the game, the content tools
# and the sample game, no tests) and starts it in data/ (the game folder).
# With no display the game runs under an Xvfb of our own with Mesa's software OpenGL;
# nobody can answer a message box there, so boxes go to log.out and the terminal instead.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target play -j"$(nproc)"
cd data
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ../build/korvel "$@"
fi

echo "No display: starting the game under Xvfb (stop it with Ctrl-C)."
# Xvfb runs in a session of its own: Ctrl-C in the terminal reaches only this script and
# the game, which shuts down in order while its X server still stands. The server goes
# after the game. Xvfb picks a free display and writes its number once it takes clients.
# -noreset: by default the server starts over whenever its last client goes and refuses
# connections meanwhile; the game connects for the display modes, lets go and connects
# again for its window.
displayFile=$(mktemp)
setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$displayFile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$displayFile"' EXIT
for _ in $(seq 200); do
  if [ "$(wc -l <"$displayFile")" -gt 0 ] || ! kill -0 "$xvfb" 2>/dev/null; then break; fi
  sleep 0.05
done
display=$(head -n 1 "$displayFile")
if [ -z "$display" ]; then
  echo "Xvfb did not start." >&2
  exit 1
fi
export DISPLAY=":$display" LIBGL_ALWAYS_SOFTWARE=1 KORVEL_UNATTENDED=1
# The game takes Ctrl-C (SIGINT) and SIGTERM as a close of its window; this script only
# waits for it and then stops the server.
trap : INT TERM
status=0
../build/korvel "$@" || status=$?
exit "$status"
