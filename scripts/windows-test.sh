#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the test programs, the real game and the
# installer, through ctest in the Windows build folder.
# Usage: scripts/windows-test.sh <windows build folder> [ctest arguments]
# The Wine prefix is made fresh in the build folder on the first run; a run with a prefix
# from an earlier run reuses it. Everything runs on a private Xvfb display.
set -euo pipefail
build="$(cd "$1" && pwd)"
shift
top="$(dirname "$build")"
export WINEPREFIX="$top/wine"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko installer prompts while the prefix is made. XInput is switched off: GLFW
# loads it for joysticks and unloads it in glfwTerminate, and Wine's XInput then crashes in
# a thread it left running (the test programs start and stop GLFW many times).
# Joysticks are switched off too (DirectInput): the tests use none.
export WINEDLLOVERRIDES="mscoree,mshtml=;xinput1_4,xinput1_3,xinput9_1_0,xinput1_2,xinput1_1,dinput8=d"
# Wine's sound goes to ALSA; without a sound card an ALSA file device on a null output
# lets XAudio2 open a real output and play.
export HOME="$top/home"
mkdir -p "$HOME"
cat >"$HOME/.asoundrc" <<ASOUND
pcm.!default {
    type file
    slave.pcm "null"
    file "$HOME/sound.raw"
    format "raw"
}
ASOUND

if [[ "${1:-}" != --on-display ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build" --on-display "$@"
fi
shift
# The prefix is made on the private display: made without one, its first windows fail.
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "Making a Wine prefix in $WINEPREFIX"
    timeout 300 wineboot -i >/dev/null 2>&1 || true
    # A crash ends the program at once with a backtrace instead of waiting on a dialog.
    timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
fi
# One wine server for every run, kept until the tests end, so no run waits for it to start
# or stop. Wine's own services (and the desktop window of this display) start here, outside
# ctest: started by a test they would keep its output pipe open, and ctest would wait for them.
wineserver -p || true # already running for this prefix
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1 || true

cd "$build"
LP_NUM_THREADS=1 ctest --output-on-failure --timeout 300 -j8 "$@"
