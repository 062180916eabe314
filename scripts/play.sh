#!/usr/bin/env bash
# Builds the game in release mode and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release --target pellmora
exec ./build/release/app/pellmora "$@"
