"""Image files to pixel lists and image bytes to GDI+ bitmaps, through the
GDI+ layer over libgdiplus. Neither method uses the draw engine; the tests
run in an apartment with the recording engine registered all the same."""
import ctypes
import errno
import fcntl
import os
import shutil
import subprocess
import tempfile
import threading
import unittest

import _Scrivant
from scrivant_testing import (PYTHON3, ViewTestCase, capture_stderr, foreign_environment,
                              registry_file, run_fresh)

HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's python3, which has Pillow, writes the image files.
PIL_PYTHON = "/usr/bin/python3"

images = None


def setUpModule():
    global images
    images = tempfile.mkdtemp(prefix="scrivant-images-")
    subprocess.check_call([PIL_PYTHON, os.path.join(HERE, "make_test_images.py"), images],
                          env=foreign_environment())


def tearDownModule():
    shutil.rmtree(images)


def path(name):
    return os.path.join(images, name)


def byte_path(name):
    """The path of a file named by bytes, which need not be UTF-8."""
    return os.path.join(images.encode("utf-8"), name)


def pixels(items):
    """The (blue, green, red, alpha) quadruples of a pixel list."""
    return [tuple(items[i:i + 4]) for i in range(0, len(items), 4)]


# small.* holds these (red, green, blue, alpha) pixels, rows from the top.
SMALL = [
    (1, 2, 3, 4), (10, 20, 30, 128), (200, 100, 50, 255), (0, 0, 0, 0),
    (255, 255, 255, 255), (7, 8, 9, 10), (60, 70, 80, 90), (5, 4, 3, 2),
    (11, 22, 33, 44), (0, 128, 255, 255), (90, 91, 92, 93), (250, 251, 252, 253),
]


def bgra(rgba):
    red, green, blue, alpha = rgba
    return (blue, green, red, alpha)


class ImageLoadingTest(ViewTestCase):
    diagnostics = True

    def load(self, name, max_width=800, max_height=600):
        return self.engine.call_checked(self.view.GetBitmapFromImageFile, path(name), max_width,
                                        max_height)

    def test_known_pixels_in_blue_green_red_alpha_order(self):
        self.assertEqual(pixels(self.load("small.png")), [bgra(p) for p in SMALL])
        # Without alpha every pixel is opaque; lossless formats keep the colours.
        for name in ("small.bmp", "small.tif", "small.gif"):
            self.assertEqual(pixels(self.load(name)), [bgra(p[:3] + (255,)) for p in SMALL],
                             name)
        jpeg = self.load("small.jpg")
        self.assertEqual(len(jpeg), 4 * 12)
        self.assertEqual(jpeg[3::4], [255] * 12)

    def test_fit_limits_each_dimension_on_its_own(self):
        rows = [
            ((800, 600), 400 * 300),
            ((400, 300), 400 * 300),
            ((200, 600), 200 * 300),
            ((100, 100), 100 * 100),
            ((399, 1), 399 * 1),
        ]
        for (max_width, max_height), count in rows:
            for name in ("400x300.png", "400x300.jpg"):
                items = self.load(name, max_width, max_height)
                self.assertEqual(len(items), 4 * count, (name, max_width, max_height))
        unresized = self.load("400x300.png")
        self.assertEqual(unresized[:4], [56, 34, 12, 78])
        self.assertEqual(self.load("400x300.jpg")[3::4], [255] * 400 * 300)

    def test_files_that_give_none(self):
        os.mkdir(path("a-directory"))
        rows = [
            ("missing.png", 800, 600, "0x2"),
            ("a-directory", 800, 600, "0x5"),
            ("empty.png", 800, 600, None),
            ("not-an-image.png", 800, 600, None),
            ("huge-header.png", 800, 600, None),
            ("truncated.png", 800, 600, None),
            ("no-frames.tif", 800, 600, None),  # decoded without pixels
            (u"small.png\x00.txt", 800, 600, "0x7b"),  # a NUL would open small.png
            (u"small\ud800.png", 800, 600, "0x7b"),     # a lone surrogate no byte stands for
            ("400x300.png", 0, 600, None),   # the resized bitmap cannot be made
            ("400x300.png", 200, -1, None),
        ]
        for name, max_width, max_height, error in rows:
            with capture_stderr() as output:
                self.assertIsNone(self.load(name, max_width, max_height), name)
            expected = [] if error is None else [
                "[Scrivant] CreateFileW failed (Error:%s)" % error]
            self.assertEqual([line for line in output.lines() if line.strip()], expected, name)

    def test_a_file_beyond_what_a_32_bit_size_says_gives_none(self):
        # A PNG followed by a sparse 4 GiB: the low 32 bits of its size are
        # the PNG's own size, so reading only those would decode the PNG.
        with open(path("small.png"), "rb") as f:
            png = f.read()
        with open(path("beyond-4-gib.png"), "wb") as f:
            f.write(png)
            f.truncate(2 ** 32 + len(png))
        self.assertIsNone(self.load("beyond-4-gib.png"))
        os.remove(path("beyond-4-gib.png"))

    def test_path_forms(self):
        shutil.copy(path("small.png"), byte_path(u"caf\u00e9.png".encode("utf-8")))
        self.assertEqual(len(self.load(u"caf\u00e9.png")), 48)
        # A name that is not UTF-8: U+DC80..U+DCFF stand for its bytes 0x80..0xFF.
        shutil.copy(path("small.png"), byte_path(b"latin1-caf\xe9.png"))
        self.assertEqual(len(self.load(u"latin1-caf\udce9.png")), 48)
        self.assertEqual(len(self.engine.call_checked(
            self.view.GetBitmapFromImageFile, path("small.png").encode("utf-8"), 10, 10)), 48)
        with self.assertRaises(TypeError) as refused:
            self.view.GetBitmapFromImageFile(path("small.png"), 10, 2 ** 31)
        self.assertEqual(str(refused.exception),
                         "in method 'Scrivant_GetBitmapFromImageFile', argument 4 of type 'int'")

    def test_works_without_an_engine(self):
        self.view.Uninitialize()
        self.assertEqual(len(self.load("small.png")), 48)

    def test_other_threads_run_while_the_diagnostic_line_is_written(self):
        # Standard error is a full pipe, so the loading thread's line waits
        # for room that only this thread can make, which it can only do if
        # the loading thread let the lock go.
        reader, writer = os.pipe()
        fcntl.fcntl(writer, fcntl.F_SETFL, os.O_NONBLOCK)
        for size in (4096, 1):  # a write of up to 4096 bytes goes whole or not at all
            try:
                while True:
                    os.write(writer, b"." * size)
            except OSError as full:
                self.assertEqual(full.errno, errno.EAGAIN)
        fcntl.fcntl(writer, fcntl.F_SETFL, 0)
        saved = os.dup(2)
        os.dup2(writer, 2)
        results = []
        loader = threading.Thread(target=lambda: results.append(self.load("missing.png")))
        try:
            loader.start()
            written = b""
            while b"\n" not in written:
                written += os.read(reader, 65536).lstrip(b".")
        finally:
            os.dup2(saved, 2)
            for fd in (saved, writer, reader):
                os.close(fd)
        loader.join()
        self.assertEqual(results, [None])
        self.assertIn(b"CreateFileW failed (Error:0x2)", written)

    def test_reproducers_give_none_without_crash_or_hang(self):
        # Each of these once crashed or hung the interpreter: a child runs
        # them, and an alarm ends it if one hangs.
        os.mkfifo(path("pipe.png"))
        metafile = "Not a raster image: metafiles are not decoded"
        rows = [
            (path("pipe.png"), 800, 600, "CreateFileW failed (Error:0x5)"),  # FIFO, no writer
            ("/dev/zero", 800, 600, "CreateFileW failed (Error:0x5)"),
            # Metafiles: the stretch played them, their pixels were locked as
            # a bitmap's.
            (path("200x100.wmf"), 50, 50, metafile),
            (path("200x100.wmf"), 1000, 1000, metafile),
            (path("200x100.emf"), 50, 50, metafile),
            (path("200x100.emf"), 1000, 1000, metafile),
        ]
        with registry_file({"DumpMsg": 1}):
            code, output, errors = run_fresh("""
                import signal
                signal.alarm(60)
                import Host, Scrivant
                Host.CoInitialize()
                view = Scrivant.Scrivant()
                for row in %r:
                    print(view.GetBitmapFromImageFile(*row[:3]))
                """ % (rows,))
        self.assertEqual((code, output.split()), (0, ["None"] * len(rows)), errors)
        # Each call's line, among those of the view's making and end.
        expected = ["[Scrivant] " + row[3] for row in rows]
        self.assertEqual([line for line in errors.splitlines() if line in expected], expected)

    def test_a_pixel_list_too_large_for_memory_raises_memory_error(self):
        code, output, errors = run_fresh("""
            import resource, sys
            sys.path[:0] = %r
            import Host, Scrivant
            Host.CoInitialize()
            view = Scrivant.Scrivant()
            view.GetBitmapFromImageFile(%r, 8, 8)  # GDI+ starts, memory settles
            with open("/proc/self/statm") as statm:
                used = int(statm.read().split()[0]) * resource.getpagesize()
            resource.setrlimit(resource.RLIMIT_AS, (used + 300 * 2 ** 20, resource.RLIM_INFINITY))
            try:
                view.GetBitmapFromImageFile(%r, 4000, 3000)
            except MemoryError:
                print("MemoryError")
            print(len(view.GetBitmapFromImageFile(%r, 8, 8)))
            """ % (os.environ["PYTHONPATH"].split(os.pathsep), path("small.png"),
                   path("4000x3000.png"), path("small.png")))
        self.assertEqual((code, output.split()), (0, ["MemoryError", "48"]), errors)


def differences(items, reference):
    """The mean and the largest difference between two pixel lists' items."""
    gaps = [abs(a - b) for a, b in zip(items, reference)]
    return sum(gaps) / float(len(gaps)), max(gaps)


class ShrinkOnLoadTest(ViewTestCase):
    """A JPEG that the fit halves or more is decoded at a reduced scale before
    the stretch; the result must be the pixel list of the full decode but for
    resampling. smooth*.decoded.png hold the pixels Pillow decodes from each
    JPEG, so loading them goes through the full GDI+ decode and stretch."""

    HALVED = [(800, 600), (700, 500), (400, 300), (199, 149), (800, 300)]
    LESS = (801, 600)

    def load(self, name, max_width, max_height):
        return self.engine.call_checked(self.view.GetBitmapFromImageFile, path(name), max_width,
                                        max_height)

    def test_same_size_and_order_as_the_full_decode(self):
        for name in ("smooth", "smooth-progressive", "smooth-gray"):
            for fit in self.HALVED + [self.LESS]:
                items = self.load(name + ".jpg", *fit)
                reference = self.load(name + ".decoded.png", *fit)
                self.assertEqual(len(items), 4 * fit[0] * fit[1], (name, fit))
                self.assertEqual(items[3::4], [255] * fit[0] * fit[1], (name, fit))
                mean, largest = differences(items, reference)
                self.assertLess(mean, 1.0, (name, fit))
                self.assertLessEqual(largest, 8, (name, fit))

    def test_cmyk_gives_the_colours_pillow_gives(self):
        # At every fit, whether the APP14 marker announces the inverted
        # values or not; libgdiplus gave red and blue swapped.
        for name in ("smooth-cmyk.jpg", "smooth-cmyk-without-app14.jpg"):
            for fit in self.HALVED + [self.LESS, (1600, 1200)]:
                items = self.load(name, *fit)
                reference = self.load("smooth-cmyk.decoded.png", *fit)
                self.assertEqual(len(items), 4 * fit[0] * fit[1], (name, fit))
                mean, largest = differences(items, reference)
                self.assertLess(mean, 1.0, (name, fit))
                self.assertLessEqual(largest, 8, (name, fit))

    def test_truncated_jpeg_is_decoded_as_gdiplus_decodes_it(self):
        # GDI+ makes up the rows that the data no longer holds; shrinking on
        # load must not turn that into a failure.
        for fit in (self.HALVED[0], self.LESS):
            items = self.load("smooth-truncated.jpg", *fit)
            self.assertIsNotNone(items, fit)
            self.assertEqual(len(items), 4 * fit[0] * fit[1], fit)
            top_row = 4 * fit[0]
            reference = self.load("smooth.decoded.png", *fit)[:top_row]
            self.assertLess(differences(items[:top_row], reference)[0], 1.0, fit)


def bitmap_size(bitmap):
    """The (width, height) of the native image that a Gdiplus::Bitmap pointer
    object's bitmap holds, as libgdiplus reports it. The bitmap is an object
    with a virtual destructor whose first field is the native image."""
    gdiplus = ctypes.CDLL("libgdiplus.so.0")
    native = ctypes.c_void_p.from_address(int(bitmap) + ctypes.sizeof(ctypes.c_void_p)).value
    width, height = ctypes.c_uint(), ctypes.c_uint()
    statuses = (gdiplus.GdipGetImageWidth(ctypes.c_void_p(native), ctypes.byref(width)),
                gdiplus.GdipGetImageHeight(ctypes.c_void_p(native), ctypes.byref(height)))
    assert statuses == (0, 0), statuses
    return width.value, height.value


class BitmapFromBytesTest(ViewTestCase):
    def test_image_bytes_give_an_unowned_bitmap(self):
        for name in ("small.png", "small.jpg", "small.gif", "small.bmp", "small.tif"):
            with open(path(name), "rb") as f:
                data = f.read()
            self.assertIn(b"\0", data)  # passed in full, zero bytes included
            bitmap = self.view.g_fnCreateBitmapFromStream(data)
            self.assertIn("'Gdiplus::Bitmap *'", repr(bitmap), name)
            self.assertFalse(bitmap.own(), name)
            self.assertEqual(bitmap_size(bitmap), (4, 3), name)

    def test_image_bytes_from_a_buffer(self):
        # Python 3 decodes image bytes from any C-contiguous buffer, read in
        # place and let go after the call; 2.7 takes a str only.
        with open(path("small.png"), "rb") as f:
            growing = bytearray(f.read())
        seen = []
        for data in (growing, memoryview(bytes(growing))):
            try:
                seen.append(bitmap_size(self.view.g_fnCreateBitmapFromStream(data)))
            except TypeError as refused:
                seen.append(str(refused))
        growing.extend(b"more")  # a buffer still held could not grow
        self.assertEqual(seen, [(4, 3) if PYTHON3 else
                                "in method 'Scrivant_g_fnCreateBitmapFromStream', argument 2 of "
                                "type 'char *'"] * 2)

    def test_no_bitmap(self):
        with open(path("small.png"), "rb") as f:
            truncated = f.read()[:40]
        with open(path("200x100.wmf"), "rb") as f:
            metafile = f.read()
        for data in (b"", None, b"not an image", truncated, b"\0" * 64, metafile):
            with capture_stderr() as output:
                self.assertIsNone(self.engine.call_checked(self.view.g_fnCreateBitmapFromStream,
                                                           data), repr(data))
            self.assertEqual(output.lines(), [], repr(data))  # nor a decoder's complaint
        with self.assertRaises(TypeError) as refused:
            self.view.g_fnCreateBitmapFromStream(u"unicode")
        self.assertEqual(str(refused.exception),
                         "in method 'Scrivant_g_fnCreateBitmapFromStream', argument 2 of type "
                         "'char *'")


if __name__ == "__main__":
    unittest.main()
