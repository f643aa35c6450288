#!/bin/bash
# Installs what the project needs on Debian 12 and builds it in build/:
# everything, or only the targets named as arguments (scripts/run.sh names
# what a user runs). QUADREL_JOBS limits the parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
PKGS=$(grep -v '^#' scripts/packages.txt | tr '\n' ' ')
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  # The Firebird server package would start a system service of its own
  # and ask for an administrator password: nothing is started (a policy
  # that denies service starts during the install, removed afterwards) and
  # no question is asked. The tests start their own server processes.
  POLICY=/usr/sbin/policy-rc.d
  own_policy=""
  if [ ! -e "$POLICY" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$POLICY" >/dev/null
    $SUDO chmod 755 "$POLICY"
    own_policy=1
  fi
  cleanup_policy() {
    if [ -n "$own_policy" ]; then $SUDO rm -f "$POLICY"; fi
    own_policy=""
  }
  trap cleanup_policy EXIT
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $missing
  cleanup_policy
  trap - EXIT
fi
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Hits across checkouts in different folders (CI clones anew each time).
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
# The cache lives on the same disk as the build: keep it to one build's worth.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-2G}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${QUADREL_BUILD_TYPE:-Release}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"${QUADREL_JOBS:-$(nproc)}" "${targets[@]}"
