#!/bin/bash
# Set-up, then the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd build
ctest --output-on-failure -j"${QUADREL_JOBS:-$(nproc)}" --timeout 300
