#!/usr/bin/env bash
# make install, staged: installs the build tree under a temporary DESTDIR
# with PREFIX /opt/scrivant, checks the system registry file it wrote, and
# runs the installed modules, which must reach the installed engine.
#   install_test.sh BUILD_DIR PYTHON [VARIABLE=VALUE...]
# The settings after PYTHON are for the interpreter only (the sanitizer
# build's preloaded runtime).
set -euo pipefail
build=$1
python=$2
shift 2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR=$stage cmake --install "$build" --prefix /opt/scrivant >/dev/null
root=$stage/opt/scrivant
for file in bin/reg lib/scrivant/lib/libdrawengine.so lib/scrivant/lib/libwinplatform.so \
            lib/scrivant/lib/libadvapi32.so lib/scrivant/python/_Scrivant.so \
            lib/scrivant/python/Scrivant.py lib/scrivant/python/_Host.so \
            lib/scrivant/python/Host.py; do
  [[ -f $root/$file ]] || { echo "not installed: $file"; exit 1; }
done
registry=$stage/etc/scrivant/registry.reg
grep -qF '@="/opt/scrivant/lib/scrivant/lib/libdrawengine.so"' "$registry" ||
  { echo "the engine is not registered:"; cat "$registry"; exit 1; }

# Run from the staging folder: the same registration, with the path as staged.
sed "s|/opt/scrivant|$root|" "$registry" >"$stage/staged.reg"
answer=$(env "$@" SCRIVANT_REGISTRY_FILE=$stage/staged.reg PYTHONPATH=$root/lib/scrivant/python \
  "$python" -c '
import Host, Scrivant
Host.CoInitialize()
# Only the real engine wants a photo before its layer: E_UNEXPECTED.
print Scrivant.Scrivant().AllocateBuffer()')
[[ $answer == -2147418113 ]] || { echo "the installed module answered $answer"; exit 1; }
# The installed reg tool edits a registry file.
SCRIVANT_REGISTRY_FILE=$stage/staged.reg "$root/bin/reg" query \
  'HKCR\CLSID\{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}\InprocServer32' >/dev/null
echo "installed and registered"
