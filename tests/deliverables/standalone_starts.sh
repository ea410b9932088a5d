#!/usr/bin/env bash
# The standalone program starts, shows its window and keeps running until asked
# to stop. Needs a display (the test command provides a virtual one).
set -u
program="$1"
[ -n "${DISPLAY:-}" ] || { echo "no display: run under xvfb-run"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" &
pid=$!
sleep 4
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "the program stopped on its own (exit status $?)"
    exit 1
fi
kill -TERM "$pid"
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || exit 0
    sleep 0.1
done
kill -KILL "$pid"
echo "the program did not stop on SIGTERM"
exit 1
