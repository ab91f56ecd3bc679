"""Time of Scrivant.GetBitmapFromImageFile beside Pillow, in one run.

A 4000 x 3000 photograph-like JPEG and its PNG (made here by Debian's python3
with Pillow) are loaded and fitted into 800 x 600, as a pixel list of blue,
green, red, alpha ints: by the module (GDI+ over libgdiplus), and by Pillow
(open, draft, resize, a flat list of the same items) in a python3 process of
its own. Prints the minimum and median seconds of each and their ratio.

Run it through bench/run.sh, which sets PYTHONPATH and the registry file.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PIL_PYTHON = "/usr/bin/python3"  # Debian's, where python3-pil lives
ROUNDS = 7
FIT = (800, 600)


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def time_module(path):
    import Host
    import Scrivant
    Host.CoInitialize()
    view = Scrivant.Scrivant()  # needs no engine for this
    samples = []
    for _ in range(ROUNDS):
        start = time.time()
        items = view.GetBitmapFromImageFile(path, FIT[0], FIT[1])
        samples.append(time.time() - start)
        assert items is not None and len(items) == 4 * FIT[0] * FIT[1], path
        del items
    return samples


def time_pillow(path):
    output = subprocess.check_output([PIL_PYTHON, os.path.join(HERE, "pillow_image_loading.py"),
                                      "time", path, str(FIT[0]), str(FIT[1]), str(ROUNDS)])
    return [float(line) for line in output.split()]


def main():
    if not os.path.exists(PIL_PYTHON):
        sys.exit("image_loading: %s with python3-pil is needed" % PIL_PYTHON)
    directory = tempfile.mkdtemp(prefix="scrivant-bench-")
    try:
        subprocess.check_call([PIL_PYTHON, os.path.join(HERE, "pillow_image_loading.py"),
                               "make", directory])
        print("GetBitmapFromImageFile, 4000 x 3000 fitted into %d x %d, %d rounds (seconds)"
              % (FIT[0], FIT[1], ROUNDS))
        print("%-10s %10s %10s %10s %10s %8s" % ("file", "ours min", "ours med", "Pillow min",
                                                  "Pillow med", "ratio"))
        for name in ("photo.jpg", "photo.png"):
            path = os.path.join(directory, name)
            ours, pillow = time_module(path), time_pillow(path)
            print("%-10s %10.3f %10.3f %10.3f %10.3f %8.2f" % (
                name, min(ours), median(ours), min(pillow), median(pillow),
                median(ours) / median(pillow)))
        print("ratio: our median over Pillow's (Pillow's draft decodes JPEG at a reduced scale)")
    finally:
        shutil.rmtree(directory)


if __name__ == "__main__":
    main()
