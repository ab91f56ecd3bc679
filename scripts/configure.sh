#!/usr/bin/env bash
# Configures the build tree $1, with the cmake options that follow it, when
# it needs it, and only then:
# - when it has no build files: never configured, or its last configure
#   failed before it wrote them (a failed first configure leaves only the
#   cache, which make alone would take for a configured tree);
# - when PYTHON2 is given (on make's command line or in the environment) and
#   differs from the setting the tree was configured with. The setting stays
#   with the tree until it is given again.
set -euo pipefail
build=${1:?usage: configure.sh BUILD_DIR [CMAKE_OPTION...]}
shift
cache="$build/CMakeCache.txt"
args=(-S "$(dirname "$0")/.." -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@")

needed=""
[[ -f "$cache" && -f "$build/Makefile" ]] || needed=yes
if [[ -n "${PYTHON2+set}" ]]; then
  configured=""
  [[ -f "$cache" ]] && configured=$(sed -n 's/^PYTHON2:STRING=//p' "$cache")
  [[ "$PYTHON2" == "$configured" ]] || needed=yes
  args+=("-DPYTHON2=$PYTHON2")
fi
[[ -z "$needed" ]] || exec cmake "${args[@]}"
