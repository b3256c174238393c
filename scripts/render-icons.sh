#!/usr/bin/env bash
# Draws the application icon's PNG sizes from its SVG (rsvg-convert, Debian's
# librsvg2-bin). Run it after changing the SVG and commit the PNGs with it.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
id=fr.veloria.vuvezoduzo
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "hicolor/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" -o "hicolor/${size}x${size}/$id.png" "$id.svg"
done
