"""The module against the real draw engine of build/registry.reg, one
end-to-end test for each family of methods. Pictures are checked by pixels
of the canvases the engine saves, read back with GetBitmapFromImageFile."""
import os
import threading
import unittest

import Host
import Scrivant
from scrivant_testing import S_OK, E_UNEXPECTED, E_INVALIDARG, RealEngineTestCase, run_fresh

text = type(u"")  # what a wchar_t * parameter takes: unicode on 2.7, str on 3

PHOTO = (0x60, 0x40, 0x20, 255)  # blue, green, red, alpha
WHITE = (255, 255, 255, 255)


def signed(argb):
    return argb - (1 << 32) if argb >= 1 << 31 else argb


class Canvas(object):
    """A saved canvas read back: pixel(x, y) is (blue, green, red, alpha)."""

    def __init__(self, view, folder, what, width, height):
        path = os.path.join(folder, what + ".png")
        assert view.SaveGraphToImage(text(path), text(what)) == S_OK
        self.values = view.GetBitmapFromImageFile(text(path), width, height)
        self.width = width

    def pixel(self, x, y):
        i = (y * self.width + x) * 4
        return tuple(self.values[i:i + 4])


class RealEngineCase(RealEngineTestCase):
    def make_view(self, width=64, height=48):
        view = Scrivant.Scrivant()
        self.assertEqual(view.InitBuffer(bytes(bytearray(PHOTO)) * (width * height),
                                         width, height), S_OK)
        self.assertEqual(view.AllocateBuffer(), S_OK)
        return view

    def saved(self, view, what="view", width=64, height=48):
        return Canvas(view, self.folder, what, width, height)


class LifecycleAndBuffersTest(RealEngineCase):
    def test_a_scrivant_gets_the_cairo_engine(self):
        view = Scrivant.Scrivant()
        # Only the real engine checks the photo against its size and wants
        # one before the layer.
        self.assertEqual(view.AllocateBuffer(), E_UNEXPECTED)
        self.assertEqual(view.InitBuffer(b"abc", 1, 1), E_INVALIDARG)
        data = b"\x10\x20\x30\xff" * 6
        self.assertEqual(view.InitBuffer(data, 3, 2), S_OK)
        self.assertEqual(view.InitBuffer(data, 2, 3, "BGRA"), S_OK)
        self.assertEqual(view.InitBuffer(data, 24, 1, "GRAY"), S_OK)
        self.assertEqual(view.InitBuffer(data, 3, 2, "RGB"), E_INVALIDARG)
        self.assertEqual(data, b"\x10\x20\x30\xff" * 6)  # the caller's string is left alone
        self.assertEqual(view.AllocateBuffer(), S_OK)
        self.assertEqual(view.ReleaseBuffer(), S_OK)
        self.assertEqual(view.AllocateBuffer(), E_UNEXPECTED)
        self.assertEqual(view.Uninitialize(), S_OK)


class OverlaysTest(RealEngineCase):
    def test_cursor_and_shapes_show_and_hide(self):
        view = self.make_view()
        self.assertEqual(view.DrawBrushCursor(20, 20, 8, 0, 3, signed(0xFFFFFFFF), 0, 0, u"b"),
                         S_OK)
        self.assertEqual(view.DrawArrow(50, 40, 90, (255, 0, 255, 0)), S_OK)
        canvas = self.saved(view)
        self.assertEqual(canvas.pixel(28, 20), WHITE)  # the cursor's right edge
        self.assertEqual(canvas.pixel(50, 44), (0, 255, 0, 255))  # the arrow's head
        self.assertEqual(canvas.pixel(40, 10), PHOTO)
        self.assertEqual(view.HideAllPoints(), S_OK)
        canvas = self.saved(view)
        self.assertEqual(canvas.pixel(28, 20), PHOTO)
        self.assertEqual(canvas.pixel(50, 44), PHOTO)


class MaskTest(RealEngineCase):
    def test_points_notice_and_ants(self):
        view = self.make_view()
        notices = []
        arrived = threading.Event()

        def on_notice(event, value):
            notices.append((event, value))
            arrived.set()

        self.assertTrue(view.SetUpdateMaskCB(on_notice))
        rows = [b"\0" * 64] * 10 + [b"\0" * 10 + b"\xff" * 4 + b"\0" * 50] * 4 + [b"\0" * 64] * 34
        mask = Host.ImageBuffer(64, 48, 1, b"".join(rows))
        points = view.UpdateSelectionMask(mask, 1.0, (0, 0, 64, 48), (0, 0, 64, 48, 0.5), 0, 0,
                                          64, 48)
        # The outline of the 4 x 4 square at (10, 10), row by row.
        expected = [(x, y, 255) for y in range(10, 14) for x in range(10, 14)
                    if x in (10, 13) or y in (10, 13)]
        self.assertEqual(points, expected)
        self.assertTrue(arrived.wait(20))
        self.assertEqual(notices, [("MASK_UPDATE_COMPLETE", u"0x1")])
        self.assertEqual([type(arg) for arg in notices[0]], [str, text])
        self.assertTrue(view.SetUpdateMaskCB(None))
        self.assertIn(self.saved(view).pixel(10, 10), [(0, 0, 0, 255), WHITE])
        self.assertEqual(view.TransformMaskPoints([(3, 5, 2)], 1.5, 64, 48, 0, 0), [(4, 7, 3)])


    def test_notices_take_the_interpreter_lock_in_a_process_without_threads(self):
        # Until a Python thread starts, the interpreter runs without its lock
        # (and nothing here may import ctypes, which creates it). Registering
        # a callback for the engine's thread must create the lock, or notices
        # run Python at the same time as the main thread, which crashes.
        status, output, errors = run_fresh("""
            import gc, time, Host, Scrivant
            Host.CoInitialize()
            view = Scrivant.Scrivant()
            seen = []
            view.SetUpdateMaskCB(lambda event, value: seen.append([{} for _ in range(200)]))
            mask = Host.ImageBuffer(32, 32, 1, b"\\xff" * 1024)
            for _ in range(100):
                view.UpdateSelectionMask(mask, 1.0, (0, 0, 32, 32), (0, 0, 32, 32, 0.5), 0, 0,
                                         32, 32)
                garbage = [[{} for _ in range(50)] for _ in range(20)]
                gc.collect()
            for _ in range(6000):  # bounded only so that a lost notice ends the child
                if seen:
                    break
                time.sleep(0.01)
            view.SetUpdateMaskCB(None)
            print(len(seen) > 0)
            """)
        self.assertEqual(status, 0, errors)
        self.assertEqual(output.split(), ["True"])


class LinesTest(RealEngineCase):
    def test_irregular_and_zigzag_lines(self):
        view = self.make_view()
        self.assertEqual(view.SetIrregularLineStyle(False, (255, 0, 0, 255), False), S_OK)
        self.assertEqual(view.UpdateIrregularLine([(5, 5, 0), (25, 5, 0)], False, 2.0), S_OK)
        self.assertEqual(view.drawZigzagLine(0, 0, [(2, 40), (60, 40)]), S_OK)
        canvas = self.saved(view)
        self.assertEqual(canvas.pixel(30, 10), (255, 0, 0, 255))  # zoom 2: row 10
        self.assertEqual(canvas.pixel(30, 40), (0x1D, 0x7B, 0x92, 255))  # the zigzag colour
        self.assertEqual(view.AddIrregularLineBGImgShift(), S_OK)


class GraphsAndSavingTest(RealEngineCase):
    def test_histogram_tone_curve_and_saving(self):
        view = Scrivant.Scrivant()
        self.assertEqual(view.SetHistogramColor((0, 0, 255, 255), (0, 0, 0, 255)), S_OK)
        self.assertEqual(view.SetHistigramColorComponent(1), S_OK)  # red alone, bar colour
        histogram = Scrivant.CHistogramDist()
        # 64 pixels, half of them with red 100, half with red 200: the peak
        # is clamped to 64 / 32 = 2, so both bars reach the top.
        Host.FillHistogram(histogram.m_pHisdist, [0, 0, 100, 255] * 32 + [0, 0, 200, 255] * 32)
        self.assertEqual(view.DrawHistogramGraphByStructure(histogram), S_OK)
        self.assertEqual(view.SetToneCurveColor((255, 255, 255, 255)), S_OK)
        self.assertEqual(view.DrawToneCurve([128] * 256, 255, 256), S_OK)  # row 128
        graph = self.saved(view, "graph", 256, 256)
        self.assertEqual(graph.pixel(100, 0), (0, 0, 255, 255))
        self.assertEqual(graph.pixel(150, 200), (0, 0, 0, 255))
        self.assertEqual(graph.pixel(30, 128), WHITE)
        self.assertEqual(view.CleanDrawGraph(), S_OK)
        self.assertEqual(self.saved(view, "graph", 256, 256).pixel(100, 0), (0, 0, 0, 255))
        self.assertEqual(view.SaveGraphToImage(u"x.png", u"neither"), E_INVALIDARG)
        self.assertEqual(view.SaveGraphToImage(text(os.path.join(self.folder, "no", "x.png")),
                                               u"graph"), -2147467259)  # E_FAIL
        self.assertEqual(view.SaveGraphToImage(text(os.path.join(self.folder, "a.png\x00.txt")),
                                               u"graph"), E_INVALIDARG)
        self.assertEqual(sorted(os.listdir(self.folder)), ["graph.png"])


if __name__ == "__main__":
    unittest.main()
