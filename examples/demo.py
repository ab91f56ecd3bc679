"""What the photo editor's user interface does with _Scrivant, step by step.

Usage: demo.py BUILD_DIR [OUTPUT_DIR]    the modules of a build tree (make
                                         demo runs it; OUTPUT_DIR is
                                         BUILD_DIR/demo unless given)
       demo.py --installed [OUTPUT_DIR]  the modules of an install (OUTPUT_DIR
                                         is scrivant-demo unless given)

The demo works in a registry file of its own: it turns the diagnostic
messages on with the `reg` tool, and registers the draw engine of the build
tree or, for an install, starts from a copy of the registry file that
registers the installed engine (SCRIVANT_REGISTRY_FILE, else
/etc/scrivant/registry.reg), with `scrivant-reg` found on PATH. It paints a
photograph of its own (a lake below mountains), shows it in the view with a
brush cursor, an ellipse, two spot-removal ellipses, an arrow, a free-hand
line and a zigzag line over it, selects the lake with a mask and waits for
the completion notice, then loads the photograph from its file and draws the
histogram of its green channel and a tone curve. It writes photo.png,
view.png and graph.png to OUTPUT_DIR. Each call is printed with its answer,
and under it the lines that the call wrote to the debugger output (standard
error), from whichever thread.
"""
import contextlib
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

try:
    unicode
except NameError:  # Python 3: every str is unicode
    unicode = str

ENGINE_CLSID = "{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}"
DIAG_KEY = r"HKLM\SoftWare\Vandrel\Tintara6"
# The modules, imported once the registry file is made.
Host = Scrivant = None
WIDTH, HEIGHT = 640, 400
SHORE = 282  # the lake starts about here


def reg(tool, *args):
    with open(os.devnull, "w") as quiet:
        subprocess.check_call([tool] + list(args), stdout=quiet)


def prepare_registry(build, folder):
    """A registry file with the diagnostics on and the engine registered: the
    engine of the build tree, or for an install (build None) the engine that
    its registry file registers, a copy of which this run changes."""
    path = os.path.join(folder, "registry.reg")
    if build is None:
        tool = "scrivant-reg"
        installed = os.environ.get("SCRIVANT_REGISTRY_FILE", "/etc/scrivant/registry.reg")
        if not os.path.isfile(installed):
            sys.exit("demo: there is no registry file %s: install the package, or name the "
                     "registry file of an install with SCRIVANT_REGISTRY_FILE" % installed)
        shutil.copyfile(installed, path)
    else:
        tool = os.path.join(build, "bin", "reg")
    os.environ["SCRIVANT_REGISTRY_FILE"] = path
    reg(tool, "add", DIAG_KEY, "/v", "DumpMsg", "/t", "REG_DWORD", "/d", "1", "/f")
    if build is None:
        print("A copy of the registry file %s, which registers the installed draw" % installed)
        print("engine, with the diagnostics turned on by scrivant-reg")
        return
    engine = os.path.join(build, "lib", "libdrawengine.so")
    reg(tool, "add", r"HKCR\CLSID\%s\InprocServer32" % ENGINE_CLSID, "/ve", "/d", engine, "/f")
    print("A registry file of this run, made with the reg tool: diagnostics on, and the")
    print("draw engine %s registered" % os.path.relpath(engine))


@contextlib.contextmanager
def debugger_output():
    """Collects what native code writes to standard error inside the block,
    from any thread, into the list it yields, one item a line."""
    sys.stdout.flush()
    saved = os.dup(2)
    sink = tempfile.TemporaryFile("w+")
    os.dup2(sink.fileno(), 2)
    lines = []
    try:
        yield lines
    finally:
        os.dup2(saved, 2)
        os.close(saved)
        sink.seek(0)
        lines.extend(sink.read().splitlines())
        sink.close()


def tell(label, text):
    print("  %-46s -> %s" % (label, text))


def result_text(value):
    if isinstance(value, int) and not isinstance(value, bool) and value < 0:
        return "%d   (%s%s)" % (value, Scrivant.result_name(value),
                                ": no engine" if value == Scrivant.E_FAIL else "")
    return repr(value)


def call(label, function, *args, **options):
    """Calls function(*args), prints label with what it answered (described by
    options["describe"], when given), and under it each line that the call
    wrote to the debugger output. Returns the answer."""
    with debugger_output() as lines:
        result = function(*args)
    tell(label, options.get("describe", result_text)(result))
    for line in lines:
        print("      | " + line)
    return result


def argb(alpha, red, green, blue):
    """An ARGB colour as the signed int that DrawBrushCursor takes."""
    value = (alpha << 24) | (red << 16) | (green << 8) | blue
    return value - (1 << 32) if value >= 1 << 31 else value


# ---- the photograph -------------------------------------------------------

def ridge(x):
    return 168 + 38 * math.sin(x / 57.0) + 24 * math.sin(x / 23.0 + 1) + 9 * math.sin(x / 8.0)


def hills(x):
    return 246 + 12 * math.sin(x / 41.0 + 2) + 5 * math.sin(x / 13.0)


def shore(x):
    return SHORE + 5 * math.sin(x / 31.0)


def mix(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


def paint_photo():
    """A lake below mountains under a sunny sky, with a dust spot in the sky.
    Returns the pixels as BGRA bytes, rows from the top."""
    sun_x, sun_y = 470.0, 84.0
    pixels = bytearray(WIDTH * HEIGHT * 4)
    noise = 12345
    for x in range(WIDTH):
        top, low, edge = ridge(x), hills(x), shore(x)
        slope = ridge(x + 1) - top
        for y in range(HEIGHT):
            if y < top:
                color = mix((38, 84, 168), (196, 218, 240), float(y) / 250)
                d = math.hypot(x - sun_x, y - sun_y)
                if d < 30:
                    color = (255, 244, 200)
                elif d < 110:
                    color = mix(color, (255, 236, 190), ((110 - d) / 80.0) ** 2)
                spot = math.hypot(x - 180, y - 70)  # dust on the sensor
                if spot < 10:
                    color = mix(color, (60, 60, 70), 0.75 * (1 - spot / 10.0) ** 0.5)
            elif y < low:
                shade = max(0.0, min(1.0, 0.55 + slope * 0.25))
                color = mix((70, 66, 78), (150, 146, 158), shade)
                if top < 150 and y < top + 22:
                    color = mix(color, (244, 246, 252), 0.85)
                color = mix(color, (150, 170, 200), max(0.0, (y - 200) / 120.0))
            elif y < edge:
                color = mix((26, 62, 34), (40, 84, 44), math.sin(x / 5.0 + y) * 0.5 + 0.5)
            else:
                mirror = 2 * SHORE - y
                color = mix((40, 70, 120), (120, 160, 200), max(0.0, float(mirror) / 300))
                ripple = math.sin(y * 0.9 + math.sin(x / 17.0) * 2)
                color = mix(color, (230, 236, 245), max(0.0, ripple - 0.85) * 3)
                d = abs(x - sun_x)
                if d < 26 and y > edge + 4:  # the sun's glitter on the water
                    color = mix(color, (255, 240, 200), 0.5 * (1 - d / 26.0) * (ripple > 0.2))
            noise = (noise * 1103515245 + 12345) & 0x7FFFFFFF
            jitter = (noise >> 16) % 9 - 4
            r, g, b = [max(0, min(255, int(c) + jitter)) for c in color]
            i = (y * WIDTH + x) * 4
            pixels[i:i + 4] = bytearray((b, g, r, 255))
    return bytes(pixels)


def write_png(path, bgra, width, height):
    """A plain 8-bit RGB PNG of BGRA pixels."""
    rows = []
    for y in range(height):
        row = bytearray(width * 3)
        line = bgra[y * width * 4:(y + 1) * width * 4]
        row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(b"\x00" + bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 6)))
        f.write(chunk(b"IEND", b""))


def lake_mask():
    """One byte a pixel: 255 on the lake, 0 elsewhere."""
    rows = []
    for y in range(HEIGHT):
        rows.append(bytes(bytearray(255 if y >= shore(x) else 0 for x in range(WIDTH))))
    return b"".join(rows)


# ---- the steps ------------------------------------------------------------

def a_view(view):
    return "a Scrivant" if view is not None else "None"


def draw_view(view, photo):
    call("InitBuffer(photo, %d, %d)" % (WIDTH, HEIGHT), view.InitBuffer, photo, WIDTH, HEIGHT)
    call("AllocateBuffer()", view.AllocateBuffer)
    call("DrawBrushCursor over the lake, labelled", view.DrawBrushCursor,
         150, 334, 40, 22, 2, argb(255, 255, 255, 255), 0, 1, u"Brush 80 px")
    call("DrawEllipse round the sun, dashed", view.DrawEllipse, 416, 30, 108, 108, 2, 2)
    call("DrawSpotRemovalEllipse on the dust spot", view.DrawSpotRemovalEllipse,
         180.0, 70.0, 19.0, 19.0, (255, 255, 64, 64), 2, False, False)
    call("... on the clean sky it is mended from", view.DrawSpotRemovalEllipse,
         118.0, 52.0, 19.0, 19.0, (255, 120, 255, 120), 2, False, True)
    call("DrawArrow pointing at the dust spot", view.DrawArrow, 166, 84, 45, (255, 255, 214, 0))
    # Round the highest summit, (238, 104), and no other.
    peak = [(234 + 36 * math.cos(a) + 3 * math.sin(5 * a), 122 + 30 * math.sin(a))
            for a in [i * 2 * math.pi / 48 for i in range(48)]]
    line = [(int(x), int(y), 1 if i % 12 == 0 else 0) for i, (x, y) in enumerate(peak)]
    call("SetIrregularLineStyle(dashed, yellow, closed)", view.SetIrregularLineStyle,
         True, (0, 230, 255, 255), True)
    call("UpdateIrregularLine round a peak (%d points)" % len(line), view.UpdateIrregularLine,
         line, False, 1.0)
    # Through the dark green hills, where the line's own olive stands out.
    zigzag = [(40 + 28 * i, int((hills(40 + 28 * i) + shore(40 + 28 * i)) / 2) - 5 + 10 * (i % 2))
              for i in range(21)]
    call("drawZigzagLine along the hills (%d points)" % len(zigzag), view.drawZigzagLine,
         0, 0, zigzag)


def select_lake(view):
    done = threading.Event()
    notices = []

    def on_notice(event, value):
        notices.append((event, value))
        done.set()

    call("SetUpdateMaskCB(on_notice)", view.SetUpdateMaskCB, on_notice)
    mask = Host.ImageBuffer(WIDTH, HEIGHT, 1, lake_mask())
    whole = (0, 0, WIDTH, HEIGHT)
    # The notice comes from the engine's thread; the lines it writes are
    # collected until it has come.
    with debugger_output() as lines:
        points = view.UpdateSelectionMask(mask, 1.0, whole, whole + (0.5,), 0, 0, WIDTH, HEIGHT)
        noticed = done.wait(10)
    tell("UpdateSelectionMask(lake mask)",
         "%d boundary points, first %r" % (len(points), points[:2]))
    if noticed:
        tell("notice from the engine's thread", "%s %s" % notices[0])
        print("  (the engine has drawn the boundary as marching ants)")
    else:
        print("  no completion notice within 10 s")
    for line in lines:
        print("      | " + line)
    call("MaskHitTest on the lake, on the sky", lambda: (view.MaskHitTest(mask, 100, 380),
                                                        view.MaskHitTest(mask, 100, 20)),
         describe=lambda hits: "%r, %r" % hits)
    call("TransformMaskPoints([(10, 10, 4)], 2.0, ...)", view.TransformMaskPoints,
         [(10, 10, 4)], 2.0, WIDTH, HEIGHT, 0, 0)
    call("AddIrregularLineBGImgShift() (ants step)", view.AddIrregularLineBGImgShift)
    call("SetUpdateMaskCB(None)", view.SetUpdateMaskCB, None)


def draw_graph(view, photo_path):
    # Fitted to at most half the size in each dimension: 320 x 200 pixels.
    pixels = call("GetBitmapFromImageFile(photo.png, %d, %d)" % (WIDTH // 2, HEIGHT // 2),
                  view.GetBitmapFromImageFile, photo_path, WIDTH // 2, HEIGHT // 2,
                  describe=lambda pixels: "None: the photograph did not load" if pixels is None
                  else "%d values (B, G, R, A a pixel)" % len(pixels))
    if pixels is None:
        return
    histogram = Scrivant.CHistogramDist()
    call("Host.FillHistogram(its record, pixels)", Host.FillHistogram, histogram.m_pHisdist,
         pixels)
    call("SetHistogramColor(teal bars, on dark grey)", view.SetHistogramColor,
         (200, 170, 40, 255), (36, 30, 28, 255))
    call("CleanDrawGraph()", view.CleanDrawGraph)
    call("SetHistigramColorComponent(2: green)", view.SetHistigramColorComponent, 2)
    call("DrawHistogramGraphByStructure(histogram)", view.DrawHistogramGraphByStructure,
         histogram)
    call("DrawTmpGraph() (the grid)", view.DrawTmpGraph)
    levels = [int(round(255 * (0.5 + 0.5 * math.sin(math.pi * (i / 255.0 - 0.5)))))
              for i in range(256)]
    call("SetToneCurveColor(amber)", view.SetToneCurveColor, (0, 200, 255, 255))
    call("DrawToneCurve(an S curve, 255, 256)", view.DrawToneCurve, levels, 255, 256)


def save(view, folder):
    for what in ("view", "graph"):
        path = os.path.join(folder, what + ".png")
        call("SaveGraphToImage(%s.png, %r)" % (what, what), view.SaveGraphToImage,
             unicode(path), unicode(what))


def on_new_thread(function):
    """Runs function on a thread of its own, outside any COM apartment, and
    waits for it; returns what it returned."""
    results = []
    worker = threading.Thread(target=lambda: results.append(function()))
    worker.start()
    worker.join()
    return results[0]


def end_view(held):
    """Lets the last reference to the view go, so that it is deleted."""
    del held[:]


def lifecycle(held):
    view = held[0]
    call("HideAllPoints() (cursor and shapes go)", view.HideAllPoints)
    call("ReleaseBuffer()", view.ReleaseBuffer)
    call("Uninitialize()", view.Uninitialize)
    call("AllocateBuffer() afterwards", view.AllocateBuffer)
    del view
    call("del view", end_view, held, describe=lambda _: "deleted")
    orphans = [call("Scrivant() on a new thread", on_new_thread, Scrivant.Scrivant,
                    describe=a_view)]
    call("AllocateBuffer() on that thread's view", orphans[0].AllocateBuffer)
    call("del that view", end_view, orphans, describe=lambda _: "deleted")


STEPS = [
    ("The photograph in the view, with overlays and lines drawn by the engine", draw_view),
    ("A selection mask of the lake, and its completion notice", select_lake),
    ("The photograph loaded from its file: histogram and tone curve", draw_graph),
    ("Both canvases saved", save),
]


def main():
    global Host, Scrivant
    source = sys.argv[1] if len(sys.argv) > 1 else "build"
    build = None if source == "--installed" else os.path.abspath(source)
    default_output = "scrivant-demo" if build is None else os.path.join(build, "demo")
    output = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else default_output)
    if not os.path.isdir(output):
        os.makedirs(output)
    folder = tempfile.mkdtemp(prefix="scrivant-demo-")
    try:
        prepare_registry(build, folder)
        import Host
        import Scrivant
        photo = paint_photo()
        photo_path = os.path.join(output, "photo.png")
        write_png(photo_path, photo, WIDTH, HEIGHT)
        print("The demo painted a %d x %d photograph: %s" % (WIDTH, HEIGHT,
                                                              os.path.relpath(photo_path)))
        print("\n0. A view on a thread in a COM apartment")
        call("Host.CoInitialize()", Host.CoInitialize)
        held = [call("Scrivant()", Scrivant.Scrivant, describe=a_view)]
        arguments = [(photo,), (), (unicode(photo_path),), (output,)]
        for number, ((heading, step), extra) in enumerate(zip(STEPS, arguments), 1):
            print("\n%d. %s" % (number, heading))
            step(held[0], *extra)
        print("\n5. The end of a view, and a view made outside any COM apartment")
        lifecycle(held)
        Host.CoUninitialize()
        print("\nLook at %s and %s." % (os.path.relpath(os.path.join(output, "view.png")),
                                       os.path.relpath(os.path.join(output, "graph.png"))))
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
