"""The Tk viewer of examples/ with the real draw engine, in a virtual X
display (Xvfb): a JPEG shown and drawn on with the mouse, the keyboard,
and starts that fail."""
import json
import os
import shutil
import signal
import select
import subprocess
import sys
import tempfile
import time
import unittest

from scrivant_testing import communicate_within, foreign_environment

HERE = os.path.dirname(os.path.abspath(__file__))
VIEWER = os.path.join(HERE, os.pardir, os.pardir, "examples", "viewer.py")
SCREEN = (1280, 800)
SERVER_START_BOUND = 30  # seconds: generous bounds that only a hang reaches
CHILD_BOUND = 100
START_BOUND = 30  # for each start of the viewer by a child
PIL_PYTHON = "/usr/bin/python3"  # Debian's, with Pillow: writes the image files
MAKE_IMAGES = """
import sys
from PIL import Image
folder = sys.argv[1]
Image.new("RGB", (400, 300), (0x20, 0x40, 0x60)).save(folder + "/photo.jpg", quality=95)
Image.new("RGB", (4000, 1500), (0x20, 0x40, 0x60)).save(folder + "/wide.png")
data = open(folder + "/wide.png", "rb").read()
open(folder + "/cut.png", "wb").write(data[:len(data) // 2])
open(folder + "/empty.png", "wb").close()
open(folder + "/text.jpg", "w").write("not an image\\n")
"""
WHITE = [255, 255, 255]
# Of each interpreter: the folder of a build tree with its modules, the name
# the viewer gives it, and the entry of the tree's cache that names it.
PYTHONS = {2: ("python", "Python 2.7", "PYTHON27_EXECUTABLE"),
           3: ("python3", "Python 3", "PYTHON3_EXECUTABLE")}
THIS_PYTHON = PYTHONS[sys.version_info[0]]
OTHER_PYTHON = PYTHONS[2 if sys.version_info[0] == 3 else 3]
# Only the cache of a tree with Python 3 modules names their version.
TREE_NAMES_VERSION = sys.version_info[0] == 3
FAKE_INTERPRETERS = {"PYTHON27_EXECUTABLE": "/opt/other/python2.7",
                     "PYTHON3_EXECUTABLE": "/opt/other/python3"}


def preload_prefix():
    """What gives the viewer's interpreter the library that the sanitizer
    build preloads: the X server runs without it."""
    preload = os.environ.get("LD_PRELOAD")
    return ["env", "LD_PRELOAD=" + preload] if preload else []


def fast_sanitizer_unwind(environment):
    """environment, with the sanitizer build's allocation stacks taken by the
    fast unwinder: every check stays, a leak's stack may stop short in the
    interpreter's frames, and each of the many interpreters started here
    starts ten times faster."""
    options = environment.get("ASAN_OPTIONS")
    if options is None:
        return environment
    return dict(environment, ASAN_OPTIONS=options + ":fast_unwind_on_malloc=1")


def kept_open(descriptor):
    """What Popen needs to leave descriptor open in the child: Python 3 makes
    descriptors that are not to be inherited, and closes all but the three
    standard ones, where 2.7 leaves every one open."""
    return {"pass_fds": [descriptor]} if sys.version_info[0] >= 3 else {}


def start_xvfb():
    """An X server of our own on a display it picks itself (-displayfd), so
    that runs side by side never race for a display number; (process, name)."""
    reading, writing = os.pipe()
    with open(os.devnull, "w") as devnull:
        server = subprocess.Popen(["Xvfb", "-displayfd", str(writing), "-nolisten", "tcp",
                                   "-screen", "0", "%dx%dx24" % SCREEN],
                                  env=foreign_environment(), stderr=devnull,
                                  **kept_open(writing))
    os.close(writing)
    number = b""
    while not number.endswith(b"\n"):
        if not select.select([reading], [], [], SERVER_START_BOUND)[0]:
            server.kill()
            raise AssertionError("Xvfb did not start within %d s" % SERVER_START_BOUND)
        chunk = os.read(reading, 16)
        if not chunk:
            raise AssertionError("Xvfb did not start: it exited with %s" % server.wait())
        number += chunk
    os.close(reading)
    return server, ":" + number.strip().decode("ascii")


def under_xvfb(*arguments):
    """Runs this file with the arguments in a virtual display; its last line of
    output, read as JSON. A run past CHILD_BOUND is killed and fails."""
    server, display = start_xvfb()
    try:
        process = subprocess.Popen(
            preload_prefix() + [sys.executable, os.path.abspath(__file__)] + list(arguments),
            env=fast_sanitizer_unwind(dict(foreign_environment(), DISPLAY=display)),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
        output, errors, _ = communicate_within(process, CHILD_BOUND)
    finally:
        server.kill()
        server.wait()
    if process.returncode != 0:
        raise AssertionError("exit status %s\n%s" % (process.returncode, errors))
    return json.loads(output.splitlines()[-1])


# ---- in the virtual display ----

def drive_viewer(folder):
    """Opens the JPEG, draws on it with the mouse and the keyboard; returns what it saw."""
    sys.path.insert(0, os.path.dirname(VIEWER))
    import viewer
    Tkinter, filedialog = viewer.import_tk()

    seen = {}
    root = Tkinter.Tk()
    shadow_tk_library(folder)
    app = viewer.Viewer(root, os.path.join(folder, "photo.jpg"), folder)
    root.update()
    root.focus_force()
    canvas = app.canvas

    def pixel(x, y):
        value = app.photo.get(x, y)
        if not isinstance(value, (tuple, list)):  # a Tk that answers a text
            value = value.split()
        return [int(v) for v in value]

    def settle():
        root.update()
        if app.frame_pending:
            time.sleep(viewer.FRAME_MS / 1000.0)
        root.update()

    seen["size"] = [app.width, app.height]
    seen["photo"] = pixel(300, 250)
    canvas.event_generate("<Motion>", x=50, y=40)
    settle()
    seen["cursor"] = pixel(74, 40)  # the ring: radius 24 to the right of (50, 40)
    canvas.event_generate("<Motion>", x=395, y=295)
    settle()
    seen["old_cursor"] = pixel(74, 40)
    seen["label"] = list(canvas.bbox(app.label_text))

    # A star of 40 spikes, queued as the X server would queue a fast hand:
    # every point must reach the line, none merged into the next.
    star = [(200 + int(round((90 if i % 2 else 60) * c)), 150 + int(round((90 if i % 2 else 60) * s)))
            for i, (c, s) in enumerate(unit_circle(40))]
    canvas.event_generate("<ButtonPress-1>", x=star[0][0], y=star[0][1])
    for x, y in star[1:] + star[:1]:
        canvas.event_generate("<Motion>", x=x, y=y, state=0x100, when="tail")  # Button1Mask
    settle()
    seen["stroke"] = app.stroke == star + star[:1]
    seen["line"] = pixel(*star[1])
    width_before = root.winfo_width()
    canvas.event_generate("<ButtonRelease-1>", x=star[0][0], y=star[0][1])
    deadline = time.time() + 20
    while app.sequence is None and time.time() < deadline:
        root.update()
        time.sleep(0.01)
    canvas.event_generate("<Leave>")  # the cursor off the boundary
    settle()
    seen["width_kept"] = root.winfo_width() == width_before
    seen["notice"] = app.sequence
    seen["hit"] = [app.view.MaskHitTest(app.mask, 200, 150), app.view.MaskHitTest(app.mask, 5, 5)]
    # Every spike reaches the selection's boundary, whose ants march in
    # black and white (grey where a dash ends on a slant): no photo there.
    seen["tips"] = [min(abs(x - tx) + abs(y - ty) for x, y, _ in app.points)
                    for tx, ty in star[1::2]]
    boundary = [point[:2] for point in app.points[::7]]
    seen["ants"] = [pixel(x, y) for x, y in boundary if not grey(pixel(x, y))]

    canvas.event_generate("<Escape>")
    app.sequence = None
    while app.sequence is None and time.time() < deadline:
        root.update()
        time.sleep(0.01)
    settle()
    seen["cleared"] = [app.points, [pixel(x, y) for x, y in boundary if grey(pixel(x, y))]]

    filedialog.askopenfilename = lambda **options: os.path.join(folder, "text.jpg")
    canvas.event_generate("<Control-o>")
    seen["refused"] = [app.status.cget("text"), [app.width, app.height]]
    filedialog.askopenfilename = lambda **options: os.path.join(folder, "wide.png")
    canvas.event_generate("<Control-o>")
    root.update()
    seen["wide"] = [app.width, app.height, root.winfo_reqwidth(), root.winfo_reqheight()]

    canvas.event_generate("<KeyPress-q>")
    try:
        root.winfo_exists()
        seen["quit"] = False
    except Tkinter.TclError:
        seen["quit"] = True
    return seen


def shadow_tk_library(folder):
    """A second copy of the running Tk, where the library search finds it
    first: a Tk without windows, which the viewer must not ask about its
    display."""
    import ctypes.util
    running = [line.split()[-1] for line in open("/proc/self/maps") if "/libtk" in line][0]
    copy = os.path.join(folder, os.path.basename(running))
    shutil.copy(running, copy)
    ctypes.util.find_library = lambda name: copy if name.startswith("tk") else None


def grey(pixel):
    return pixel[0] == pixel[1] == pixel[2]


def unit_circle(count):
    import math
    return [(math.cos(2 * math.pi * i / count), math.sin(2 * math.pi * i / count))
            for i in range(count)]


def failed_starts(folder, build):
    """Each start that must fail: its status, its error output, and the
    temporary folders left behind."""
    images = lambda name: os.path.join(folder, name)
    environment = dict(os.environ, TMPDIR=os.path.join(folder, "tmp"))
    os.mkdir(environment["TMPDIR"])
    no_display = dict(environment)
    no_display.pop("DISPLAY", None)
    no_tk = dict(environment, PYTHONPATH=os.pathsep.join([without_tk(folder),
                                                          environment["PYTHONPATH"]]))
    photo = images("photo.jpg")
    cases = [  # name, build tree, image, environment
        ("missing", build, images("missing.png"), environment),
        ("folder", build, folder, environment),
        ("empty", build, images("empty.png"), environment),
        ("not an image", build, images("text.jpg"), environment),
        ("truncated", build, images("cut.png"), environment),
        ("no build tree", images("nowhere"), photo, environment),
        ("other interpreter's tree", fake_tree(folder, OTHER_PYTHON[0], {}), photo, environment),
        ("no Tkinter", build, photo, no_tk),
        ("no display", build, photo, no_display),
    ]
    if TREE_NAMES_VERSION:
        cases.append(("other version's tree",
                      fake_tree(folder, THIS_PYTHON[0], {"PYTHON3_VERSION": "3.1"}), photo,
                      environment))
    results = {}
    for name, tree, image, env in cases:
        process = subprocess.Popen([sys.executable, VIEWER, "--build", tree, image], env=env,
                                   stderr=subprocess.PIPE)
        errors = communicate_within(process, START_BOUND)[1]
        results[name] = [process.returncode, errors.decode("utf-8", "replace"),
                         os.listdir(env["TMPDIR"])]
    # Ended by a signal once its window shows.
    for number in (signal.SIGTERM, signal.SIGINT):
        process = subprocess.Popen([sys.executable, VIEWER, "--build", build, images("photo.jpg")],
                                   env=environment, stderr=subprocess.PIPE)
        deadline = time.time() + 60
        while not shown(environment["TMPDIR"]) and time.time() < deadline:
            time.sleep(0.05)
        process.send_signal(number)
        errors = communicate_within(process, START_BOUND)[1]
        results["signal %d" % number] = [process.returncode, errors.decode("utf-8", "replace"),
                                         os.listdir(environment["TMPDIR"])]
    return results


def fake_tree(folder, modules, cache):
    """A build tree in folder whose modules folder holds a _Scrivant.so (one
    that never loads) and whose cache names FAKE_INTERPRETERS and the entries
    of cache; its path."""
    tree = tempfile.mkdtemp(dir=folder)
    os.mkdir(os.path.join(tree, modules))
    open(os.path.join(tree, modules, "_Scrivant.so"), "w").close()
    with open(os.path.join(tree, "CMakeCache.txt"), "w") as f:
        for name, value in sorted(dict(FAKE_INTERPRETERS, **cache).items()):
            f.write("%s:INTERNAL=%s\n" % (name, value))
    return tree


def without_tk(folder):
    """A folder whose modules, found before the interpreter's own, stand for
    a Tkinter that is not installed."""
    shadow = os.path.join(folder, "no-tk")
    os.mkdir(shadow)
    for name in ("Tkinter", "tkinter"):
        with open(os.path.join(shadow, name + ".py"), "w") as f:
            f.write("raise ImportError('No module named _tkinter')\n")
    return shadow


def shown(parent):
    return any(os.path.exists(os.path.join(parent, name, "view.ppm")) for name in os.listdir(parent))


# ---- the tests ----

class ViewerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="scrivant-viewer-test-")
        subprocess.check_call([PIL_PYTHON, "-c", MAKE_IMAGES, cls.folder], env=foreign_environment())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_a_jpeg_with_the_mouse_and_the_keyboard(self):
        seen = under_xvfb("--drive", self.folder)
        photo = [0x20, 0x40, 0x60]
        self.assertEqual(seen["size"], [400, 300])
        for channel, expected in zip(seen["photo"], photo):
            self.assertLessEqual(abs(channel - expected), 2, seen["photo"])  # a JPEG's error
        self.assertEqual(seen["cursor"], WHITE)
        self.assertNotEqual(seen["old_cursor"], WHITE)  # the old ring is gone
        left, top, right, bottom = seen["label"]
        self.assertTrue(0 <= left and right <= 400 and 0 <= top and bottom <= 300, seen["label"])
        self.assertTrue(seen["stroke"], "a queued motion was merged into the next")
        # A dash of the free-hand line, smoothed on a slant.
        self.assertLessEqual(max(abs(a - b) for a, b in zip(seen["line"], [255, 230, 0])), 8,
                             seen["line"])
        self.assertTrue(seen["width_kept"])
        self.assertEqual(seen["notice"], u"0x1")
        self.assertEqual(seen["hit"], [True, False])
        self.assertLessEqual(max(seen["tips"]), 3, seen["tips"])
        self.assertEqual(seen["ants"], [])
        # Esc: no boundary left.
        self.assertEqual(seen["cleared"], [[], []])
        # Ctrl+O: a file that is not an image is refused in the status line;
        # 4000 x 1500 fits the screen with its aspect kept.
        self.assertIn("text.jpg is not an image", seen["refused"][0])
        self.assertEqual(seen["refused"][1], [400, 300])
        width, height, window_width, window_height = seen["wide"]
        self.assertAlmostEqual(width * 1500.0 / 4000, height, delta=1)
        self.assertLessEqual(window_width, SCREEN[0])
        self.assertLessEqual(window_height, SCREEN[1])
        self.assertGreater(width, SCREEN[0] // 2)
        self.assertTrue(seen["quit"])

    def test_failed_starts_say_why_in_one_line(self):
        build = os.path.dirname(os.environ["PYTHONPATH"].split(os.pathsep)[0])
        results = under_xvfb("--fail", self.folder, build)
        expected = {
            "missing": "missing.png does not exist",
            "folder": "is a folder",
            "empty": "empty.png is empty",
            "not an image": "text.jpg is not an image",
            "truncated": "cut.png does not decode",
            "no build tree": "run make demo first",
            "other interpreter's tree": "has no modules for %s, only for %s; run the viewer "
                                        "with %s" % (THIS_PYTHON[1], OTHER_PYTHON[1],
                                                     FAKE_INTERPRETERS[OTHER_PYTHON[2]]),
            "no Tkinter": "has no Tkinter",
            "no display": "cannot open a window",
        }
        if TREE_NAMES_VERSION:
            expected["other version's tree"] = (
                "are built for Python 3.1, not %d.%d; run the viewer with %s"
                % (sys.version_info[:2] + (FAKE_INTERPRETERS["PYTHON3_EXECUTABLE"],)))
        for name, fragment in expected.items():
            status, errors, left = results[name]
            self.assertEqual(status, 2, (name, errors))
            self.assertEqual(len(errors.splitlines()), 1, (name, errors))
            self.assertTrue(errors.startswith("viewer.py: ") and fragment in errors, (name, errors))
            self.assertEqual(left, [], name)
        for number in (signal.SIGTERM, signal.SIGINT):
            status, errors, left = results["signal %d" % number]
            self.assertEqual((status, errors, left), (128 + number, "", []))


if __name__ == "__main__":
    if sys.argv[1:2] == ["--drive"]:
        print(json.dumps(drive_viewer(sys.argv[2])))
    elif sys.argv[1:2] == ["--fail"]:
        print(json.dumps(failed_starts(sys.argv[2], sys.argv[3])))
    else:
        unittest.main()
