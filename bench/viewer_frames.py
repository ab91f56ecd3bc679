"""The viewer of examples/ as a user meets it: its real window in a virtual X
server (Xvfb) of its own, driven through the X server by a second client,
with a 1920 x 1080 photograph shown at full size.

- Cursor moves: the pointer is warped, and the time until the brush ring's
  pixels are on screen (read back from the X server) is taken, one move at a
  time; p50 and p95 over the moves.
- Marching ants: a free-hand star drawn with the button held (XTest), its
  selection left marching while nothing else happens; the viewer's and the
  X server's processor time over a stretch, as a share of one core.
- The star's every point reaching the line: each spike tip must lie on the
  selection's boundary on screen.

Run by bench/run.sh: viewer_frames.py BUILD_DIR (the modules on PYTHONPATH,
SCRIVANT_REGISTRY_FILE naming the registry file).
"""
import ctypes
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
VIEWER = os.path.join(HERE, os.pardir, "examples", "viewer.py")
SCREEN = (2560, 1440)
PHOTO = (1920, 1080)
RING = 24             # the viewer's brush radius: its ring's rightmost pixel
MOVES = 300
IDLE_SECONDS = 10
GOALS = {"p95": 16.0, "idle": 5.0}


def photo_color(x, y):
    """The photograph: a gradient with no grey anywhere (blue stays 160, red
    and green below it), so the viewer's black, white and grey marks stand out."""
    return 40 + x * 100 // PHOTO[0], 90 + y * 60 // PHOTO[1], 160


def write_photo(path):
    import Host
    import Scrivant
    Host.CoInitialize()
    maker = Scrivant.Scrivant()
    rows = []
    for y in range(PHOTO[1]):
        row = bytearray(4 * PHOTO[0])
        for x in range(0, PHOTO[0], 16):  # the gradient's red steps every 19 px: 16 px runs do
            red, green, blue = photo_color(x, y)
            row[4 * x:4 * x + 64] = bytearray([blue, green, red, 255]) * 16
        rows.append(bytes(row))
    assert maker.InitBuffer(b"".join(rows), PHOTO[0], PHOTO[1]) == 0
    assert maker.SaveGraphToImage(unicode(path), u"view") == 0
    del maker
    Host.CoUninitialize()


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Screen(object):
    """A client of the X server: moves the pointer, presses the button, reads pixels."""

    def __init__(self, display):
        x11 = self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong] + \
            [ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + [ctypes.c_int] * 2
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                    ctypes.c_ulong]
        self.display = x11.XOpenDisplay(display.encode("ascii"))
        if not self.display:
            raise RuntimeError("cannot connect to the X server at " + display)
        self.root = x11.XDefaultRootWindow(self.display)

    def move(self, x, y):
        self.x11.XWarpPointer(self.display, 0, self.root, 0, 0, 0, 0, x, y)
        self.x11.XSync(self.display, 0)

    def button(self, pressed):
        self.xtest.XTestFakeButtonEvent(self.display, 1, 1 if pressed else 0, 0)
        self.x11.XSync(self.display, 0)

    def pixels(self, x, y, width, height):
        """The rows of (red, green, blue) of a rectangle of the screen."""
        image = self.x11.XGetImage(self.display, self.root, x, y, width, height,
                                   0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        try:
            record = image.contents
            data, stride = record.data, record.bytes_per_line
            return [[(data[stride * row + 4 * column + 2], data[stride * row + 4 * column + 1],
                      data[stride * row + 4 * column]) for column in range(width)]
                    for row in range(height)]
        finally:
            self.x11.XFree(image.contents.data)
            self.x11.XFree(image)

    def pixel(self, x, y):
        return self.pixels(x, y, 1, 1)[0][0]

    def wait_for(self, test, seconds):
        """Polls until test() holds; the time it took, or None."""
        start = time.time()
        while time.time() - start < seconds:
            if test():
                return time.time() - start
            time.sleep(0.0002)
        return None

    def close(self):
        self.x11.XCloseDisplay(self.display)


def start_xvfb():
    """An X server of our own on a free display: (process, display name)."""
    reading, writing = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(writing), "-nolisten", "tcp",
                               "-screen", "0", "%dx%dx24" % SCREEN],
                              close_fds=False, stderr=open(os.devnull, "w"))
    os.close(writing)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(reading, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(reading)
    return server, ":" + number.strip().decode("ascii")


def processor_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / float(os.sysconf("SC_CLK_TCK"))


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def cursor_latencies(screen):
    """Milliseconds from each pointer warp until its ring shows."""
    latencies = []
    for i in range(MOVES):
        # A path over the whole photograph, each move far from the last.
        x = 120 + (i * 397) % (PHOTO[0] - 240)
        y = 120 + (i * 211) % (PHOTO[1] - 240)
        screen.move(x, y)
        taken = screen.wait_for(lambda: screen.pixel(x + RING, y) == (255, 255, 255), 5)
        if taken is None:
            raise RuntimeError("the cursor ring never showed at (%d, %d)" % (x, y))
        latencies.append(taken * 1000)
        time.sleep(0.03)
    return latencies


def star(spikes):
    centre, inner, outer = (PHOTO[0] // 2, PHOTO[1] // 2), 250, 400
    points = []
    for i in range(2 * spikes):
        radius = outer if i % 2 else inner
        angle = math.pi * i / spikes
        points.append((centre[0] + int(round(radius * math.cos(angle))),
                       centre[1] + int(round(radius * math.sin(angle)))))
    return points


def draw_star(screen, points):
    """The star drawn as a fast hand does: no waiting between the motions."""
    screen.move(*points[0])
    time.sleep(0.1)
    screen.button(True)
    for point in points[1:] + points[:1]:
        screen.move(*point)
    screen.button(False)


def marked(pixel):
    """Black, white or grey: the viewer's marks, never the photograph."""
    return pixel[0] == pixel[1] == pixel[2]


def tips_on_boundary(screen, points):
    tips = points[1::2]
    found = 0
    for x, y in tips:
        area = screen.pixels(x - 3, y - 3, 7, 7)
        found += any(marked(p) for row in area for p in row)
    return found, len(tips)


def main(build):
    folder = tempfile.mkdtemp(prefix="viewer-bench-")
    server = viewer = screen = None
    try:
        photo = os.path.join(folder, "photo.png")
        write_photo(photo)
        server, display = start_xvfb()
        environment = dict(os.environ, DISPLAY=display)
        environment.pop("TMPDIR", None)
        viewer = subprocess.Popen([sys.executable, VIEWER, "--build", build, photo],
                                  env=environment)
        screen = Screen(display)
        if screen.wait_for(lambda: screen.pixel(PHOTO[0] - 5, PHOTO[1] - 5) ==
                           photo_color(PHOTO[0] - 5, PHOTO[1] - 5), 60) is None:
            raise RuntimeError("the viewer's window did not show the photograph")
        screen.move(PHOTO[0] // 2, PHOTO[1] // 2)
        time.sleep(0.5)

        latencies = cursor_latencies(screen)
        points = star(20)
        draw_star(screen, points)
        screen.move(PHOTO[0] - 60, 60)  # the cursor away from the selection
        if screen.wait_for(lambda: tips_on_boundary(screen, points)[0] > 0, 30) is None:
            raise RuntimeError("the selection's boundary never showed")
        time.sleep(1)
        found, tips = tips_on_boundary(screen, points)
        before = processor_seconds(viewer.pid), processor_seconds(server.pid), time.time()
        time.sleep(IDLE_SECONDS)
        after = processor_seconds(viewer.pid), processor_seconds(server.pid), time.time()
        elapsed = after[2] - before[2]
        idle_viewer = 100 * (after[0] - before[0]) / elapsed
        idle_server = 100 * (after[1] - before[1]) / elapsed
    finally:
        if screen is not None:
            screen.close()
        for process in (viewer, server):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait()
        shutil.rmtree(folder, ignore_errors=True)

    print("The viewer under Xvfb: a %d x %d photograph at full size, driven through the X server"
          % PHOTO)
    print("%-52s %8s %8s %8s" % ("", "p50", "p95", "goal"))
    print("%-52s %6.1fms %6.1fms %8s" % ("cursor move until on screen (%d moves)" % MOVES,
                                          percentile(latencies, 0.5),
                                          percentile(latencies, 0.95),
                                          "p95 %dms" % GOALS["p95"]))
    print("%-52s %8s %8s %8s" % ("marching ants, idle: share of one core", "viewer", "X server",
                                 ""))
    print("%-52s %7.1f%% %7.1f%% %8s" % ("", idle_viewer, idle_server,
                                         "%d%%" % GOALS["idle"]))
    print("%-52s %8s %17s" % ("free-hand star: spike tips on the selection's boundary",
                              "%d of %d" % (found, tips), "all"))


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
