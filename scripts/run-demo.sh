#!/usr/bin/env bash
# Runs the demo against the modules of the build tree given as $1.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
python=$(sed -n 's/^PYTHON27_EXECUTABLE:INTERNAL=//p' "$build/CMakeCache.txt")
export PYTHONPATH="$build/python${PYTHONPATH:+:$PYTHONPATH}"
exec "$python" "$(dirname "$0")/../examples/demo.py" "$build"
