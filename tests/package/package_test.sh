#!/usr/bin/env bash
# The Debian package of the build tree, as make package builds it, installed
# by dpkg into a root of its own with its own database, as any user (the
# maintainer scripts run outside a chroot, DPKG_ROOT naming the root): the
# files it installs; its dependencies, which this machine must satisfy; the
# demo run on the installed modules and engine; a user's edit of the
# registry file kept through a reinstall; and remove, then purge, after
# which nothing of it is left.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$1"; shift; [[ $# -eq 0 ]] || cat "$@"; exit 1; }
cached() { sed -n "s/^$1:INTERNAL=//p" "$build/CMakeCache.txt"; }
python3=$(cached PYTHON3_EXECUTABLE)
if [[ $(cached SCRIVANT_PACKAGE_PYTHON3) != ON ]]; then
  echo "skipped: the package is for Debian's python3, and $build is built for $python3"
  exit 77
fi
suffix=$(cached PYTHON3_EXTENSION_SUFFIX)
site=/usr/lib/python3/dist-packages
engine=/usr/lib/scrivant/lib/libdrawengine.so
engine_key='HKCR\CLSID\{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}\InprocServer32'
diag_key='HKLM\SoftWare\Vandrel\Tintara6'

deb=$("$repo/scripts/make-deb.sh" "$build" "$work")
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates"
touch "$admin/status"
outside_database() { (cd "$root" && find . -path ./var/lib/dpkg -prune -o "$@" -print | sort); }
empty=$(outside_database)
# dpkg wants ldconfig and start-stop-daemon on PATH, which a user's PATH
# may not reach.
in_root() {
  PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --log=/dev/null --force-not-root \
    --force-script-chrootless "$@" </dev/null
}
in_root --force-depends --install "$deb" >"$work/dpkg.out" 2>&1 || fail "dpkg --install failed:" "$work/dpkg.out"

# Every file it installs, and no other (no test module).
expected=$(sort <<EOF2
./etc/scrivant/registry.reg
./usr/bin/scrivant-doctor
./usr/bin/scrivant-reg
.$site/Host.py
.$site/Scrivant.py
.$site/_Host$suffix
.$site/_Scrivant$suffix
./usr/lib/scrivant/bin/reg
./usr/lib/scrivant/bin/scrivant-doctor
./usr/lib/scrivant/lib/libadvapi32.so
./usr/lib/scrivant/lib/libdrawengine.so
./usr/lib/scrivant/lib/libwinplatform.so
./usr/share/doc/python3-scrivant/changelog.gz
./usr/share/doc/python3-scrivant/copyright
./usr/share/doc/python3-scrivant/examples/demo.py
./usr/share/man/man1/scrivant-doctor.1.gz
./usr/share/man/man1/scrivant-reg.1.gz
EOF2
)
installed=$(outside_database ! -type d)
[[ $installed == "$expected" ]] || fail "installed, against what was expected:" \
  <(diff <(echo "$expected") <(echo "$installed"))
[[ $(cat "$admin/info/python3-scrivant.conffiles") == /etc/scrivant/registry.reg ]] ||
  fail "the registry file is not the package's one conffile"

# The dependencies: the libraries the binaries need and the interpreter's
# version, each satisfied by this machine, where the tree was built.
depends=$(dpkg-deb --field "$deb" Depends)
for needed in libcairo2 libgdiplus liblttng-ust1 python3; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
while read -r name relation version; do
  have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || fail "$name is not installed here"
  [[ -z $relation ]] || dpkg --compare-versions "$have" "$relation" "$version" ||
    fail "$name $have here, the package wants $relation $version"
done < <(sed 's/, /\n/g; s/[()]//g' <<<"$depends")

# The registry file names the engine where the package puts it, /usr/...;
# here the engine lies under the root, so the demo runs on a copy whose
# registration the installed tool relocates into the root.
registry=$work/relocated.reg
grep -qF "@=\"$engine\"" "$root/etc/scrivant/registry.reg" ||
  fail "the package's registry file does not register $engine:" "$root/etc/scrivant/registry.reg"
cp "$root/etc/scrivant/registry.reg" "$registry"
SCRIVANT_REGISTRY_FILE=$registry "$root/usr/bin/scrivant-reg" add "$engine_key" /ve /d "$root$engine" /f \
  >/dev/null
installed_python() {
  env -u PYTHONDONTWRITEBYTECODE PATH="$root/usr/bin:$PATH" PYTHONPATH="$root$site" \
    SCRIVANT_REGISTRY_FILE=$registry "$python3" "$@"
}
installed_python "$root/usr/share/doc/python3-scrivant/examples/demo.py" --installed "$work/demo" \
  >"$work/demo.out" 2>&1 || fail "the installed demo failed:" "$work/demo.out"
grep -q 'notice from the engine.s thread *-> MASK_UPDATE_COMPLETE 0x1' "$work/demo.out" ||
  fail "the installed engine did not draw the demo:" "$work/demo.out"
for picture in photo view graph; do
  [[ -s $work/demo/$picture.png ]] || fail "the installed demo wrote no $picture.png"
done
# What the modules loaded: every library of theirs from the root.
installed_python -c '
import Host, Scrivant
Host.CoInitialize()
view = Scrivant.Scrivant()
print(view.AllocateBuffer())  # only the real engine wants a photo first: E_UNEXPECTED
ours = ("_Scrivant", "_Host", "libwinplatform.so", "libdrawengine.so")
print("\n".join(sorted(set(line.split()[-1] for line in open("/proc/self/maps")
                           if line.split()[-1].rsplit("/", 1)[-1].startswith(ours)))))
' >"$work/loaded.out"
[[ $(head -1 "$work/loaded.out") == -2147418113 ]] || fail "the installed engine did not answer:" \
  "$work/loaded.out"
[[ $(tail -n +2 "$work/loaded.out") == "$(printf '%s\n' "$root$site/_Host$suffix" \
     "$root$site/_Scrivant$suffix" "$root$engine" "$root/usr/lib/scrivant/lib/libwinplatform.so")" ]] ||
  fail "libraries loaded from outside the root:" "$work/loaded.out"
ls "$root$site/__pycache__/"Scrivant.*.pyc >/dev/null 2>&1 ||
  fail "the interpreter compiled no Scrivant.pyc beside the installed proxy module"

# A user's setting in the registry file lives through a reinstall, unasked.
SCRIVANT_REGISTRY_FILE=$root/etc/scrivant/registry.reg "$root/usr/bin/scrivant-reg" add "$diag_key" \
  /v DumpMsg /t REG_DWORD /d 1 /f >/dev/null
in_root --force-depends --install "$deb" >"$work/dpkg.out" 2>&1 || fail "the reinstall failed:" "$work/dpkg.out"
grep -q DumpMsg "$root/etc/scrivant/registry.reg" || fail "the reinstall lost the user's setting"

# Removed, only the registry file is left (dpkg keeps conffiles until purge),
# with the user's setting; purged, nothing, also not a lock file that a
# write cut short left beside it.
in_root --remove python3-scrivant >"$work/dpkg.out" 2>&1 || fail "dpkg --remove failed:" "$work/dpkg.out"
left=$(outside_database ! -type d)
[[ $left == ./etc/scrivant/registry.reg ]] || fail "left after remove:" <(echo "$left")
grep -q DumpMsg "$root/etc/scrivant/registry.reg" || fail "remove lost the user's setting"
touch "$root/etc/scrivant/registry.reg.lock"
in_root --purge python3-scrivant >"$work/dpkg.out" 2>&1 || fail "dpkg --purge failed:" "$work/dpkg.out"
left=$(outside_database)
[[ $left == "$empty" ]] || fail "left after purge:" <(diff <(echo "$empty") <(echo "$left"))
echo "built, installed, ran the demo, kept a setting through a reinstall, removed and purged"
