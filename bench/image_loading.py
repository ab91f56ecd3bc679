"""Time of Scrivant.GetBitmapFromImageFile beside its peers, in one run.

A 4000 x 3000 photograph-like JPEG and its PNG (made here by Debian's python3
with Pillow) are loaded and fitted into 800 x 600, as a flat list of blue,
green, red, alpha ints: by the module (a JPEG through libjpeg-turbo's scaled
decoding and the GDI+ stretch, the PNG through our own reader stretching its
rows as they are decoded, anything else through GDI+ over libgdiplus),
and by each peer in a python3 process of its own (bench/peer_image_loading.py:
Pillow, OpenCV, libvips). The floor is libjpeg-turbo alone decoding the JPEG
at the scale that covers the fitted size (bin/jpeg_scaled_decode), without
the stretch or the list. Then the PNG decoders alone (bin/png_decoders): our
reader, libpng and libspng decoding the PNG to memory with no fit, against
our reader's floor, libdeflate inflating its image data.

The implementations take turns over several passes, so that a machine whose
load changes meanwhile slows them alike; each process's first round warms it
and is not counted. Prints the minimum and median seconds of each, and the
ratios of the medians: ours over the fastest peer (goal at most 1.0 for the
JPEG, 0.8 for the PNG), ours over the JPEG floor.

Run it through bench/run.sh, which sets PYTHONPATH, the registry file and
BENCH_BIN (the build tree's bin/).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PEER_PYTHON = "/usr/bin/python3"  # Debian's, where python3-pil, -opencv live
PASSES = 5
ROUNDS = 3  # counted rounds per implementation and pass
FIT = (800, 600)
FILES = ("photo.jpg", "photo.png")
PEERS = [
    ("pillow", "Pillow: open, draft, resize, list"),
    ("opencv", "OpenCV: imread, resize, list"),
    ("opencv-reduced", "OpenCV: reduced imread, resize, list"),
    ("vips", "libvips: thumbnail, list"),
]
FLOOR = "libjpeg-turbo scaled decode (floor)"
OURS = "_Scrivant GetBitmapFromImageFile"


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


class Ours(object):
    def __init__(self):
        import Host
        import Scrivant
        Host.CoInitialize()
        self.view = Scrivant.Scrivant()  # needs no engine for this

    def rounds(self, path, count):
        samples = []
        for _ in range(count + 1):
            start = time.time()
            items = self.view.GetBitmapFromImageFile(path, FIT[0], FIT[1])
            samples.append(time.time() - start)
            assert items is not None and len(items) == 4 * FIT[0] * FIT[1], path
            del items
        return samples[1:]


def peer_rounds(peer, path, count):
    """None when the peer's library is not installed."""
    output = subprocess.check_output([PEER_PYTHON, os.path.join(HERE, "peer_image_loading.py"),
                                      "time", peer, path, str(FIT[0]), str(FIT[1]),
                                      str(count + 1)])
    if output.strip() == "unavailable":
        return None
    return [float(line) for line in output.split()][1:]


def floor_rounds(path, count):
    output = subprocess.check_output([os.path.join(os.environ["BENCH_BIN"],
                                                   "jpeg_scaled_decode"),
                                      path, str(FIT[0]), str(FIT[1]), str(count + 1)])
    return [float(line) for line in output.split()][1:]


def png_decoder_rounds(path, count):
    """Each PNG decoder's label and seconds, in the order bin/png_decoders
    gives them, the first round (which warms the process) left out."""
    output = subprocess.check_output([os.path.join(os.environ["BENCH_BIN"], "png_decoders"),
                                      path, str(count + 1)])
    rows = []
    for line in output.decode("utf-8").splitlines():
        label, seconds = line.split("\t")
        rows.append((label, [float(value) for value in seconds.split()][1:]))
    return rows


def print_png_decoders(rows):
    print("")
    print("PNG decoded to memory with no fit, the same 4000 x 3000 photo.png, %d rounds (seconds)"
          % len(rows[0][1]))
    print("%-40s %10s %10s %10s" % ("", "min", "median", "/ floor"))
    floor = [median(seconds) for label, seconds in rows if "floor" in label][0]
    for label, seconds in rows:
        print("%-40s %10.3f %10.3f %10.2f" % (label, min(seconds), median(seconds),
                                              median(seconds) / floor))


def main():
    if not os.path.exists(PEER_PYTHON):
        sys.exit("image_loading: %s with python3-pil is needed" % PEER_PYTHON)
    directory = tempfile.mkdtemp(prefix="scrivant-bench-")
    try:
        subprocess.check_call([PEER_PYTHON, os.path.join(HERE, "peer_image_loading.py"),
                               "make", directory])
        ours = Ours()
        samples = {}  # (row, file) -> seconds, or None for a peer not installed
        for _ in range(PASSES):
            for name in FILES:
                path = os.path.join(directory, name)
                samples.setdefault((OURS, name), []).extend(ours.rounds(path, ROUNDS))
                for peer, row in PEERS:
                    got = peer_rounds(peer, path, ROUNDS)
                    if got is None:
                        samples[(row, name)] = None
                    elif samples.get((row, name), []) is not None:
                        samples.setdefault((row, name), []).extend(got)
                if name.endswith(".jpg"):
                    samples.setdefault((FLOOR, name), []).extend(floor_rounds(path, ROUNDS))

        print("GetBitmapFromImageFile, 4000 x 3000 fitted into %d x %d, %d rounds each (seconds)"
              % (FIT[0], FIT[1], PASSES * ROUNDS))
        print("%-40s %21s %21s" % ("", "photo.jpg", "photo.png"))
        print("%-40s %10s %10s %10s %10s" % ("", "min", "median", "min", "median"))
        rows = [OURS] + [row for _, row in PEERS] + [FLOOR]
        for row in rows:
            cells = []
            for name in FILES:
                values = samples.get((row, name))
                if values is None:
                    text = "not installed" if (row, name) in samples else "-"
                    cells.append("%21s" % text)
                else:
                    cells.append("%10.3f %10.3f" % (min(values), median(values)))
            print("%-40s %s" % (row, " ".join(cells)))
        goals = {"photo.jpg": 1.0, "photo.png": 0.8}
        for name in FILES:
            ours_median = median(samples[(OURS, name)])
            peers = [(median(samples[(row, name)]), row) for _, row in PEERS
                     if samples.get((row, name))]
            if peers:
                fastest, row = min(peers)
                print("%s: ours / fastest peer (%s) = %.2f (goal <= %.1f)"
                      % (name, row.split(":")[0] + (", reduced" if "reduced" in row else ""),
                         ours_median / fastest, goals[name]))
            if samples.get((FLOOR, name)):
                print("%s: ours / floor = %.2f (goal <= 1.5)"
                      % (name, ours_median / median(samples[(FLOOR, name)])))
        print_png_decoders(png_decoder_rounds(os.path.join(directory, "photo.png"),
                                              PASSES * ROUNDS))
    finally:
        shutil.rmtree(directory)


if __name__ == "__main__":
    main()
