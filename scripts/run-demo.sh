#!/usr/bin/env bash
# Runs the demo against the modules of the build tree given as $1: under
# Python 2.7 (build/python/, writing build/demo/) and under Python 3
# (build/python3/, writing build/demo/ too when there is no 2.7, else
# build/demo-python3/), with each interpreter the tree was configured with.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
demo="$(dirname "$0")/../examples/demo.py"
cached() { sed -n "s/^$1:INTERNAL=//p" "$build/CMakeCache.txt"; }
python2=$(cached PYTHON27_EXECUTABLE)
python3=$(cached PYTHON3_EXECUTABLE)
if [[ -n "$python2" ]]; then
  PYTHONPATH="$build/python${PYTHONPATH:+:$PYTHONPATH}" "$python2" "$demo" "$build"
else
  echo "run-demo: Python 2.7 was skipped at configure time (set PYTHON2 or install CPython 2.7.18;" \
       "README.md says how): the demo runs under Python 3 alone"
fi
if [[ -n "$python3" ]]; then
  output="$build/demo"
  if [[ -n "$python2" ]]; then
    output="$build/demo-python3"
    echo
    echo "The same demo under Python 3 ($python3), writing $output:"
  fi
  PYTHONPATH="$build/python3${PYTHONPATH:+:$PYTHONPATH}" "$python3" "$demo" "$build" "$output"
fi
