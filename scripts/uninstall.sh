#!/usr/bin/env bash
# make uninstall: removes what an install wrote, as the manifest $1 of
# cmake --install lists it (make install's: build/install_manifest.txt; its
# paths are the final ones, each under DESTDIR when that was given), and
# first the engine's registration in DESTDIR/etc/scrivant/registry.reg when
# it still names the engine of that install (a later install elsewhere keeps
# its own). The registry file itself stays: it may hold other settings.
set -euo pipefail
manifest=${1:?usage: uninstall.sh INSTALL_MANIFEST}
[[ -f "$manifest" ]] || {
  echo "uninstall: $manifest is not there: nothing was installed from its build tree" >&2
  exit 1
}

clsid_key='HKCR\CLSID\{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}'
registry="${DESTDIR:-}/etc/scrivant/registry.reg"
reg=${DESTDIR:-}$(grep -m1 '/lib/scrivant/bin/reg$' "$manifest" || true)
registered=$(grep -m1 '/lib/scrivant/lib/libdrawengine.so$' "$manifest" || true)
if [[ -x "$reg" && -f "$registry" ]] && grep -qF "@=\"$registered\"" "$registry"; then
  echo "uninstall: unregistering $registered in $registry"
  SCRIVANT_REGISTRY_FILE=$registry "$reg" delete "$clsid_key" /f >/dev/null
fi

folders=()
# cmake ends the manifest's last line without a line feed.
while IFS= read -r installed || [[ -n "$installed" ]]; do
  [[ -n "$installed" ]] || continue
  file=${DESTDIR:-}$installed
  if [[ -e "$file" || -L "$file" ]]; then
    echo "uninstall: removing $file"
    rm -f -- "$file"
  fi
  folders+=("$(dirname "$file")")
  # What the interpreter compiled from an installed module when it was
  # imported: X.pyc or X.pyo beside it, or __pycache__/X.*.pyc.
  if [[ "$file" == *.py ]]; then
    stem=$(basename "$file" .py)
    cache=$(dirname "$file")/__pycache__
    for compiled in "${file}c" "${file}o" "$cache/$stem".*.pyc; do
      [[ -f "$compiled" ]] && rm -f -- "$compiled"
    done
    [[ -d "$cache" ]] && rmdir --ignore-fail-on-non-empty -- "$cache"
  fi
done <"$manifest"
# The folders make install made, once they are empty: lib/scrivant/*, lib/scrivant.
printf '%s\n' "${folders[@]}" | sort -u | while IFS= read -r folder; do
  if [[ "$folder" == */lib/scrivant/* && -d "$folder" ]]; then
    rmdir --ignore-fail-on-non-empty -- "$folder" "$(dirname "$folder")"
  fi
done
rm -f -- "$manifest"
