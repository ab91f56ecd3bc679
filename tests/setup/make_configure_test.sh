#!/usr/bin/env bash
# make's configure step as a user meets it, in a build tree of its own:
# a first configure without Python 2.7 says that it skips the 2.7 build and
# goes on with Python 3, the next make configures again once a 2.7 is found,
# PYTHON2 given on a configured tree configures it again with that setting
# (a bad one, or a 2.7 without its shared library, is named and its build
# skipped, not ignored), and a tree made by
# another generator is configured afresh for the one wanted, keeping its
# PYTHON2 setting.
#   make_configure_test.sh REPO PYTHON27_EXECUTABLE
set -uo pipefail
repo=$1
python=$2
python_bin=$(dirname "$python")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build="$work/build"
# Not a sub-make of the make that may run ctest, and no PYTHON2 of its own.
unset MAKEFLAGS MFLAGS MAKELEVEL PYTHON2

configure() { make -C "$repo" --no-print-directory configure BUILD_DIR="$build" "$@" 2>&1; }
fail() {
  printf 'FAIL: %s\n%s\n' "$1" "$2"
  exit 1
}
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
configured() { [[ -f "$build/build.ninja" || -f "$build/Makefile" ]]; }

# Neither python2.7-config nor pyenv on this PATH.
if PATH=/usr/bin:/bin command -v python2.7-config >/dev/null; then
  echo "SKIPPED: Python 2.7 is found on /usr/bin:/bin, so the first configure cannot miss it"
  exit 77
fi
output=$(PATH=/usr/bin:/bin configure) || fail "no Python 3 build without Python 2.7" "$output"
grep -q "Python 2.7 was not found" <<<"$output" && grep -q "skipped" <<<"$output" ||
  fail "no clear message" "$output"
[[ -z "$(cached PYTHON27_EXECUTABLE)" ]] || fail "a 2.7 kept that was not found" "$output"

output=$(PATH="$python_bin:$PATH" configure) || fail "the next make did not configure" "$output"
configured && [[ "$(cached PYTHON27_EXECUTABLE)" == "$python" ]] ||
  fail "not configured for $python" "$output"

output=$(PATH="$python_bin:$PATH" configure)
grep -q "Configuring" <<<"$output" && fail "configured again with nothing changed" "$output"

output=$(configure PYTHON2=/nonexistent/bin) || fail "PYTHON2=/nonexistent/bin stopped the configure" "$output"
grep -q "PYTHON2 is set to '/nonexistent/bin'" <<<"$output" || fail "no clear message" "$output"
[[ -z "$(cached PYTHON27_EXECUTABLE)" ]] || fail "a PYTHON2 that is not there was used" "$output"

# A 2.7 built without --enable-shared (a static libpython only): skipped, and
# said why, not a failed configure.
static=$work/static-2.7
mkdir -p "$static/bin" "$static/include" "$static/lib"
ln -s "$python" "$static/bin/python2.7"
ln -s "$("$python_bin/python2.7-config" --prefix)/include/python2.7" "$static/include/python2.7"
: >"$static/lib/libpython2.7.a"
printf '#!/bin/sh\necho %s\n' "$static" >"$static/bin/python2.7-config"
chmod +x "$static/bin/python2.7-config"
output=$(configure PYTHON2="$static/bin") || fail "a static-only 2.7 stopped the configure" "$output"
tr -s ' \n' ' ' <<<"$output" | grep -q "has no shared libpython2.7.so" ||
  fail "no clear message for a 2.7 without its shared library" "$output"
[[ -z "$(cached PYTHON27_EXECUTABLE)" ]] || fail "a 2.7 without its shared library was used" "$output"

output=$(configure PYTHON2="$python_bin") || fail "PYTHON2=$python_bin did not configure" "$output"
[[ "$(cached PYTHON2)" == "$python_bin" && "$(cached PYTHON27_EXECUTABLE)" == "$python" ]] ||
  fail "not configured with PYTHON2=$python_bin" "$output"

if command -v ninja >/dev/null; then
  output=$(CMAKE_GENERATOR="Unix Makefiles" configure) || fail "Unix Makefiles did not configure" "$output"
  output=$(configure) || fail "a tree of Unix Makefiles was not configured for Ninja" "$output"
  grep -q "configuring it afresh for Ninja" <<<"$output" || fail "no word of the new generator" "$output"
  [[ -f "$build/build.ninja" && ! -f "$build/Makefile" && "$(cached CMAKE_GENERATOR)" == Ninja &&
     "$(cached PYTHON2)" == "$python_bin" ]] ||
    fail "not configured afresh for Ninja with PYTHON2=$python_bin" "$output"
fi
echo "PASSED"
