#!/usr/bin/env bash
# Builds the Debian package of Duradozedi into build-package/:
#   bash scripts/package.sh
# then install it with `sudo apt install ./build-package/duradozedi_*.deb`
# and remove it with `sudo apt remove duradozedi` (the records stay in the
# user's data folder, ~/.local/share/Veloria/Duradozedi).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.cache/ccache}"
jobs="${JOBS:-$(nproc)}"
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DDURADOZEDI_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build build-package -j "$jobs" --target duradozedi duradozedi-cli duradozedi-cli-vault duradozedi-cli-png
(cd build-package && cpack -G DEB >/dev/null)
ls -1 build-package/duradozedi_*.deb
