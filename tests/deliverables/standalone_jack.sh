#!/usr/bin/env bash
# The standalone program opens its 16-output device on a JACK server and runs. The server uses JACK's dummy
# backend (no sound card) with 16 playback ports; the program finds the server through the device set-up that its
# audio settings would save ("JACK", device "system"). Needs a display (the test command provides a virtual one).
set -u
program="$1"
[ -n "${DISPLAY:-}" ] || { echo "no display: run under xvfb-run"; exit 77; }
command -v jackd >/dev/null && command -v jack_lsp >/dev/null ||
    { echo "jackd is not installed (scripts/install-deps.sh installs jackd2)"; exit 77; }

home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
# A server of this test's own, so that tests running side by side never share one.
export JACK_DEFAULT_SERVER="quillon-test-$$" JACK_NO_AUDIO_RESERVATION=1
jack_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
    [ -n "$jack_pid" ] && kill -TERM "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
fail() { echo "$1"; echo "--- jackd:"; cat "$home/jackd.log"; exit 1; }

# A generous client time-out: on a busy machine a late block is an xrun, never a client thrown out.
jackd --no-realtime -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 -C 0 -P 16 >"$home/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 100); do
    jack_lsp >/dev/null 2>&1 && break
    sleep 0.1
done
jack_lsp >/dev/null 2>&1 || fail "the JACK server did not start"

mkdir -p "$home/.config"
cat >"$home/.config/Quillon.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>
  </VALUE>
</PROPERTIES>
XML

"$program" >"$home/program.log" 2>&1 &
program_pid=$!

# Its 16 outputs appear, each connected to the server's playback port of the same number.
expected=$(for n in $(seq 16); do printf 'Quillon:out_%d\n   system:playback_%d\n' "$n" "$n"; done)
connections() { jack_lsp -c 2>/dev/null | awk '/^Quillon:/ { print; getline; print }'; }
for _ in $(seq 150); do
    [ "$(connections)" = "$expected" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
[ "$(connections)" = "$expected" ] || {
    echo "--- ports:"; jack_lsp -c; echo "--- program:"; cat "$home/program.log"
    fail "the program did not open its 16 outputs on the JACK server"
}

# It keeps running on the device.
sleep 3
kill -0 "$program_pid" 2>/dev/null || fail "the program stopped on its own"
[ "$(connections)" = "$expected" ] || fail "the program's outputs went away while it ran"
! grep -qi "zombified" "$home/jackd.log" || fail "the server dropped the program's client"

kill -TERM "$program_pid"
for _ in $(seq 50); do
    kill -0 "$program_pid" 2>/dev/null || { program_pid=""; exit 0; }
    sleep 0.1
done
echo "the program did not stop on SIGTERM"
exit 1
