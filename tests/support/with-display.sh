#!/usr/bin/env bash
# Runs a command with a display: the session's own when there is one, otherwise a virtual
# X server for the command's lifetime (tests that need a GL window skip without any display).
#   tests/support/with-display.sh ctest --preset asan -j8
set -euo pipefail
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$@"
fi
if command -v xvfb-run >/dev/null 2>&1; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
fi
echo "with-display: no display and no xvfb-run; display tests will skip" >&2
exec "$@"
