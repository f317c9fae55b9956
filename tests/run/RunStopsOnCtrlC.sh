#!/usr/bin/env bash
# Starts run.sh the way a terminal does (a process group of its own, no display), sends
# SIGINT to the group as Ctrl-C does, and expects the game's clean stop: exit code 0,
# the shutdown lines in log.out, config.cfg written and no Xvfb left behind. The sound
# device is one that does not exist, so the terminal must show no line of ALSA or
# OpenAL Soft and the game's own no-device message once.
# run.sh runs from a copy of the tree whose "play" target links the game already built:
# the test takes seconds and writes nothing into the real data/.
# Usage: RunStopsOnCtrlC.sh SOURCE_DIR KORVEL_EXE
set -uo pipefail
source=$1
korvel=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- terminal:"; cat "$work/terminal.txt"; echo "--- log.out:"; cat "$work/data/log.out"; exit 1; }

mkdir -p "$work/tools" "$work/data"
cp "$source/run.sh" "$work/run.sh"
printf '#!/bin/sh\n' >"$work/tools/deps.sh"
chmod +x "$work/tools/deps.sh"
cat >"$work/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(RunShTest NONE)
add_custom_target(play COMMAND \${CMAKE_COMMAND} -E create_symlink "$korvel" \${CMAKE_BINARY_DIR}/korvel)
CMAKE
printf '<shaders_setup/>\n' >"$work/data/shader_setup.xml"

# OpenAL Soft only tries ALSA, and ALSA looks for a card that is not there.
set -m
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work" ALSOFT_DRIVERS=alsa ALSA_CARD=korvel_no_card \
  "$work/run.sh" >"$work/terminal.txt" 2>&1 &
group=$!
set +m
for _ in $(seq 1200); do
  grep -q 'LoadLevel(' "$work/data/log.out" 2>/dev/null && break
  kill -0 "$group" 2>/dev/null || break
  sleep 0.1
done
grep -q 'LoadLevel(' "$work/data/log.out" 2>/dev/null || { kill -KILL -- -"$group"; fail "the game's loop did not start"; }
xvfb=$(pgrep -P "$group" -x Xvfb) || fail "run.sh started no Xvfb"

kill -INT -- -"$group"
status=124
for _ in $(seq 600); do
  if ! kill -0 "$group" 2>/dev/null; then wait "$group"; status=$?; break; fi
  sleep 0.1
done
[ "$status" = 124 ] && { kill -KILL -- -"$group"; fail "run.sh still runs 60 s after SIGINT"; }
[ "$status" = 0 ] || fail "run.sh ended with $status"
grep -q 'Console destroyed.' "$work/data/log.out" || fail "no shutdown lines in log.out"
[ -s "$work/data/config.cfg" ] || fail "config.cfg was not written"
! kill -0 "$xvfb" 2>/dev/null || fail "Xvfb still runs after run.sh"
grep -qi 'X connection' "$work/terminal.txt" && fail "the game lost its X server"
grep -Eq 'ALSA lib|\[ALSOFT\]|AL lib' "$work/terminal.txt" && fail "a sound library wrote to the terminal"
noDevice='В системе не найдено звуковой карты!'
[ "$(grep -c "$noDevice" "$work/terminal.txt")" = 1 ] || fail "the no-device message is not on the terminal once"
cat "$work/terminal.txt"
