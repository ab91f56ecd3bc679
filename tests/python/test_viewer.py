"""The Tk viewer of examples/ with the real draw engine, in a virtual X
display (xvfb-run): a few mouse events, and the view the engine composed."""
import json
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, os.pardir, os.pardir, "examples")
PHOTO = (0x60, 0x40, 0x20)  # blue, green, red


def under_x(folder):
    """Runs in the virtual display: drives the viewer, returns what it saw."""
    import time
    import Tkinter
    import Host
    import Scrivant
    sys.path.insert(0, EXAMPLES)
    import viewer

    # A plain 160 x 120 photograph, written by the engine itself.
    Host.CoInitialize()
    maker = Scrivant.Scrivant()
    maker.InitBuffer(("".join(map(chr, PHOTO)) + "\xff") * (160 * 120), 160, 120)
    photo = os.path.join(folder, "photo.png")
    maker.SaveGraphToImage(unicode(photo), u"view")
    del maker

    root = Tkinter.Tk()
    app = viewer.Viewer(root, photo)
    root.update()
    seen = {"size": [app.width, app.height]}

    def pixel(x, y):
        value = app.view_image.get(x, y)
        if isinstance(value, basestring):
            value = value.split()
        return [int(v) for v in value]

    canvas = app.canvas
    canvas.event_generate("<Motion>", x=50, y=40)
    root.update()
    # The cursor ring: radius 24 to the right of (50, 40).
    seen["cursor"] = pixel(74, 40)
    seen["beside_cursor"] = pixel(140, 100)
    # A free-hand square from (20, 20) to (120, 90), the left button held.
    canvas.event_generate("<ButtonPress-1>", x=20, y=20)
    for x, y in [(70, 20), (120, 20), (120, 55), (120, 90), (70, 90), (20, 90), (20, 55)]:
        canvas.event_generate("<Motion>", x=x, y=y, state=0x100)  # Button1Mask
    root.update()
    seen["line"] = pixel(95, 20)
    canvas.event_generate("<ButtonRelease-1>", x=20, y=55)
    deadline = time.time() + 20
    while app.sequence is None and time.time() < deadline:
        root.update()
        time.sleep(0.01)
    root.update()
    seen["notice"] = app.sequence
    seen["points"] = len(app.points)
    canvas.event_generate("<Leave>")
    root.update()
    seen["ants"] = [pixel(x, 20) for x in range(40, 48)]  # the top edge of the selection
    seen["inside"] = pixel(70, 55)
    seen["hit"] = [app.view.MaskHitTest(app.mask, 70, 55), app.view.MaskHitTest(app.mask, 5, 5)]
    app.close()
    return seen


class ViewerTest(unittest.TestCase):
    def test_mouse_events_in_a_virtual_display(self):
        import tempfile
        import shutil
        folder = tempfile.mkdtemp(prefix="scrivant-viewer-test-")
        self.addCleanup(shutil.rmtree, folder)
        # A preloaded library (the sanitizer build's) is for the interpreter,
        # not for the X server that xvfb-run starts.
        environment = dict(os.environ)
        preload = environment.pop("LD_PRELOAD", None)
        child = [sys.executable, os.path.abspath(__file__), "--under-x", folder]
        if preload:
            child = ["env", "LD_PRELOAD=" + preload] + child
        process = subprocess.Popen(["xvfb-run", "-a"] + child, env=environment,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        output, errors = process.communicate()
        self.assertEqual(process.returncode, 0, errors)
        seen = json.loads(output.splitlines()[-1])
        photo = list(reversed(PHOTO))  # Tk gives red, green, blue
        self.assertEqual(seen["size"], [160, 120])
        self.assertEqual(seen["cursor"], [255, 255, 255])
        self.assertEqual(seen["beside_cursor"], photo)
        self.assertEqual(seen["line"], [255, 230, 0])  # a dash of the free-hand line
        self.assertEqual(seen["notice"], u"0x1")
        self.assertGreater(seen["points"], 200)
        # Marching ants along the top edge: black and white runs, no photo.
        self.assertTrue(all(p in ([0, 0, 0], [255, 255, 255]) for p in seen["ants"]), seen["ants"])
        self.assertIn([0, 0, 0], seen["ants"])
        self.assertIn([255, 255, 255], seen["ants"])
        self.assertEqual(seen["inside"], photo)
        self.assertEqual(seen["hit"], [True, False])


if __name__ == "__main__":
    if sys.argv[1:2] == ["--under-x"]:
        print(json.dumps(under_x(sys.argv[2])))
    else:
        unittest.main()
