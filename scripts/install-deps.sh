#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when
# any of them is missing. Python 2.7 is not among them: Debian 12 no longer
# packages it (see README.md). With --fuzz, also the compiler of the fuzz
# targets (`make fuzz`), which nothing else needs; with --bench, also the
# image-loading benchmark's heavier peers and the X test library that the
# viewer benchmark presses the mouse button with (`make bench`).
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build  # ninja: one line a build step
  googletest libgtest-dev libgmock-dev
  liblttng-ust-dev lttng-tools babeltrace2  # the event-trace library and its tests
  swig                                      # the Python 3 peer test, the call-cost benchmark
  libcairo2-dev fonts-dejavu-core           # the draw engine and its cursor labels
  xvfb xauth                                # the viewer's test; xvfb-run for the viewer
  tk-dev                                    # Tkinter in a Python 2.7 built here (the viewer)
  libgdiplus                                # image loading (GDI+)
  libjpeg62-turbo-dev                       # image loading: JPEGs shrunk on load
  libdeflate-dev                            # image loading: PNGs of our own reader
  python3-pil                               # image files for the tests, the image benchmark
  python3-dev                               # the Python 3 modules (build/python3/)
  dpkg-dev                                  # make package: dpkg-shlibdeps, dpkg-gencontrol
  python3-tk                                # Tkinter of Python 3 (the viewer)
)
if [[ "${1:-}" == --fuzz ]]; then
  packages+=(clang libclang-rt-14-dev)      # clang++ -fsanitize=fuzzer (libFuzzer)
fi
if [[ "${1:-}" == --bench ]]; then
  packages+=(python3-opencv libvips-tools)  # the image-loading benchmark's peers
  packages+=(libspng-dev libpng-dev)        # the PNG decoders beside our own
  packages+=(libxtst6)                      # the viewer benchmark presses the button
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
