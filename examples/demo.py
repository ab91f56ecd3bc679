"""What the photo editor's user interface does with _Scrivant, step by step.

Usage: demo.py BUILD_DIR   (make demo runs it)

The demo works in a registry file of its own: it turns the diagnostic
messages on with the `reg` tool, registers a draw engine for the view, and
after each step shows the lines the module wrote to the debugger output
(standard error).
"""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import struct
import threading
import zlib

ENGINE_CLSID = "{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}"
DIAG_KEY = r"HKLM\SoftWare\Vandrel\Tintara6"
E_FAIL = -2147467259


def reg(build, *args):
    print("  $ reg " + " ".join(args))
    with open(os.devnull, "w") as quiet:
        subprocess.check_call([os.path.join(build, "bin", "reg")] + list(args), stdout=quiet)


def prepare_registry(build, folder):
    """A registry file with the diagnostics on and an engine registered."""
    path = os.path.join(folder, "registry.reg")
    os.environ["SCRIVANT_REGISTRY_FILE"] = path
    print("Registry file of this run: %s" % path)
    engine = os.path.join(build, "lib", "libdrawengine.so")
    label = "the draw engine"
    if not os.path.exists(engine):
        # Until the Cairo engine is built, the recording engine of the test
        # fixtures answers for it: it accepts every call and draws nothing.
        engine = os.path.join(build, "lib", "librecording_engine.so")
        label = "the recording engine (a test fixture that draws nothing)"
    reg(build, "add", DIAG_KEY, "/v", "DumpMsg", "/t", "REG_DWORD", "/d", "1", "/f")
    reg(build, "add", r"HKCR\CLSID\%s\InprocServer32" % ENGINE_CLSID, "/ve", "/d", engine, "/f")
    print("Draw engine: %s" % label)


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


def show(label, value):
    meaning = "   (E_FAIL: no engine)" if value == E_FAIL else ""
    print("  %-30s -> %r%s" % (label, value, meaning))


def in_apartment():
    import Host
    import Scrivant

    print("\n1. A view on the user interface's thread, inside a COM apartment")
    Host.CoInitialize()
    with debugger_output():
        view = Scrivant.Scrivant()
    photo = "\x80\x80\x80\xff" * 4  # a 2 x 2 grey photo, BGRA
    show("InitBuffer(photo, 2, 2)", view.InitBuffer(photo, 2, 2))
    show("AllocateBuffer()", view.AllocateBuffer())
    show("ReleaseBuffer()", view.ReleaseBuffer())
    with debugger_output():
        show("Uninitialize()", view.Uninitialize())
    show("AllocateBuffer() afterwards", view.AllocateBuffer())
    print("  del view")
    with debugger_output():
        del view
    Host.CoUninitialize()


def overlays_and_selection():
    import Host
    import Scrivant

    print("\n2. Overlays, a selection mask and its completion notice, as the user interface"
          " makes them")
    Host.CoInitialize()
    with debugger_output():
        view = Scrivant.Scrivant()
    view.InitBuffer("\x80\x80\x80\xff" * (64 * 48), 64, 48)  # a grey 64 x 48 photo
    view.AllocateBuffer()
    green = 0x7F00FF00  # ARGB, half transparent
    show("DrawBrushCursor(32, 24, ...)", view.DrawBrushCursor(32, 24, 10, 6, 1, green, 0, 1,
                                                              u"Brush"))
    show("DrawEllipse(10, 10, 20, 12, 2)", view.DrawEllipse(10, 10, 20, 12, 2))
    show("DrawSpotRemovalEllipse(...)",
         view.DrawSpotRemovalEllipse(40.0, 30.0, 6.0, 4.0, (255, 255, 0, 0), 1, False, True))
    show("DrawArrow(50, 10, 135, blue)", view.DrawArrow(50, 10, 135, (255, 0, 0, 255)))
    show("SetIrregularLineStyle(...)", view.SetIrregularLineStyle(True, (0, 255, 255, 255), False))
    show("UpdateIrregularLine(3 points)",
         view.UpdateIrregularLine([(5, 40, 1), (15, 30, 0), (25, 42, 0)], False, 1.0))
    show("drawZigzagLine(4 points)", view.drawZigzagLine(0, 0, [(5, 5), (15, 10), (25, 5),
                                                                (35, 10)]))

    # A mask with a selected 8 x 6 rectangle at (20, 16); one byte per pixel.
    rows = ["\0" * 64] * 16 + ["\0" * 20 + "\xff" * 8 + "\0" * 36] * 6 + ["\0" * 64] * 26
    mask = Host.ImageBuffer(64, 48, 1, "".join(rows))
    notices = []
    arrived = threading.Event()

    def on_mask_updated(event, value):
        notices.append((event, value))
        arrived.set()

    show("SetUpdateMaskCB(callback)", view.SetUpdateMaskCB(on_mask_updated))
    points = view.UpdateSelectionMask(mask, 1.0, (0, 0, 64, 48), (0, 0, 64, 48, 0.5), 0, 0, 64, 48)
    print("  %-30s -> %d boundary points, the first %r" % (
        "UpdateSelectionMask(mask, ...)", len(points or []), (points or [None])[0]))
    if arrived.wait(5):
        print("  %-30s -> callback%r" % ("notice, on the engine's thread", notices[0]))
    else:
        print("  no notice within 5 s (the recording engine sends none)")
    show("MaskHitTest(mask, 22, 18)", view.MaskHitTest(mask, 22, 18))
    show("MaskHitTest(mask, 2, 2)", view.MaskHitTest(mask, 2, 2))
    show("TransformMaskPoints(...)", view.TransformMaskPoints([(10, 10, 4)], 2.0, 64, 48, 0, 0))
    show("AddIrregularLineBGImgShift()", view.AddIrregularLineBGImgShift())
    show("HideAllPoints()", view.HideAllPoints())
    show("SetUpdateMaskCB(None)", view.SetUpdateMaskCB(None))
    with debugger_output():
        del view
    Host.CoUninitialize()


def outside_apartment():
    import Scrivant

    print("\n3. A view made on a thread outside any apartment gets no engine")
    results = []

    def work():
        orphan = Scrivant.Scrivant()
        results.append(orphan.AllocateBuffer())
        del orphan

    with debugger_output():
        worker = threading.Thread(target=work)
        worker.start()
        worker.join()
    show("AllocateBuffer()", results[0])


def write_photo(path, width, height):
    """A small PNG photo: colour gradients, so that its histogram has a shape."""
    rows = "".join("\0" + "".join(chr(x * 255 // width) + chr(y * 255 // height) +
                                   chr((x + y) * 127 // (width + height) + 64)
                                   for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write("\x89PNG\r\n\x1a\n" +
                chunk("IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk("IDAT", zlib.compress(rows)) + chunk("IEND", ""))


def graphs(build, folder):
    import Host
    import Scrivant

    print("\n4. An image loaded, its histogram and a tone curve drawn in the graph")
    Host.CoInitialize()
    with debugger_output():
        view = Scrivant.Scrivant()
    photo = os.path.join(folder, "photo.png")
    write_photo(photo, 320, 240)
    pixels = view.GetBitmapFromImageFile(photo, 160, 120)  # fitted: 160 x 120
    print("  GetBitmapFromImageFile(photo.png, 160, 120) -> %d items, first pixel %r"
          % (len(pixels), tuple(pixels[:4])))
    histogram = Scrivant.CHistogramDist()
    Host.FillHistogram(histogram.m_pHisdist, pixels)  # the application's component
    show("SetHistogramColor(bars, background)",
         view.SetHistogramColor((200, 160, 120, 255), (32, 32, 32, 255)))
    show("CleanDrawGraph()", view.CleanDrawGraph())
    show("DrawHistogramGraphByStructure(histogram)",
         view.DrawHistogramGraphByStructure(histogram))
    show("SetToneCurveColor(white)", view.SetToneCurveColor((255, 255, 255, 255)))
    gamma = [int(round(255 * (level / 255.0) ** 0.6)) for level in range(256)]
    show("DrawToneCurve(gamma 0.6, 256, 256)", view.DrawToneCurve(gamma, 256, 256))
    show("DrawTmpGraph()", view.DrawTmpGraph())
    graph = os.path.join(build, "graph.png")
    show("SaveGraphToImage(graph.png, graph)", view.SaveGraphToImage(unicode(graph), u"graph"))
    if os.path.exists(graph):
        print("  the graph is in %s" % graph)
    with debugger_output():
        del view
    Host.CoUninitialize()


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    folder = tempfile.mkdtemp(prefix="scrivant-demo-")
    try:
        prepare_registry(build, folder)
        in_apartment()
        overlays_and_selection()
        outside_apartment()
        graphs(build, folder)
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
