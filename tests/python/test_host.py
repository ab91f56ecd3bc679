"""The host stand-in: image buffers and COM apartments."""
import threading
import unittest

import Host
import Scrivant
import _Host
import _BindingProbe as probe
from scrivant_testing import PYTHON3, E_FAIL, EngineTestCase, claimed_length, help_faults


def outcome(call, *args):
    """What call(*args) returns, or its TypeError as a text."""
    try:
        return call(*args)
    except TypeError as error:
        return "TypeError: %s" % error


class ImageBufferTest(unittest.TestCase):
    def test_functions_and_methods_have_named_parameters_and_a_docstring(self):
        self.assertEqual(help_faults(vars(Host)) + help_faults(vars(Host.ImageBuffer)), [])

    def test_sizes_and_pixels(self):
        # (width, height, bytes per pixel, data, expected pixels)
        rows = [
            (2, 3, 4, None, b"\0" * 24),
            (2, 1, 1, b"ab", b"ab"),
            (3, 1, 2, b"\0\1\2\3\4\5", b"\0\1\2\3\4\5"),
            (0, 5, 4, None, b""),
            (0, 5, 4, b"", b""),
        ]
        for width, height, bytes_per_pixel, data, pixels in rows:
            image = Host.ImageBuffer(width, height, bytes_per_pixel, data)
            self.assertEqual((image.width, image.height, image.bytes_per_pixel, image.pixels),
                             (width, height, bytes_per_pixel, pixels))
            self.assertEqual(probe.describe_image(image), (width, height, bytes_per_pixel))

    def test_refused_sizes_and_data(self):
        rows = [
            ((2, 2, 1, b"abc"), ValueError),
            ((2, 2, 1, b"abcde"), ValueError),
            ((-1, 2, 1), ValueError),
            ((2, 2, 0), ValueError),
            ((65536, 65536, 4), ValueError),
            # Byte counts past the int range, also where the product wraps to 0.
            ((4194304, 2097152, 2097152), ValueError),
            ((2147483647, 0, 2), ValueError),
            ((1, 1073741824, 2), ValueError),
            ((1073741824, 1, 2), ValueError),
            ((1, 1, 1, u"a"), TypeError),
            ((1.5, 1, 1), TypeError),
        ]
        for args, error in rows:
            self.assertRaises(error, Host.ImageBuffer, *args)

    def test_a_row_of_the_largest_byte_count_is_accepted(self):
        image = Host.ImageBuffer(2147483647, 0, 1)
        self.assertEqual((image.width, image.height, image.pixels), (2147483647, 0, b""))

    def test_pixels_can_be_replaced_with_as_many_bytes(self):
        image = Host.ImageBuffer(2, 1, 1, b"ab")
        image.pixels = b"cd"
        self.assertEqual(image.pixels, b"cd")
        with self.assertRaises(ValueError):
            image.pixels = b"c"
        self.assertEqual(image.pixels, b"cd")

    def test_pixel_data_from_a_buffer(self):
        # Python 3 copies pixel data from any C-contiguous buffer and lets
        # the buffer go; 2.7 takes a str only.
        refused = "TypeError: in method '%s', argument %d of type 'char *'"
        made = b"ab" if PYTHON3 else refused % ("new_ImageBuffer", 4)
        replaced = (None, b"ab") if PYTHON3 else (refused % ("ImageBuffer_SetPixels", 2), b"--")
        growing = bytearray(b"ab")
        for data in (growing, memoryview(b"-ab")[1:]):
            self.assertEqual(outcome(lambda: Host.ImageBuffer(2, 1, 1, data).pixels), made)
            image = Host.ImageBuffer(2, 1, 1, b"--")
            self.assertEqual((outcome(setattr, image, "pixels", data), image.pixels), replaced)
        growing.extend(b"cd")  # a buffer still held could not grow
        self.assertEqual(outcome(setattr, image, "pixels", None), "TypeError: pixel data must be %s"
                         % ("a bytes-like object" if PYTHON3 else "a str"))

    def test_pixel_data_longer_than_an_int_counts_is_refused(self):
        image = Host.ImageBuffer(1, 1, 1, b"a")
        with claimed_length(2 ** 32 + 1) as data:
            with self.assertRaises(OverflowError):
                image.pixels = data
            with self.assertRaises(OverflowError):
                Host.ImageBuffer(1, 1, 1, data)
        self.assertEqual(image.pixels, b"a")

    def test_this_is_an_owning_image_buffer_pointer(self):
        image = Host.ImageBuffer(1, 1, 1)
        self.assertIn("'IImageBuffer *'", repr(image.this))
        self.assertTrue(image.this.own())

    def test_a_deleted_image_is_refused_and_never_deleted_again(self):
        image = Host.ImageBuffer(1, 1, 1)
        for _ in range(2):
            self.assertIsNone(_Host.delete_ImageBuffer(image))
        with self.assertRaises(TypeError):
            image.width
        self.assertIsNone(probe.describe_image(image))  # null, as for None

    def test_lock_behaviours_and_counts(self):
        # (behaviour, what a consumer reads, locks, unlocks)
        rows = [
            (Host.LOCK_NORMALLY, (True, b"abcd"), 1, 1),
            (Host.LOCK_FAILS, (False, None), 1, 0),
            (Host.LOCK_GIVES_NULL_BUFFER, (True, None), 1, 1),
        ]
        for behaviour, read, locks, unlocks in rows:
            image = Host.ImageBuffer(2, 2, 1, b"abcd")
            image.set_lock_behaviour(behaviour)
            self.assertEqual(probe.read_image(image), read)
            self.assertEqual((image.lock_count, image.unlock_count), (locks, unlocks))
        self.assertRaises(ValueError, image.set_lock_behaviour, 3)

    def test_accessors_refuse_what_is_not_a_host_image(self):
        with self.assertRaises(TypeError) as raised:
            Host.ImageBuffer.width.fget(probe.static_text())
        self.assertEqual(str(raised.exception),
                         "in method 'ImageBuffer_GetWidth', argument 1 of type 'IImageBuffer *'")


class IntArrayTest(unittest.TestCase):
    def test_values_that_do_not_read_as_ints_are_refused(self):
        class Raising(object):
            def __iter__(self):
                raise KeyError("iteration")

            def __int__(self):
                raise KeyError("conversion")

            __index__ = __int__  # what Python 3.10 and later call for an integer

        # What the values' own iteration or conversion raises becomes the
        # refusal; a value out of the int range is an overflow.
        rows = [(Raising(), TypeError), ([1, Raising()], TypeError), (5, TypeError),
                ([1, "2"], TypeError), ([2 ** 31], OverflowError), ([2 ** 80], OverflowError)]
        for values, error in rows:
            self.assertRaises(error, Host.IntArray, values)


class ApartmentTest(EngineTestCase):
    def allocate_in_new_thread(self, enter_apartment):
        results = []

        def run():
            if enter_apartment:
                results.append(Host.CoInitialize())
            results.append(Scrivant.Scrivant().AllocateBuffer())
            if enter_apartment:
                results.append(Host.CoUninitialize())

        thread = threading.Thread(target=run)
        thread.start()
        thread.join()
        return results

    def test_an_object_gets_its_engine_only_inside_an_apartment(self):
        self.assertEqual(self.allocate_in_new_thread(True), [0, 0, None])
        self.assertEqual(self.allocate_in_new_thread(False), [E_FAIL])


if __name__ == "__main__":
    unittest.main()
