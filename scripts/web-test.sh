#!/usr/bin/env bash
# Runs the browser build's tests through ctest in its build folder: the logic tests under
# node, then the page in headless Chromium (tests/web).
# Usage: scripts/web-test.sh <web build folder> [ctest arguments]
set -euo pipefail
build="$(cd "$1" && pwd)"
shift
cd "$build"
ctest --output-on-failure --timeout 600 "$@"
