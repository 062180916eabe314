#!/usr/bin/env bash
# Builds the game in release mode and starts it where a player starts: the boot scene, which makes
# the account and opens the title. With --level N it goes straight into that level. Extra
# arguments go to the game (a later --scene wins).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release --target pellmora
# The start of the game, or straight into a level when one is named (a later --scene still wins).
scene=Boot
for arg in "$@"; do
  [ "$arg" = "--level" ] && scene=GameScreen
done
exec ./build/release/app/pellmora --scene "$scene" "$@"
