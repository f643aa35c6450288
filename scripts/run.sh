#!/bin/bash
# Set-up and the build of what a user runs (the module, the host, the
# sibling libraries, the tools; not the tests), then the demo installation
# (created on first run) and the host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh programma
HOME_DIR="${QUADREL_HOME:-$PWD/install}"
build/bin/quadrel --home "$HOME_DIR" --init-demo
exec build/bin/quadrel --home "$HOME_DIR" --user "${QUADREL_USER:-1}" "$@"
