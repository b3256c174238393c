#!/usr/bin/env bash
# Sets everything up, builds and starts Duradozedi.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target duradozedi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Duradozedi in a virtual X server (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" ./build/app/duradozedi "$@"
fi
exec ./build/app/duradozedi "$@"
