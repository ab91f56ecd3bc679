#!/usr/bin/env bash
# make package: builds python3-scrivant, the Debian package of the Python 3
# modules of the build tree $1, into the folder $2 (the build tree when not
# given), and prints the package's path. Its files are the install component
# "deb" (cmake/Package.cmake), installed for /usr and stripped as Debian
# strips (symbols, the compiler's comment and notes); the modules
# get the interpreter's extension suffix (_Scrivant.cpython-311-x86_64-linux-gnu.so),
# so that no other Python loads them. packaging/deb/ holds the rest: the
# control file, changelog, copyright, manual pages and maintainer scripts.
# dpkg-shlibdeps finds the libraries the binaries need (Cairo, libgdiplus,
# LTTng-UST, ...), the interpreter's version gives the Python 3 dependency.
set -euo pipefail
build=$(cd "${1:?usage: make-deb.sh BUILD_DIR [OUTPUT_DIR]}" && pwd)
output=$(cd "${2:-$build}" && pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
deb=$repo/packaging/deb
site=/usr/lib/python3/dist-packages
fail() { echo "make-deb: $*" >&2; exit 1; }

cached() { sed -n "s/^$1:INTERNAL=//p" "$build/CMakeCache.txt"; }
python3=$(cached PYTHON3_EXECUTABLE)
[[ -n $python3 ]] ||
  fail "$build has no Python 3 modules to package (install python3-dev and build again)"
[[ $(cached SCRIVANT_PACKAGE_PYTHON3) == ON ]] ||
  fail "the package is for Debian's python3, which reads $site; $build is configured for" \
       "$python3 (make package PYTHON3=/usr/bin/python3 BUILD_DIR=another-tree)"
version=$(cached PYTHON3_VERSION)
suffix=$(cached PYTHON3_EXTENSION_SUFFIX)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/debian"
cp "$deb/control" "$deb/changelog" "$work/debian/"
root=$work/debian/python3-scrivant
DESTDIR=$root cmake --install "$build" --prefix /usr --component deb >/dev/null
for module in _Scrivant _Host; do
  mv "$root$site/$module.so" "$root$site/$module$suffix"
done
mapfile -t binaries < <(cd "$work" && find debian/python3-scrivant -type f \( -name '*.so' -o -path '*/bin/*' \))
(cd "$work" && strip --strip-unneeded --remove-section=.comment --remove-section=.note "${binaries[@]}")

docs=$root/usr/share/doc/python3-scrivant
install -d "$docs/examples" "$root/usr/share/man/man1" "$root/DEBIAN"
install -m 644 "$deb/copyright" "$docs/"
gzip -9n <"$deb/changelog" >"$docs/changelog.gz"
install -m 644 "$repo/examples/demo.py" "$docs/examples/"
for page in scrivant-reg scrivant-doctor; do
  gzip -9n <"$deb/$page.1" >"$root/usr/share/man/man1/$page.1.gz"
done
install -m 644 "$deb/conffiles" "$root/DEBIAN/"
install -m 755 "$deb/prerm" "$deb/postrm" "$root/DEBIAN/"
# Whatever the umask: folders 755, libraries and modules 644, programs 755.
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f ! -path "$root/DEBIAN/*" -exec chmod 644 {} +
chmod 755 "$root/usr/lib/scrivant/bin/"*

# The sums of every file but the conffile, which dpkg checks on its own.
(cd "$root" && find . -type f ! -path './DEBIAN/*' ! -path './etc/*' -printf '%P\0' |
   sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 644 "$root/DEBIAN/md5sums"

echo "python3:Depends=python3 (>= $version~), python3 (<< ${version%.*}.$((${version#*.} + 1)))" \
  >"$work/debian/substvars"
(
  cd "$work"
  # The libraries of the package itself have no version in their names,
  # which dpkg-shlibdeps remarks on: they need none, being private.
  dpkg-shlibdeps -Tdebian/substvars -l"$root/usr/lib/scrivant/lib" "${binaries[@]}" 2>&1 |
    sed "/can't extract name and version from library name 'lib[a-z0-9]*\.so'/d" >&2
  dpkg-gencontrol -ppython3-scrivant -Pdebian/python3-scrivant
)
dpkg-deb --root-owner-group --build "$root" "$output" | sed -n "s/.* in '\(.*\)'\.$/\1/p"
