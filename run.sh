#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in data/ (the game folder).
# With no display the game runs under Xvfb with Mesa's software OpenGL; nobody can
# answer a message box there, so boxes go to log.out and the terminal instead.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)"
cd data
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the game under Xvfb (stop it with Ctrl-C)."
  export LIBGL_ALWAYS_SOFTWARE=1 KORVEL_UNATTENDED=1
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" ../build/korvel "$@"
fi
exec ../build/korvel "$@"
