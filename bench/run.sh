#!/usr/bin/env bash
# Runs the call-cost benchmark (under Python 2.7, then under Python 3 against
# the modules built for it), then the draw engine benchmark, the mask point
# query from Python, the image-loading benchmark, the registry reads and the
# viewer under Xvfb, against a build tree:
#   bench/run.sh BUILD_DIR [--rounds N] [--instructions] ...
# The options after BUILD_DIR go to bench/call_cost.py (--help lists them).
# bench/image_loading.py and bench/registry_reads.py take none.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
shift || true

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  echo "bench: $build is not a configured build tree" >&2
  exit 1
fi
python=$(sed -n 's/^PYTHON27_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
python3=$(sed -n 's/^PYTHON3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")

# An empty registry: no diagnostics, so the calls write nothing.
registry=$(mktemp --suffix=.reg)
trap 'rm -f "$registry"' EXIT

# The Python 3 modules come first on the path; SWIG's proxy modules
# (bench/) serve both interpreters.
if [[ -n "$python" ]]; then
  PYTHONPATH="$build/python:$build/bench" \
  PYTHONDONTWRITEBYTECODE=1 \
  SCRIVANT_REGISTRY_FILE="$registry" \
    "$python" "$here/call_cost.py" "$@"
  echo
fi
if [[ -n "$python3" ]]; then
  PYTHONPATH="$build/python3:$build/bench/python3:$build/bench" \
  PYTHONDONTWRITEBYTECODE=1 \
  SCRIVANT_REGISTRY_FILE="$registry" \
    "$python3" "$here/call_cost.py" "$@"
fi

if [[ -z "$python" ]]; then
  echo "bench: $build was configured without Python 2.7, which the other benchmarks run under" >&2
  exit 1
fi

echo
"$build/bin/engine_bench"

echo
PYTHONPATH="$build/python:$build/bench" \
PYTHONDONTWRITEBYTECODE=1 \
SCRIVANT_REGISTRY_FILE="$build/registry.reg" \
  "$python" "$here/mask_points.py"

echo
PYTHONPATH="$build/python" \
PYTHONDONTWRITEBYTECODE=1 \
SCRIVANT_REGISTRY_FILE="$registry" \
BENCH_BIN="$build/bin" \
  "$python" "$here/image_loading.py"

echo
PYTHONPATH="$build/python" \
PYTHONDONTWRITEBYTECODE=1 \
  "$python" "$here/registry_reads.py"

echo
PYTHONPATH="$build/python" \
PYTHONDONTWRITEBYTECODE=1 \
SCRIVANT_REGISTRY_FILE="$build/registry.reg" \
  "$python" "$here/viewer_frames.py" "$build"
