#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer in the tree
# $1 (default build-fuzz) and runs each for $2 seconds (default 60), starting
# from its seeds and the corpus that earlier runs left in $1/corpus. Inputs
# that make a target fail land in $1/findings; keep each, once fixed, in
# tests/fuzz/regressions/TARGET, where `make test` replays it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-build-fuzz}
seconds=${2:-60}
mkdir -p "$tree"
tree=$(cd "$tree" && pwd)

cmake -S "$repo/tests/fuzz" -B "$tree" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$tree" -j "${JOBS:-$(nproc)}"

# The reg target writes its registry file once per input: keep it in memory
# where that is possible.
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

failed=0
for target in registry_text reg_command_line image_bytes png_rows mask_boundary; do
  corpus="$tree/corpus/$target"
  findings="$tree/findings/$target"
  mkdir -p "$corpus" "$findings"
  inputs=("$corpus" "$repo/tests/fuzz/seeds/$target")
  [[ -d "$repo/tests/fuzz/regressions/$target" ]] && inputs+=("$repo/tests/fuzz/regressions/$target")
  log="$tree/$target.log"
  options=()
  # libgdiplus keeps or loses memory of its own on most damaged images (some
  # 300 KB for a damaged JPEG), so libFuzzer would scan for leaks after nearly
  # every input, and the process grows past the default limit of 2 GB within a
  # minute (some GB by its end): the image targets' leaks are checked where their
  # inputs are replayed in the sanitizer build, and only one allocation is
  # held to 2 GB. An allocation too large to make gives null, as without the
  # sanitizer: libgdiplus asks for sizes that overflowed and copes with the null.
  environment=()
  if [[ $target == image_bytes || $target == png_rows ]]; then
    options=(-detect_leaks=0 -rss_limit_mb=16384 -malloc_limit_mb=2048)
    environment=("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}")
  fi
  echo "fuzz: $target for ${seconds}s"
  if env "${environment[@]}" "$tree/${target}_fuzzer" -max_total_time="$seconds" \
      -print_final_stats=1 "${options[@]}" \
      -artifact_prefix="$findings/" "${inputs[@]}" >"$log" 2>&1; then
    status=passed
  else
    status="FAILED (see $log; the input is in $findings)"
    failed=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  echo "fuzz: $target: ${runs:-?} runs, ${coverage:-cov: ?} edges, corpus $(ls "$corpus" | wc -l) inputs: $status"
done
exit $failed
