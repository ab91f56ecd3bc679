#!/usr/bin/env bash
# Configures the build tree $1, with the cmake options that follow it, when
# it needs it, and only then:
# - when it has no build files: never configured, or its last configure
#   failed before it wrote them (a failed first configure leaves only the
#   cache, which make alone would take for a configured tree);
# - when PYTHON2 or PYTHON3 is given (on make's command line or in the
#   environment) and differs from the setting the tree was configured with.
#   The setting stays with the tree until it is given again;
# - when Python 2.7 was skipped at the last configure (none was found) and
#   one is found now, on PATH or through pyenv, with no PYTHON2 setting;
# - when the tree was made by another generator than the one wanted: Ninja
#   when `ninja` is there, else Unix Makefiles (CMAKE_GENERATOR chooses
#   another). Such a tree is configured afresh, keeping its PYTHON2 and
#   PYTHON3 settings.
set -euo pipefail
build=${1:?usage: configure.sh BUILD_DIR [CMAKE_OPTION...]}
shift
cache="$build/CMakeCache.txt"
cached() { [[ -f "$cache" ]] && sed -n "s/^$1:[A-Z]*=//p" "$cache" || true; }

generator=${CMAKE_GENERATOR:-}
if [[ -z "$generator" ]]; then
  generator="Unix Makefiles"
  command -v ninja >/dev/null && generator=Ninja
fi
build_file() { [[ "$1" == Ninja ]] && echo build.ninja || echo Makefile; }

args=(-S "$(dirname "$0")/.." -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@")
needed=""
[[ -f "$cache" && -f "$build/$(build_file "$generator")" ]] || needed=yes

previous=$(cached CMAKE_GENERATOR)
if [[ -n "$previous" && "$previous" != "$generator" ]]; then
  echo "configure: $build was made by $previous; configuring it afresh for $generator"
  for setting in PYTHON2 PYTHON3; do
    kept=$(cached $setting)
    [[ -n "${!setting+set}" || -z "$kept" ]] || args+=("-D$setting=$kept")
  done
  rm -f "$build/$(build_file "$previous")"
  args+=(--fresh)
  needed=yes
fi

for setting in PYTHON2 PYTHON3; do
  if [[ -n "${!setting+set}" ]]; then
    [[ "${!setting}" == "$(cached $setting)" ]] || needed=yes
    args+=("-D$setting=${!setting}")
  fi
done
python27_found_now() {
  command -v python2.7-config >/dev/null ||
    { command -v pyenv >/dev/null && pyenv prefix 2.7.18 >/dev/null 2>&1; }
}
if [[ "$(cached SCRIVANT_PYTHON27_SKIPPED)" == ON && -z "$(cached PYTHON2)" &&
      -z "${PYTHON2+set}" ]] && python27_found_now; then
  needed=yes
fi
[[ -z "$needed" ]] || exec cmake "${args[@]}"
