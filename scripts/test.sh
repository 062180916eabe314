#!/usr/bin/env bash
# Builds every test with the sanitizers on and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset test
cmake --build --preset test
ctest --preset test
