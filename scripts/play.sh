#!/usr/bin/env bash
# Builds the game in release mode and starts it on the game screen, on the level saved as the
# player's choice (level 1 at first). Extra arguments go to the game (a later --scene wins).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release --target pellmora
# The level list, or straight into a level when one is named (a later --scene still wins).
scene=LevelScreen
for arg in "$@"; do
  [ "$arg" = "--level" ] && scene=GameScreen
done
exec ./build/release/app/pellmora --scene "$scene" "$@"
