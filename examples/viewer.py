"""A small image viewer on _Scrivant and its draw engine (Tkinter, Python 2.7 or 3).

Usage: viewer.py [--build BUILD_DIR] [IMAGE]

Opens IMAGE (PNG, JPEG, GIF, BMP or TIFF, read by the module's own
GetBitmapFromImageFile; by default the demo's photograph,
BUILD_DIR/demo/photo.png), scaled down to fit the screen with its aspect
kept, and shows the view that the draw engine composes: the photograph with
the engine's overlay layer. Moving the mouse moves the brush cursor; holding
the left button draws a free-hand selection line, which becomes a selection
mask with marching ants when the button is let go. Beside the view are the
image's histogram and a tone curve.

Keys: Esc clears the selection, Ctrl+O opens another image, q or Ctrl+Q quits.

BUILD_DIR (default: build/ beside this folder) gives the modules of the
running interpreter (BUILD_DIR/python for 2.7, BUILD_DIR/python3 for 3) and,
unless SCRIVANT_REGISTRY_FILE is set, the registry file that registers the
engine (BUILD_DIR/registry.reg).

Every failure to start is one line on standard error and exit status 2.
"""
import errno
import importlib
import os
import shutil
import signal
import stat
import struct
import sys
import tempfile
import time

try:
    import queue
except ImportError:  # Python 2.7
    import Queue as queue

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = "viewer.py"
CURSOR_RADIUS = 24
CURSOR_LABEL = "Brush %d" % (2 * CURSOR_RADIUS)
CURSOR_REACH = CURSOR_RADIUS + 4   # the ring's pixels, its line width and smoothing included
LINE_REACH = 4                     # how far the free-hand line and the ants reach from a point
FRAME_MS = 16                      # at most one frame shown per display refresh
ANT_STEP_MS = 150                  # the ants' fastest march
ANT_SHARE = 0.03                   # of one core, at most, for the ants' frames
NOTICE_POLL_MS = 50
GRAPH_SIZE = 256                   # the engine's graph canvas
PANEL_WIDTH = GRAPH_SIZE + 12      # the column beside the view
SCREEN_MARGIN = (24, 96)           # window frame, title bar and desktop panels
STATUS_LINES = 6
IMAGE_TYPES = [("Images", "*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff"), ("All files", "*")]
text = type(u"")  # what the module takes for a wide text (a path): unicode on 2.7, str on 3
# Tkinter and its file dialog, under this interpreter's names.
TK_MODULES = (("Tkinter", "tkFileDialog") if sys.version_info[0] == 2
              else ("tkinter", "tkinter.filedialog"))


class StartError(Exception):
    """A reason why the viewer cannot go on, in one line for the user."""


# ---- what is checked before a window opens ----

def check_interpreter():
    if sys.version_info[:2] != (2, 7) and sys.version_info[:2] < (3, 8):
        raise StartError("this viewer runs on Python 2.7 or 3.8 and later, not %d.%d"
                         % sys.version_info[:2])


def import_tk():
    """Tkinter and its file dialog module; raises StartError without them."""
    try:
        return [importlib.import_module(name) for name in TK_MODULES]
    except ImportError as error:
        raise StartError("this Python has no Tkinter (%s); install python3-tk for Debian's "
                         "Python 3, or tk-dev before building a Python 2.7" % error)


# Of each interpreter: its label, the folder of its modules in a build tree,
# and the build tree's cache entries naming the interpreter and its version.
INTERPRETERS = {
    2: ("Python 2.7", "python", "PYTHON27_EXECUTABLE", None),
    3: ("Python 3", "python3", "PYTHON3_EXECUTABLE", "PYTHON3_VERSION"),
}
RUNNING = INTERPRETERS[sys.version_info[0]]
OTHER = INTERPRETERS[2 if sys.version_info[0] == 3 else 3]


def build_cache(build):
    """The internal entries of a build tree's CMakeCache.txt, as a dict (empty
    without one)."""
    entries = {}
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as cache:
            for line in cache:
                name, internal, value = line.rstrip("\n").partition(":INTERNAL=")
                if internal:
                    entries[name] = value
    except (IOError, OSError):
        pass
    return entries


def has_modules(build, interpreter):
    return os.path.isfile(os.path.join(build, interpreter[1], "_Scrivant.so"))


def check_modules_fit(build):
    """Refuses a build tree whose modules are those of another interpreter, or
    of another version of this one, naming the interpreter to run with."""
    cache = build_cache(build)
    running = "%d.%d" % sys.version_info[:2]
    label, folder, executable, version = RUNNING
    built_for = cache.get(version) if version else None
    if built_for and built_for != running:
        raise StartError("the modules in %s are built for Python %s, not %s; run the viewer "
                         "with %s" % (os.path.join(build, folder), built_for, running,
                                      cache.get(executable) or "Python " + built_for))
    if not has_modules(build, RUNNING) and has_modules(build, OTHER):
        raise StartError("%s has no modules for %s, only for %s; run the viewer with %s, or "
                         "build the tree with %s" % (build, label, OTHER[0],
                                                     cache.get(OTHER[2]) or OTHER[0], label))


def use_build(build):
    """Makes the modules of the running interpreter and the engine of a build
    tree importable."""
    check_modules_fit(build)
    modules = os.path.join(build, RUNNING[1])
    if not os.path.isfile(os.path.join(modules, "_Scrivant.so")):
        raise StartError("no built modules in %s (no %s); run make demo first, or name a "
                         "build tree with --build" % (build, os.path.join(modules, "_Scrivant.so")))
    registry = os.environ.setdefault("SCRIVANT_REGISTRY_FILE",
                                     os.path.join(build, "registry.reg"))
    if not os.path.isfile(registry):
        raise StartError("no registry file at %s to register the draw engine; run make demo, "
                         "or set SCRIVANT_REGISTRY_FILE" % registry)
    sys.path.insert(0, modules)
    try:
        import Host  # noqa: F401
        import Scrivant  # noqa: F401
    except ImportError as error:
        raise StartError("the modules in %s do not load (%s); rebuild them with make build"
                         % (modules, error))


def check_image_file(path):
    """Refuses what cannot be an image file, saying why."""
    if not os.path.exists(path):
        raise StartError("%s does not exist" % path)
    if os.path.isdir(path):
        raise StartError("%s is a folder; name an image file in it" % path)
    if not stat.S_ISREG(os.stat(path).st_mode):
        raise StartError("%s is not a regular file: not an image" % path)
    try:
        with open(path, "rb") as image:
            head = image.read(1)
    except (IOError, OSError) as error:
        raise StartError("cannot read %s: %s" % (path, error.strerror or error))
    if not head:
        raise StartError("%s is empty: not an image" % path)


# ---- the size of an image, and the fit that keeps its aspect ----

def _jpeg_size(image):
    image.seek(2)
    while True:
        marker = image.read(2)
        if len(marker) < 2 or marker[0:1] != b"\xff":
            return None
        kind = ord(marker[1:2])
        if kind == 0xFF:            # fill byte
            image.seek(-1, 1)
            continue
        if kind == 0x01 or 0xD0 <= kind <= 0xD7:
            continue                # markers without a length
        length = image.read(2)
        if len(length) < 2:
            return None
        if 0xC0 <= kind <= 0xCF and kind not in (0xC4, 0xC8, 0xCC):
            frame = image.read(5)
            if len(frame) < 5:
                return None
            height, width = struct.unpack(">HH", frame[1:5])
            return width, height
        image.seek(struct.unpack(">H", length)[0] - 2, 1)


def _tiff_size(image, order):
    image.seek(4)
    offset = struct.unpack(order + "I", image.read(4))[0]
    image.seek(offset)
    count = struct.unpack(order + "H", image.read(2))[0]
    found = {}
    for _ in range(count):
        entry = image.read(12)
        if len(entry) < 12:
            break
        tag, kind = struct.unpack(order + "HH", entry[:4])
        if tag in (256, 257):
            found[tag] = struct.unpack(order + ("H" if kind == 3 else "I"),
                                       entry[8:10] if kind == 3 else entry[8:12])[0]
    return (found[256], found[257]) if len(found) == 2 else None


def header_size(path):
    """(width, height) from the header of a PNG, GIF, BMP, JPEG or TIFF file;
    None for any other file, or a header that does not read."""
    try:
        with open(path, "rb") as image:
            head = image.read(32)
            if head.startswith(b"\x89PNG\r\n\x1a\n") and head[12:16] == b"IHDR":
                return struct.unpack(">II", head[16:24])
            if head[:6] in (b"GIF87a", b"GIF89a"):
                return struct.unpack("<HH", head[6:10])
            if head[:2] == b"BM" and len(head) >= 26:
                if struct.unpack("<I", head[14:18])[0] == 12:
                    return struct.unpack("<HH", head[18:22])
                width, height = struct.unpack("<ii", head[18:26])
                return width, abs(height)
            if head[:2] == b"\xff\xd8":
                return _jpeg_size(image)
            if head[:4] in (b"II*\0", b"MM\0*"):
                return _tiff_size(image, "<" if head[:2] == b"II" else ">")
    except (IOError, OSError, struct.error):
        pass
    return None


def probed_size(view, path):
    """(width, height) as the module decodes the file: two decodes, each kept
    to one pixel across the other side; None when it does not decode."""
    wide = view.GetBitmapFromImageFile(path, 1 << 30, 1)
    tall = view.GetBitmapFromImageFile(path, 1, 1 << 30)
    if wide is None or tall is None:
        return None
    return len(wide) // 4, len(tall) // 4


def fit(size, box):
    """The largest size within box with the aspect of size; size itself if it fits."""
    (width, height), (most_width, most_height) = size, box
    scale = min(1.0, most_width / float(width), most_height / float(height))
    return (max(1, min(most_width, int(round(width * scale)))),
            max(1, min(most_height, int(round(height * scale)))))


DECODER_PREFIXES = ("libpng ", "libtiff", "Corrupt JPEG", "Premature end of JPEG",
                    "Not a JPEG", "TIFF", "gif ")


class DecoderMessages(object):
    """Holds back what the image decoders under the module write to standard
    error during a load, so that a failure is told in one line that quotes
    them. Any other line (the module's own diagnostics) is passed on."""

    def __enter__(self):
        sys.stderr.flush()
        self.saved = os.dup(2)
        self.capture = tempfile.TemporaryFile()
        os.dup2(self.capture.fileno(), 2)
        self.decoder = []
        return self

    def __exit__(self, *exception):
        os.dup2(self.saved, 2)
        os.close(self.saved)
        self.capture.seek(0)
        for line in self.capture.read().decode("utf-8", "replace").splitlines(True):
            if line.startswith(DECODER_PREFIXES):
                self.decoder.append(line.strip())
            else:
                sys.stderr.write(line)
        self.capture.close()

    def said(self):
        return " (%s)" % "; ".join(self.decoder) if self.decoder else ""


def decode_fitted(view, path, size, box):
    """(width, height, pixel list) of the image of that size fitted into box,
    or None when the module gives no pixels of the fitted size."""
    if size is None or min(size) < 1:
        return None
    width, height = fit(size, box)
    pixels = view.GetBitmapFromImageFile(path, width, height)
    if pixels is None or len(pixels) != 4 * width * height:
        return None
    return width, height, pixels


def load_pixels(view, path, box):
    """The image of path fitted into box: (width, height, pixel list)."""
    whole_path = text(os.path.abspath(path))
    with DecoderMessages() as messages:
        header = header_size(path)
        loaded = decode_fitted(view, whole_path, header, box)
        if loaded is None:
            # Not a header read here, or the decoder sees another size.
            loaded = decode_fitted(view, whole_path, probed_size(view, whole_path), box)
    if loaded is not None:
        return loaded
    if header is None:
        raise StartError("%s is not an image that the module reads (PNG, JPEG, GIF, BMP or "
                         "TIFF)%s" % (path, messages.said()))
    raise StartError("%s does not decode%s: it is damaged or cut short" % (path, messages.said()))


# ---- the selection ----

def polygon_mask(points, width, height):
    """One byte a pixel: 255 inside the closed polygon (even-odd rule, pixel
    centres), as a str of width x height bytes."""
    crossings = [[] for _ in range(height)]
    count = len(points)
    for i in range(count):
        (x0, y0), (x1, y1) = points[i], points[(i + 1) % count]
        if y0 == y1:
            continue
        slope = (x1 - x0) / float(y1 - y0)
        # The rows whose centre the edge crosses, its lower end included once.
        first = max(0, int(min(y0, y1) + 0.5))
        last = min(height, int(max(y0, y1) + 0.5))
        for y in range(first, last):
            crossings[y].append(x0 + (y + 0.5 - y0) * slope)
    mask = bytearray(width * height)
    for y, row in enumerate(crossings):
        row.sort()
        for left, right in zip(row[0::2], row[1::2]):
            start, stop = max(0, int(left + 0.5)), min(width, int(right + 0.5))
            if stop > start:
                mask[y * width + start:y * width + stop] = b"\xff" * (stop - start)
    return bytes(mask)


def bounds(points, reach):
    """The rectangle (left, top, right, bottom; right and bottom excluded) of
    the points, reach pixels wider on every side."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs) - reach, min(ys) - reach, max(xs) + reach + 1, max(ys) + reach + 1


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def add_rectangle(rectangles, new):
    """The list of rectangles with new added: rectangles that overlap are
    merged, so no pixel is read twice; apart ones stay apart (the old and the
    new place of the cursor), so no pixel between them is read at all."""
    kept = []
    for rectangle in rectangles:
        if overlap(rectangle, new):
            new = (min(rectangle[0], new[0]), min(rectangle[1], new[1]),
                   max(rectangle[2], new[2]), max(rectangle[3], new[3]))
        else:
            kept.append(rectangle)
    if len(kept) < len(rectangles):
        return add_rectangle(kept, new)  # the grown one may reach others now
    return kept + [new]


def disable_motion_collapse(root):
    """Tk merges the pointer motions that queue up between two turns of its
    event loop into the last one; a free-hand line needs every one of them."""
    import ctypes
    import _tkinter
    try:
        # The Tk that Tkinter runs on is the one _tkinter is linked with; a
        # library of the same name found elsewhere would be a second Tk,
        # without windows.
        tk = ctypes.CDLL(_tkinter.__file__)
        tk.Tk_MainWindow.restype = ctypes.c_void_p
        tk.Tk_MainWindow.argtypes = [ctypes.c_void_p]
        tk.TkGetDisplay.restype = ctypes.c_void_p
        tk.TkGetDisplay.argtypes = [ctypes.c_void_p]
        tk.Tk_CollapseMotionEvents.argtypes = [ctypes.c_void_p, ctypes.c_int]
        main_window = tk.Tk_MainWindow(root.tk.interpaddr())
        if not main_window:
            return False
        # A Tk window record starts with its X display. Tk's record of that
        # display, which the call takes, comes from Tk's own list of its
        # displays: a first field that is not one of them finds nothing, so
        # no address is followed that Tk has not vouched for.
        display = ctypes.c_void_p.from_address(main_window).value
        tk_display = tk.TkGetDisplay(display) if display else None
        if not tk_display:
            return False
        tk.Tk_CollapseMotionEvents(tk_display, 0)
        return True
    except (OSError, AttributeError, TypeError):
        return False


class Viewer(object):
    """The window: the composed view on the left, the graph and the status
    line on the right. Each change marks the rectangle it touches; once a
    display refresh, the engine saves the view as PPM and Tk reads only the
    marked rectangles of it."""

    def __init__(self, root, image_path, folder):
        import Host
        import Scrivant
        self.Host, self.Scrivant = Host, Scrivant
        self.Tkinter, self.filedialog = import_tk()
        self.root = root
        self.folder = folder
        self.view_file = os.path.join(folder, "view.ppm")
        self.notices = queue.Queue()
        self.pointer = None          # where the cursor is to be drawn, None when hidden
        self.pointer_drawn = None    # where the engine has it
        self.stroke = []             # the free-hand line being drawn
        self.stroke_sent = 0         # how many of its points the engine has
        self.mask = None
        self.points = []
        self.sequence = None
        self.damage = []             # the rectangles of the view changed since the last frame
        self.frame_pending = False
        self.last_frame = 0.0
        self.frame_cost = 0.0        # seconds a frame takes, a running average
        self.ant_timer = None
        Host.CoInitialize()
        self.view = Scrivant.Scrivant()
        self.view.SetIrregularLineStyle(True, (0, 230, 255, 255), True)
        self.build_window()
        self.open(image_path)
        self.view.SetUpdateMaskCB(self.on_notice)
        root.after(NOTICE_POLL_MS, self.poll_notices)

    def check(self, what, result):
        if result != 0:
            name = {-2147467259: "E_FAIL", -2147024809: "E_INVALIDARG",
                    -2147024882: "E_OUTOFMEMORY", -2147418113: "E_UNEXPECTED"}.get(result, "")
            raise StartError("the draw engine answered %s %s (0x%08x); build/bin/scrivant-doctor "
                             "says why (the registry file is %s)"
                             % (what, name, result & 0xFFFFFFFF,
                                os.environ.get("SCRIVANT_REGISTRY_FILE")))

    # ---- the window ----

    def build_window(self):
        Tkinter, root = self.Tkinter, self.root
        self.canvas = Tkinter.Canvas(root, highlightthickness=0, cursor="none",
                                     background="black")
        self.canvas.grid(row=0, column=0, rowspan=2, sticky="nw")
        self.photo = None
        self.photo_item = self.canvas.create_image(0, 0, anchor="nw")
        # The brush label: drawn by the window, so that it can turn to stay
        # inside near the edges.
        self.label_box = self.canvas.create_rectangle(0, 0, 0, 0, fill="black", outline="",
                                                      state="hidden")
        self.label_text = self.canvas.create_text(0, 0, text=CURSOR_LABEL, fill="white",
                                                  anchor="nw", state="hidden")
        panel = Tkinter.Frame(root, width=PANEL_WIDTH)
        panel.grid(row=0, column=1, rowspan=2, sticky="ns")
        self.graph = Tkinter.Label(panel, width=GRAPH_SIZE, height=GRAPH_SIZE, borderwidth=0)
        self.graph.pack(side="top", padx=6, pady=6)
        # The status line keeps its size whatever it says: the window never
        # changes width with it.
        self.status = Tkinter.Label(panel, anchor="nw", justify="left", height=STATUS_LINES,
                                    wraplength=GRAPH_SIZE, width=1)
        self.status.pack(side="top", fill="x", padx=6)
        self.canvas.bind("<Motion>", self.on_motion)
        self.canvas.bind("<ButtonPress-1>", self.on_press)
        self.canvas.bind("<B1-Motion>", self.on_drag)
        self.canvas.bind("<ButtonRelease-1>", self.on_release)
        self.canvas.bind("<Leave>", self.on_leave)
        for key, action in [("<Escape>", self.clear_selection), ("<Control-o>", self.ask_open),
                            ("<Control-O>", self.ask_open), ("<KeyPress-q>", self.close),
                            ("<Control-q>", self.close), ("<Control-Q>", self.close)]:
            root.bind(key, lambda event, action=action: action())
        root.protocol("WM_DELETE_WINDOW", self.close)
        disable_motion_collapse(root)

    def screen_box(self):
        """The largest view that keeps the window on the screen."""
        return (max(1, self.root.winfo_screenwidth() - PANEL_WIDTH - SCREEN_MARGIN[0]),
                max(1, self.root.winfo_screenheight() - SCREEN_MARGIN[1]))

    def say(self, text):
        self.status.configure(text=text)

    # ---- the image ----

    def open(self, path):
        """Shows the image of path in place of the one shown; raises StartError."""
        width, height, pixels = load_pixels(self.view, path, self.screen_box())
        self.forget_selection()
        self.width, self.height = width, height
        self.check("InitBuffer", self.view.InitBuffer(bytes(bytearray(pixels)), self.width,
                                                      self.height))
        self.check("AllocateBuffer", self.view.AllocateBuffer())
        self.draw_graph(pixels)
        self.root.title("Scrivant viewer - %s" % os.path.basename(path))
        self.canvas.configure(width=self.width, height=self.height)
        self.photo = self.Tkinter.PhotoImage(width=self.width, height=self.height)
        self.canvas.itemconfigure(self.photo_item, image=self.photo)
        self.damage = [(0, 0, self.width, self.height)]
        self.show_frame()
        self.say("%d x %d. Move the mouse; hold the left button to draw a selection."
                 % (self.width, self.height))

    def ask_open(self):
        path = self.filedialog.askopenfilename(parent=self.root, filetypes=IMAGE_TYPES)
        if path:
            self.open_other(path)

    def open_other(self, path):
        """Opens another image; a failure is said in the status line."""
        try:
            check_image_file(path)
            self.open(path)
        except StartError as error:
            self.say(str(error))

    def draw_graph(self, pixels):
        histogram = self.Scrivant.CHistogramDist()
        self.Host.FillHistogram(histogram.m_pHisdist, pixels)
        self.view.SetHistogramColor((200, 200, 200, 255), (36, 30, 28, 255))
        self.view.SetHistigramColorComponent(0)
        self.view.DrawHistogramGraphByStructure(histogram)
        self.view.DrawTmpGraph()
        self.view.SetToneCurveColor((0, 200, 255, 255))
        self.view.DrawToneCurve([int(255 * (i / 255.0) ** 0.8) for i in range(256)], 255, 256)
        path = os.path.join(self.folder, "graph.ppm")
        self.check("SaveGraphToImage", self.view.SaveGraphToImage(text(path), u"graph"))
        self.graph_image = self.Tkinter.PhotoImage(file=path, format="ppm")
        self.graph.configure(image=self.graph_image)

    # ---- frames ----

    def mark(self, rectangle):
        """Notes a changed rectangle of the view and asks for a frame."""
        self.damage = add_rectangle(self.damage, rectangle)
        if not self.frame_pending:
            self.frame_pending = True
            wait = int(FRAME_MS - (time.time() - self.last_frame) * 1000)
            if wait > 0:
                self.root.after(wait, self.show_frame)
            else:
                self.root.after_idle(self.show_frame)

    def show_frame(self):
        """Hands what the mouse did since the last frame to the engine and
        moves the changed rectangle of its view to the screen."""
        self.frame_pending = False
        self.last_frame = time.time()
        if len(self.stroke) > self.stroke_sent:
            line = [(x, y, 0) for x, y in self.stroke]
            line[0] = line[0][:2] + (3,)  # the anchor that starts a stroke
            self.view.UpdateIrregularLine(line, False, 1.0)
            self.stroke_sent = len(self.stroke)
        if self.pointer is not None and self.pointer != self.pointer_drawn:
            self.pointer_drawn = self.pointer
            self.view.DrawBrushCursor(self.pointer[0], self.pointer[1], CURSOR_RADIUS,
                                      CURSOR_RADIUS // 2, 2, -1, 0, 1, u"")
        shown = [(max(0, left), max(0, top), min(self.width, right), min(self.height, bottom))
                 for left, top, right, bottom in self.damage]
        shown = [(left, top, right, bottom) for left, top, right, bottom in shown
                 if left < right and top < bottom]
        self.damage = []
        if not shown:
            return
        if self.view.SaveGraphToImage(text(self.view_file), u"view") != 0:
            self.say("The engine could not save its view into %s." % self.folder)
            return
        for left, top, right, bottom in shown:
            self.photo.tk.call(self.photo.name, "read", self.view_file, "-format", "ppm",
                               "-from", left, top, right, bottom, "-to", left, top)
        self.frame_cost += (time.time() - self.last_frame - self.frame_cost) / 4

    # ---- the mouse ----

    def inside(self, event):
        return max(0, min(self.width - 1, event.x)), max(0, min(self.height - 1, event.y))

    def move_cursor(self, point):
        if self.pointer is not None:
            self.mark(bounds([self.pointer], CURSOR_REACH))
        self.pointer = point
        self.mark(bounds([point], CURSOR_REACH))
        self.place_label(point)

    def place_label(self, point):
        """Below and right of the ring, turned above or left where the view ends."""
        x, y = point
        self.canvas.itemconfigure(self.label_box, state="normal")
        self.canvas.itemconfigure(self.label_text, state="normal")
        left, top, right, bottom = self.canvas.bbox(self.label_text)
        width, height = right - left, bottom - top
        reach = CURSOR_RADIUS + 4
        across = x + reach if x + reach + width <= self.width else x - reach - width
        down = y + reach if y + reach + height <= self.height else y - reach - height
        across = max(0, min(self.width - width, across))
        down = max(0, min(self.height - height, down))
        self.canvas.coords(self.label_text, across, down)
        self.canvas.coords(self.label_box, across - 2, down - 1, across + width + 2,
                           down + height + 1)

    def on_motion(self, event):
        self.move_cursor(self.inside(event))

    def on_leave(self, event):
        if self.pointer is not None:
            self.mark(bounds([self.pointer], CURSOR_REACH))
        self.pointer = self.pointer_drawn = None
        self.view.HideAllPoints()
        self.canvas.itemconfigure(self.label_box, state="hidden")
        self.canvas.itemconfigure(self.label_text, state="hidden")

    def on_press(self, event):
        point = self.inside(event)
        self.stroke, self.stroke_sent = [point], 0
        self.mark(bounds([point], LINE_REACH))
        self.move_cursor(point)

    def on_drag(self, event):
        if not self.stroke:
            return
        point = self.inside(event)
        if point != self.stroke[-1]:
            self.mark(bounds([self.stroke[-1], point], LINE_REACH))
            self.stroke.append(point)
        self.move_cursor(point)

    def on_release(self, event):
        stroke, self.stroke = self.stroke, []
        if not stroke:
            return
        self.show_frame()  # the line's last points first
        # The free-hand line gives way to the selection it encloses: one
        # point draws no line.
        self.view.UpdateIrregularLine([stroke[0] + (0,)], False, 1.0)
        self.mark(bounds(stroke, LINE_REACH))
        if len(stroke) < 3:
            return
        self.select(polygon_mask(stroke, self.width, self.height))
        self.say("Selection: %d boundary points, waiting for the engine's notice."
                 % len(self.points))

    # ---- the selection, the engine's notices and the marching ants ----

    def select(self, mask_bytes):
        """Makes the mask the engine's selection; its boundary is shown when
        the engine's notice arrives."""
        if self.points:
            self.mark(bounds(self.points, LINE_REACH))
        self.mask = self.Host.ImageBuffer(self.width, self.height, 1, mask_bytes)
        whole = (0, 0, self.width, self.height)
        self.points = self.view.UpdateSelectionMask(self.mask, 1.0, whole, whole + (0.5,), 0, 0,
                                                    self.width, self.height) or []
        if self.points and self.ant_timer is None:
            self.ant_timer = self.root.after(ANT_STEP_MS, self.step_ants)

    def clear_selection(self):
        if self.stroke:
            self.view.UpdateIrregularLine([self.stroke[0] + (0,)], False, 1.0)
            self.mark(bounds(self.stroke, LINE_REACH))
            self.stroke = []
        if self.points:
            self.select(b"\0" * (self.width * self.height))
            self.say("No selection.")

    def forget_selection(self):
        """Before another image: no line, no selection, no cursor."""
        self.stroke, self.pointer, self.pointer_drawn = [], None, None
        self.view.HideAllPoints()
        self.view.UpdateIrregularLine([(0, 0, 0)], False, 1.0)
        if self.points:
            self.select(b"\0" * (self.width * self.height))
        self.mask = None

    def on_notice(self, event, value):
        # On the engine's thread: Tk is left to the window's own thread.
        self.notices.put((event, value))

    def poll_notices(self):
        if ended_by_signal:
            # Its SystemExit was lost on its way to the loop (code that
            # clears errors it did not raise): the window's close ends the
            # loop instead.
            self.close()
            return
        arrived = None
        while not self.notices.empty():
            arrived = self.notices.get_nowait()
        if arrived is not None:
            self.sequence = arrived[1]
            if self.points:
                self.mark(bounds(self.points, LINE_REACH))
                self.say("Selection: %d boundary points (%s %s). Esc clears it."
                         % (len(self.points), arrived[0], arrived[1]))
            else:
                self.mark((0, 0, self.width, self.height))
        self.root.after(NOTICE_POLL_MS, self.poll_notices)

    def step_ants(self):
        if not self.points:
            self.ant_timer = None
            return
        self.view.AddIrregularLineBGImgShift()
        self.mark(bounds(self.points, LINE_REACH))
        # A large view marches slower: its frames cost more.
        wait = max(ANT_STEP_MS, int(1000 * self.frame_cost / ANT_SHARE))
        self.ant_timer = self.root.after(wait, self.step_ants)

    def close(self):
        self.view.SetUpdateMaskCB(None)
        self.view.Uninitialize()
        self.Host.CoUninitialize()
        self.root.destroy()


FOLDER_PREFIX = "scrivant-viewer-"


def folder_parent():
    """Where the viewer keeps its folder: TMPDIR when set, else shared memory
    (the view is rewritten for every frame), else the temporary folder."""
    shared_memory = "/dev/shm"
    if "TMPDIR" not in os.environ and os.access(shared_memory, os.W_OK):
        return shared_memory
    return tempfile.gettempdir()


def remove_orphan_folders():
    """Removes the folders of viewers that died without removing their own
    (killed, or their display gone): each is named after its process."""
    parent = folder_parent()
    for name in os.listdir(parent):
        owner = name[len(FOLDER_PREFIX):].split("-")[0]
        if name.startswith(FOLDER_PREFIX) and owner.isdigit() and not process_exists(int(owner)):
            shutil.rmtree(os.path.join(parent, name), ignore_errors=True)


def make_folder():
    """The viewer's own folder for the files that the engine writes."""
    return tempfile.mkdtemp(prefix="%s%d-" % (FOLDER_PREFIX, os.getpid()), dir=folder_parent())


def process_exists(pid):
    try:
        os.kill(pid, 0)
    except OSError as error:
        return error.errno != errno.ESRCH
    return True


def run(options):
    check_interpreter()
    remove_orphan_folders()
    build = os.path.abspath(options.build)
    use_build(build)
    image = options.image or os.path.join(build, "demo", "photo.png")
    check_image_file(image)
    Tkinter, _ = import_tk()
    try:
        root = Tkinter.Tk()
    except Tkinter.TclError as error:
        raise StartError("cannot open a window (%s); run it on a desktop, or under xvfb-run"
                         % error)
    root.withdraw()
    folder = make_folder()
    try:
        Viewer(root, image, folder)
        root.deiconify()
        root.mainloop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# The signal that asked the viewer to end, once one has.
ended_by_signal = []


def quit_on_signal(number, frame):
    ended_by_signal.append(number)
    raise SystemExit(128 + number)


def main(argv):
    import argparse
    parser = argparse.ArgumentParser(prog=PROGRAM,
                                     description="A small image viewer on the draw engine.")
    parser.add_argument("--build", default=os.path.join(HERE, os.pardir, "build"),
                        help="the build tree whose modules and registry file are used")
    parser.add_argument("image", nargs="?", help="PNG, JPEG, GIF, BMP or TIFF file")
    options = parser.parse_args(argv)
    # Ctrl+C and SIGTERM end the viewer as its window's close does, folder removed.
    signal.signal(signal.SIGINT, quit_on_signal)
    signal.signal(signal.SIGTERM, quit_on_signal)
    try:
        run(options)
    except StartError as error:
        sys.stderr.write("%s: %s\n" % (PROGRAM, error))
        return 2
    return 128 + ended_by_signal[0] if ended_by_signal else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
