#!/usr/bin/env bash
# make install, staged: installs the build tree under a temporary DESTDIR
# with PREFIX /opt/scrivant, checks the system registry file it wrote, runs
# the installed modules of each interpreter the tree is built for, which
# must reach the installed engine through a registration of the staged
# place, asks the installed doctor about the registration as staged, and
# uninstalls it again. The install is of the one component that holds
# everything, so that the manifest of the user's own make install
# (build/install_manifest.txt) stays as it is.
#   install_test.sh BUILD_DIR PYTHON2 PYTHON3 [VARIABLE=VALUE...]
# PYTHON2 or PYTHON3 is empty when the tree has no modules of that
# interpreter (PYTHON3 also in the sanitizer build, whose suites run the
# Python 3 modules). The settings after PYTHON3 are for the 2.7 interpreter
# only (the sanitizer build's preloaded runtime).
set -euo pipefail
build=$1
python2=$2
python3=$3
shift 3
repo=$(cd "$(dirname "$0")/../.." && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "$1"; shift; [[ $# -eq 0 ]] || cat "$@"; exit 1; }

users_manifest=$(cat "$build/install_manifest.txt" 2>/dev/null || echo none)
DESTDIR=$stage cmake --install "$build" --prefix /opt/scrivant --component scrivant >/dev/null
[[ "$(cat "$build/install_manifest.txt" 2>/dev/null || echo none)" == "$users_manifest" ]] ||
  fail "the staged install changed build/install_manifest.txt"
manifest=$build/install_manifest_scrivant.txt

root=$stage/opt/scrivant
installed=(bin/scrivant-reg bin/scrivant-doctor lib/scrivant/bin/reg lib/scrivant/bin/scrivant-doctor
           lib/scrivant/lib/libdrawengine.so lib/scrivant/lib/libwinplatform.so
           lib/scrivant/lib/libadvapi32.so)
[[ -z $python2 ]] || installed+=(lib/scrivant/python/_Scrivant.so lib/scrivant/python/Scrivant.py
                                 lib/scrivant/python/_Host.so lib/scrivant/python/Host.py)
# The Python 3 modules go where the interpreter looks for the modules of
# the prefix (lib/python3.X/dist-packages for Debian's).
site3=$(cd "$root" && ls -d lib/python3*/*-packages 2>/dev/null || true)
if [[ -n $python3 ]]; then
  "$python3" -c 'import site, sys; sys.exit(sys.argv[1] not in site.getsitepackages([sys.argv[2]]))' \
    "$root/$site3" "$root" || fail "the Python 3 modules are not where Python 3 looks: ${site3:-nowhere}"
  installed+=("$site3/_Scrivant.so" "$site3/Scrivant.py" "$site3/_Host.so" "$site3/Host.py")
fi
for file in "${installed[@]}"; do
  [[ -f $root/$file ]] || fail "not installed: $file"
done
[[ -L $root/bin/scrivant-reg && ! -e $root/bin/reg ]] || fail "bin/ holds another reg tool"
registry=$stage/etc/scrivant/registry.reg
grep -qF '@="/opt/scrivant/lib/scrivant/lib/libdrawengine.so"' "$registry" ||
  fail "the engine is not registered:" "$registry"

# As staged, the registration names a place where nothing is: the doctor
# says so, and how to use the install where it lies.
report=$(env "$@" SCRIVANT_REGISTRY_FILE=$registry "$root/bin/scrivant-doctor") &&
  fail "the doctor found nothing wrong with a staged registration"
grep -qF "This is a staged install (make install DESTDIR=$stage)" <<<"$report" ||
  fail "the doctor did not recognise the staged install:" <(echo "$report")

# Used in place: a registry file of its own, made by the installed tool.
# The interpreter writes its compiled modules beside the installed ones, as
# it does for a user, which uninstall removes too.
SCRIVANT_REGISTRY_FILE=$stage/staged.reg "$root/bin/scrivant-reg" add \
  'HKCR\CLSID\{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}\InprocServer32' \
  /ve /d "$root/lib/scrivant/lib/libdrawengine.so" /f >/dev/null
# Only the real engine wants a photo before its layer: E_UNEXPECTED.
use_in_place='
import Host, Scrivant
Host.CoInitialize()
print(Scrivant.Scrivant().AllocateBuffer())'
if [[ -n $python2 ]]; then
  answer=$(env -u PYTHONDONTWRITEBYTECODE "$@" SCRIVANT_REGISTRY_FILE=$stage/staged.reg \
    PYTHONPATH=$root/lib/scrivant/python "$python2" -c "$use_in_place")
  [[ $answer == -2147418113 ]] || fail "the installed 2.7 module answered $answer"
fi
if [[ -n $python3 ]]; then
  answer=$(env -u PYTHONDONTWRITEBYTECODE SCRIVANT_REGISTRY_FILE=$stage/staged.reg \
    PYTHONPATH=$root/$site3 "$python3" -c "$use_in_place")
  [[ $answer == -2147418113 ]] || fail "the installed Python 3 module answered $answer"
fi

# Uninstalled: no file of the install is left, nor its registration.
DESTDIR=$stage "$repo/scripts/uninstall.sh" "$manifest" >/dev/null
left=$(cd "$stage" && find . -path ./staged.reg -prune -o ! -type d -print)
[[ "$left" == ./etc/scrivant/registry.reg ]] || fail "left after uninstall: $left"
[[ ! -e $root/lib/scrivant ]] || fail "uninstall left lib/scrivant/"
grep -qi 'InprocServer32' "$registry" && fail "uninstall left the registration:" "$registry"
echo "installed, registered, used in place and uninstalled"
