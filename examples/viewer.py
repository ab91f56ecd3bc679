"""A small image viewer on _Scrivant and its draw engine (Tkinter, Python 2.7).

Usage: viewer.py [--build BUILD_DIR] [IMAGE]

Opens IMAGE (a PNG or GIF; by default the demo's photograph,
BUILD_DIR/demo/photo.png) and shows the view that the draw engine composes:
the photograph with the engine's overlay layer. Moving the mouse moves the
brush cursor; holding the left button draws a free-hand selection line,
which becomes a selection mask with marching ants when the button is let go.
Beside the view are the image's histogram and a tone curve.

BUILD_DIR (default: build/ beside this folder) gives the modules
(BUILD_DIR/python) and, unless SCRIVANT_REGISTRY_FILE is set, the registry
file that registers the engine (BUILD_DIR/registry.reg).
"""
import os
import shutil
import sys
import tempfile
import Queue

HERE = os.path.dirname(os.path.abspath(__file__))
MAX_SIZE = (1024, 768)
CURSOR_RADIUS = 24
ANT_STEP_MS = 120
NOTICE_POLL_MS = 30


def use_build(build):
    """Makes the modules and the engine of a build tree importable."""
    sys.path.insert(0, os.path.join(build, "python"))
    os.environ.setdefault("SCRIVANT_REGISTRY_FILE", os.path.join(build, "registry.reg"))


def polygon_mask(points, width, height):
    """One byte a pixel: 255 inside the closed polygon (even-odd rule)."""
    rows = []
    count = len(points)
    for y in range(height):
        centre = y + 0.5
        crossings = []
        for i in range(count):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % count]
            if (y0 <= centre) != (y1 <= centre):
                crossings.append(x0 + (centre - y0) * (x1 - x0) / float(y1 - y0))
        crossings.sort()
        row = bytearray(width)
        for left, right in zip(crossings[0::2], crossings[1::2]):
            start, stop = max(0, int(left + 0.5)), min(width, int(right + 0.5))
            if stop > start:
                row[start:stop] = "\xff" * (stop - start)
        rows.append(str(row))
    return "".join(rows)


class Viewer(object):
    """The window: the composed view on the left, the graph on the right."""

    def __init__(self, root, image_path):
        import Tkinter
        import Host
        import Scrivant
        self.Host, self.Scrivant = Host, Scrivant
        self.root = root
        self.folder = tempfile.mkdtemp(prefix="scrivant-viewer-")
        self.notices = Queue.Queue()
        self.stroke = []
        self.mask = None
        self.points = []
        self.sequence = None
        Host.CoInitialize()
        self.view = Scrivant.Scrivant()

        # The image as the engine's photo, fitted as GetBitmapFromImageFile fits it.
        size = Tkinter.PhotoImage(file=image_path)
        self.width = min(size.width(), MAX_SIZE[0])
        self.height = min(size.height(), MAX_SIZE[1])
        pixels = self.view.GetBitmapFromImageFile(unicode(os.path.abspath(image_path)),
                                                  self.width, self.height)
        if pixels is None:
            raise IOError("the draw engine's module could not load %s" % image_path)
        self.check(self.view.InitBuffer(str(bytearray(pixels)), self.width, self.height))
        self.check(self.view.AllocateBuffer())
        self.view.SetIrregularLineStyle(True, (0, 230, 255, 255), True)
        self.view.SetUpdateMaskCB(self.on_notice)
        self.draw_graph(pixels)

        root.title("Scrivant viewer - %s" % os.path.basename(image_path))
        self.canvas = Tkinter.Canvas(root, width=self.width, height=self.height,
                                     highlightthickness=0, cursor="none")
        self.canvas.grid(row=0, column=0, rowspan=2)
        self.graph = Tkinter.Label(root)
        self.graph.grid(row=0, column=1, sticky="n", padx=6, pady=6)
        self.status = Tkinter.Label(root, anchor="w", justify="left",
                                    text="Move the mouse; hold the left button to draw a selection.")
        self.status.grid(row=1, column=1, sticky="nw", padx=6)
        self.view_image = None
        self.graph_image = None
        self.canvas_item = self.canvas.create_image(0, 0, anchor="nw")
        self.canvas.bind("<Motion>", self.on_motion)
        self.canvas.bind("<ButtonPress-1>", self.on_press)
        self.canvas.bind("<B1-Motion>", self.on_drag)
        self.canvas.bind("<ButtonRelease-1>", self.on_release)
        self.canvas.bind("<Leave>", lambda event: self.hide_cursor())
        root.protocol("WM_DELETE_WINDOW", self.close)
        self.refresh_graph()
        self.refresh()
        root.after(NOTICE_POLL_MS, self.poll_notices)
        root.after(ANT_STEP_MS, self.step_ants)

    @staticmethod
    def check(result):
        if result != 0:
            raise RuntimeError("the draw engine answered 0x%08x" % (result & 0xFFFFFFFF))

    # ---- what the engine draws ----

    def draw_graph(self, pixels):
        histogram = self.Scrivant.CHistogramDist()
        self.Host.FillHistogram(histogram.m_pHisdist, pixels)
        self.view.SetHistogramColor((200, 200, 200, 255), (36, 30, 28, 255))
        self.view.SetHistigramColorComponent(0)
        self.view.DrawHistogramGraphByStructure(histogram)
        self.view.DrawTmpGraph()
        self.view.SetToneCurveColor((0, 200, 255, 255))
        self.view.DrawToneCurve([int(255 * (i / 255.0) ** 0.8) for i in range(256)], 255, 256)

    def saved(self, what):
        import Tkinter
        path = os.path.join(self.folder, what + ".png")
        self.check(self.view.SaveGraphToImage(unicode(path), unicode(what)))
        return Tkinter.PhotoImage(file=path)

    def refresh(self):
        """Shows the view as the engine composes it now."""
        self.view_image = self.saved("view")
        self.canvas.itemconfigure(self.canvas_item, image=self.view_image)

    def refresh_graph(self):
        self.graph_image = self.saved("graph")
        self.graph.configure(image=self.graph_image)

    def hide_cursor(self):
        self.view.HideAllPoints()
        self.refresh()

    # ---- the mouse ----

    def inside(self, event):
        return max(0, min(self.width - 1, event.x)), max(0, min(self.height - 1, event.y))

    def move_cursor(self, x, y):
        self.view.DrawBrushCursor(x, y, CURSOR_RADIUS, CURSOR_RADIUS // 2, 2, -1, 0, 1,
                                  u"Brush %d" % (2 * CURSOR_RADIUS))

    def on_motion(self, event):
        self.move_cursor(*self.inside(event))
        self.refresh()

    def on_press(self, event):
        x, y = self.inside(event)
        self.stroke = [(x, y)]
        self.view.UpdateIrregularLine([(x, y, 3)], False, 1.0)  # an anchor that starts a stroke
        self.move_cursor(x, y)
        self.refresh()

    def on_drag(self, event):
        x, y = self.inside(event)
        if (x, y) != self.stroke[-1]:
            self.stroke.append((x, y))
        line = [(px, py, 0) for px, py in self.stroke]
        line[0] = (line[0][0], line[0][1], 3)
        self.view.UpdateIrregularLine(line, False, 1.0)
        self.move_cursor(x, y)
        self.refresh()

    def on_release(self, event):
        stroke, self.stroke = self.stroke, []
        # The free-hand line gives way to the selection it encloses: one
        # point draws no line.
        self.view.UpdateIrregularLine([stroke[0] + (0,)], False, 1.0)
        if len(stroke) < 3:
            self.refresh()
            return
        self.mask = self.Host.ImageBuffer(self.width, self.height, 1,
                                          polygon_mask(stroke, self.width, self.height))
        whole = (0, 0, self.width, self.height)
        self.points = self.view.UpdateSelectionMask(self.mask, 1.0, whole, whole + (0.5,), 0, 0,
                                                    self.width, self.height) or []
        self.status.configure(text="Selection: %d boundary points\nwaiting for the notice"
                                   % len(self.points))
        self.refresh()

    # ---- the engine's notices and the marching ants ----

    def on_notice(self, event, value):
        # On the engine's thread: Tk is left to the window's own thread.
        self.notices.put((event, value))

    def poll_notices(self):
        arrived = None
        while True:
            try:
                arrived = self.notices.get_nowait()
            except Queue.Empty:
                break
        if arrived is not None:
            self.sequence = arrived[1]
            self.status.configure(text="Selection: %d boundary points\n%s %s"
                                       % (len(self.points), arrived[0], arrived[1]))
            self.refresh()
        self.root.after(NOTICE_POLL_MS, self.poll_notices)

    def step_ants(self):
        if self.points:
            self.view.AddIrregularLineBGImgShift()
            self.refresh()
        self.root.after(ANT_STEP_MS, self.step_ants)

    def close(self):
        self.view.SetUpdateMaskCB(None)
        self.view.Uninitialize()
        self.Host.CoUninitialize()
        shutil.rmtree(self.folder, ignore_errors=True)
        self.root.destroy()


def main(argv):
    import argparse
    parser = argparse.ArgumentParser(description="A small image viewer on the draw engine.")
    parser.add_argument("--build", default=os.path.join(HERE, os.pardir, "build"))
    parser.add_argument("image", nargs="?")
    options = parser.parse_args(argv)
    build = os.path.abspath(options.build)
    use_build(build)
    image = options.image or os.path.join(build, "demo", "photo.png")
    if not os.path.exists(image):
        parser.error("no image: %s does not exist (make demo paints one)" % image)
    import Tkinter
    root = Tkinter.Tk()
    Viewer(root, image)
    root.mainloop()


if __name__ == "__main__":
    main(sys.argv[1:])
