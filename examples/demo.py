"""What the photo editor's user interface does with _Scrivant, step by step.

Usage: demo.py BUILD_DIR [OUTPUT_DIR]   (make demo runs it; OUTPUT_DIR is
BUILD_DIR/demo unless given)

The demo works in a registry file of its own: it turns the diagnostic
messages on with the `reg` tool and registers the draw engine of the build
tree. It paints a photograph of its own (a lake below mountains), shows it in
the view with a brush cursor, an ellipse, a spot-removal ellipse, an arrow, a
free-hand line and a zigzag line over it, selects the lake with a mask and
waits for the completion notice, then loads the photograph from its file and
draws its histogram and a tone curve. It writes photo.png, view.png and
graph.png to OUTPUT_DIR. Lines the module writes to the debugger output
(standard error) are shown under the step that wrote them.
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

ENGINE_CLSID = "{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}"
DIAG_KEY = r"HKLM\SoftWare\Vandrel\Tintara6"
E_FAIL = -2147467259
WIDTH, HEIGHT = 640, 400
SHORE = 282  # the lake starts about here


def reg(build, *args):
    with open(os.devnull, "w") as quiet:
        subprocess.check_call([os.path.join(build, "bin", "reg")] + list(args), stdout=quiet)


def prepare_registry(build, folder):
    """A registry file with the diagnostics on and the engine registered."""
    path = os.path.join(folder, "registry.reg")
    os.environ["SCRIVANT_REGISTRY_FILE"] = path
    engine = os.path.join(build, "lib", "libdrawengine.so")
    reg(build, "add", DIAG_KEY, "/v", "DumpMsg", "/t", "REG_DWORD", "/d", "1", "/f")
    reg(build, "add", r"HKCR\CLSID\%s\InprocServer32" % ENGINE_CLSID, "/ve", "/d", engine, "/f")
    print("A registry file of this run, made with the reg tool: diagnostics on, and the")
    print("draw engine %s registered" % os.path.relpath(engine))


@contextlib.contextmanager
def debugger_output():
    """Shows what native code writes to standard error inside the block."""
    sys.stdout.flush()
    saved = os.dup(2)
    sink = tempfile.TemporaryFile()
    os.dup2(sink.fileno(), 2)
    try:
        yield
    finally:
        os.dup2(saved, 2)
        os.close(saved)
        sink.seek(0)
        for line in sink.read().splitlines():
            print("      | " + line)
        sink.close()


def tell(label, text):
    print("  %-44s -> %s" % (label, text))


def show(label, value):
    tell(label, repr(value) + ("   (E_FAIL: no engine)" if value == E_FAIL else ""))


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
                color = mix((58, 112, 52), (92, 140, 66), math.sin(x / 5.0 + y) * 0.5 + 0.5)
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
            pixels[i:i + 4] = chr(b) + chr(g) + chr(r) + "\xff"
    return str(pixels)


def write_png(path, bgra, width, height):
    """A plain 8-bit RGB PNG of BGRA pixels."""
    rows = []
    for y in range(height):
        row = bytearray(width * 3)
        line = bgra[y * width * 4:(y + 1) * width * 4]
        row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append("\x00" + str(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write("\x89PNG\r\n\x1a\n")
        f.write(chunk("IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk("IDAT", zlib.compress("".join(rows), 6)))
        f.write(chunk("IEND", ""))


def lake_mask():
    """One byte a pixel: 255 on the lake, 0 elsewhere."""
    rows = []
    for y in range(HEIGHT):
        rows.append("".join("\xff" if y >= shore(x) else "\x00" for x in range(WIDTH)))
    return "".join(rows)


# ---- the steps ------------------------------------------------------------

def draw_view(view, photo):
    print("\n1. The photograph in the view, with overlays and lines drawn by the engine")
    show("InitBuffer(photo, %d, %d)" % (WIDTH, HEIGHT), view.InitBuffer(photo, WIDTH, HEIGHT))
    show("AllocateBuffer()", view.AllocateBuffer())
    show("DrawBrushCursor over the lake, labelled",
         view.DrawBrushCursor(150, 334, 40, 22, 2, argb(255, 255, 255, 255), 0, 1,
                              u"Brush 80 px"))
    show("DrawEllipse round the sun, dashed", view.DrawEllipse(416, 30, 108, 108, 2, 2))
    show("DrawSpotRemovalEllipse on the dust spot",
         view.DrawSpotRemovalEllipse(180.0, 70.0, 19.0, 19.0, (255, 255, 64, 64), 2, False, True))
    show("DrawArrow pointing at it", view.DrawArrow(200, 90, 135, (255, 255, 214, 0)))
    peak = [(300 + 70 * math.cos(a) + 6 * math.sin(5 * a), 150 + 42 * math.sin(a))
            for a in [i * 2 * math.pi / 48 for i in range(48)]]
    line = [(int(x), int(y), 1 if i % 12 == 0 else 0) for i, (x, y) in enumerate(peak)]
    show("SetIrregularLineStyle(dashed, yellow, closed)",
         view.SetIrregularLineStyle(True, (0, 230, 255, 255), True))
    show("UpdateIrregularLine round a peak (%d points)" % len(line),
         view.UpdateIrregularLine(line, False, 1.0))
    zigzag = [(40 + 28 * i, int(hills(40 + 28 * i)) - 14 + 12 * (i % 2)) for i in range(21)]
    show("drawZigzagLine along the hills (%d points)" % len(zigzag),
         view.drawZigzagLine(0, 0, zigzag))


def select_lake(view, Host):
    print("\n2. A selection mask of the lake, and its completion notice")
    done = threading.Event()
    notices = []

    def on_notice(event, value):
        notices.append((event, value))
        done.set()

    show("SetUpdateMaskCB(on_notice)", view.SetUpdateMaskCB(on_notice))
    mask = Host.ImageBuffer(WIDTH, HEIGHT, 1, lake_mask())
    whole = (0, 0, WIDTH, HEIGHT)
    points = view.UpdateSelectionMask(mask, 1.0, whole, whole + (0.5,), 0, 0, WIDTH, HEIGHT)
    tell("UpdateSelectionMask(lake mask)",
         "%d boundary points, first %r" % (len(points), points[:2]))
    if done.wait(10):
        event, value = notices[0]
        tell("notice from the engine's thread", "%s %s" % (event, value))
        print("  (the engine has drawn the boundary as marching ants)")
    else:
        print("  no completion notice within 10 s")
    tell("MaskHitTest on the lake, on the sky",
         "%r, %r" % (view.MaskHitTest(mask, 100, 380), view.MaskHitTest(mask, 100, 20)))
    show("TransformMaskPoints([(10, 10, 4)], 2.0, ...)",
         view.TransformMaskPoints([(10, 10, 4)], 2.0, WIDTH, HEIGHT, 0, 0))
    show("AddIrregularLineBGImgShift() (ants step)", view.AddIrregularLineBGImgShift())
    show("SetUpdateMaskCB(None)", view.SetUpdateMaskCB(None))


def draw_graph(view, Host, Scrivant, photo_path):
    print("\n3. The photograph loaded from its file: histogram and tone curve")
    # Fitted to at most half the size in each dimension: 320 x 200 pixels.
    pixels = view.GetBitmapFromImageFile(photo_path, WIDTH // 2, HEIGHT // 2)
    if pixels is None:
        print("  GetBitmapFromImageFile -> None: the photograph did not load")
        return
    tell("GetBitmapFromImageFile(photo.png, %d, %d)" % (WIDTH // 2, HEIGHT // 2),
         "%d values (B, G, R, A a pixel)" % len(pixels))
    histogram = Scrivant.CHistogramDist()
    Host.FillHistogram(histogram.m_pHisdist, pixels)
    show("SetHistogramColor(light grey on dark)",
         view.SetHistogramColor((200, 200, 200, 255), (36, 30, 28, 255)))
    show("CleanDrawGraph()", view.CleanDrawGraph())
    show("SetHistigramColorComponent(0: all channels)", view.SetHistigramColorComponent(0))
    show("DrawHistogramGraphByStructure(histogram)", view.DrawHistogramGraphByStructure(histogram))
    show("DrawTmpGraph() (the grid)", view.DrawTmpGraph())
    levels = [int(round(255 * (0.5 + 0.5 * math.sin(math.pi * (i / 255.0 - 0.5)))))
              for i in range(256)]
    show("SetToneCurveColor(amber)", view.SetToneCurveColor((0, 200, 255, 255)))
    show("DrawToneCurve(an S curve, 255, 256)", view.DrawToneCurve(levels, 255, 256))


def save(view, folder):
    print("\n4. Both canvases saved")
    for what in ("view", "graph"):
        path = os.path.join(folder, what + ".png")
        show("SaveGraphToImage(%s.png, %r)" % (what, what),
             view.SaveGraphToImage(unicode(path), unicode(what)))


def lifecycle(view, Scrivant):
    print("\n5. The end of a view, and a view made outside any COM apartment")
    show("HideAllPoints() (cursor and shapes go)", view.HideAllPoints())
    show("ReleaseBuffer()", view.ReleaseBuffer())
    with debugger_output():
        show("Uninitialize()", view.Uninitialize())
    show("AllocateBuffer() afterwards", view.AllocateBuffer())
    results = []

    def work():
        orphan = Scrivant.Scrivant()
        results.append(orphan.AllocateBuffer())
        del orphan

    with debugger_output():
        worker = threading.Thread(target=work)
        worker.start()
        worker.join()
    show("AllocateBuffer() on that thread's view", results[0])


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    output = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "demo"))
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
        Host.CoInitialize()
        with debugger_output():
            view = Scrivant.Scrivant()
        draw_view(view, photo)
        select_lake(view, Host)
        draw_graph(view, Host, Scrivant, unicode(photo_path))
        save(view, output)
        lifecycle(view, Scrivant)
        with debugger_output():
            del view
        Host.CoUninitialize()
        print("\nLook at %s and %s." % (os.path.relpath(os.path.join(output, "view.png")),
                                       os.path.relpath(os.path.join(output, "graph.png"))))
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
