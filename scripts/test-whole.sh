#!/usr/bin/env bash
# Runs each test program of the test build whole, in one process, in a shuffled order, so that
# state one test leaves behind for the next shows. Build the tests first (scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
seed=${PELLMORA_TEST_SEED:-$(( $(date +%s) % 100000 ))}
echo "test-whole: seed $seed (PELLMORA_TEST_SEED=$seed repeats this order)"
export PELLMORA_HEADLESS=1 SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
# From the build folder, as CTest runs them.
cd build/test
mapfile -t programs < <(find . -maxdepth 1 -type f -name 'test_*' -executable | sort)
[ ${#programs[@]} -gt 0 ] || { echo "test-whole: no test programs in build/test"; exit 1; }
run() {
  local program=$1 log
  log=$(mktemp)
  if "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >"$log" 2>&1; then
    echo "ok   $(basename "$program")"
  else
    echo "FAIL $(basename "$program")"
    tail -n 60 "$log"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}
export -f run
export seed
# Eight programs at a time.
if ! printf '%s\n' "${programs[@]}" | xargs -P 8 -I{} bash -c 'run {}'; then
  echo "test-whole: a test program failed when run whole"
  exit 1
fi
echo "test-whole: every program passed"
