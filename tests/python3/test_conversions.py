"""What Python 3's own types become in the native calls: bytes and any
C-contiguous buffer for pixel data, str as UTF-8 or bytes for other texts,
str only for wchar_t *. Driven through the recording engine and the probe
module, which echo what reached the native side."""
import array
import ctypes
import unittest

import Host
import _BindingProbe as probe
from scrivant_testing import ViewTestCase

PIXELS = b"\x01\x02\x03\x80"
NO_FORM_FITS = ("Wrong number of arguments for overloaded function 'Scrivant_InitBuffer'.\n"
                "  Possible C/C++ prototypes are:\n"
                "    InitBuffer(char *,int,int,int,char *)\n"
                "    InitBuffer(char *,int,int,int)\n")


class PixelDataTest(ViewTestCase):
    def test_any_contiguous_buffer_is_copied_once(self):
        for data in [PIXELS, bytearray(PIXELS), memoryview(PIXELS), array.array("B", PIXELS),
                     memoryview(bytearray(PIXELS * 2))[4:]]:
            with self.subTest(data=data):
                self.assertEqual(self.checked(self.view.InitBuffer, data, 1, 1), 0)
                self.assertEqual(self.calls(), [("InitBuffer", [PIXELS, 4, 1, 1, None])])

    def test_a_buffer_changed_after_the_call_changes_nothing_read(self):
        data = bytearray(PIXELS)
        self.checked(self.view.InitBuffer, data, 1, 1)
        data[0] = 0xFF
        self.assertEqual(self.calls()[0][1][0], PIXELS)

    def test_a_buffer_can_be_resized_after_the_call(self):
        data = bytearray(PIXELS)
        self.checked(self.view.InitBuffer, data, 1, 1)
        data.extend(b"more")  # refused while a view of it were still held

    def test_an_empty_buffer_without_an_address_is_no_bytes_rather_than_none(self):
        # An array that ctypes reads at address 0 offers a buffer of no bytes
        # with a null address; either kind of pixel data takes it as b"".
        nowhere = (ctypes.c_char * 0).from_address(0)
        image = Host.ImageBuffer(0, 0, 1)
        for data in [b"", nowhere]:
            with self.subTest(data=data):
                self.assertEqual(self.checked(self.view.InitBuffer, data, 3, 4), 0)
                self.assertEqual(self.calls(), [("InitBuffer", [b"", 0, 3, 4, None])])
                image.pixels = data
                self.assertEqual(image.pixels, b"")

    def test_what_is_no_contiguous_buffer_fits_no_form(self):
        strided = memoryview(PIXELS * 2)[::2]
        for data in [strided, 3.0, [1, 2, 3, 4], PIXELS.decode("latin-1")]:
            with self.subTest(data=data):
                with self.assertRaises(NotImplementedError) as raised:
                    self.checked(self.view.InitBuffer, data, 1, 1)
                self.assertEqual(str(raised.exception), NO_FORM_FITS)
                self.assertEqual(self.calls(), [])


class TextTest(unittest.TestCase):
    def test_char_pointers_take_str_as_utf8_and_bytes(self):
        for text, seen in [("h\u00e9", "h\u00e9"), (b"plain", "plain"), (None, None)]:
            with self.subTest(text=text):
                self.assertEqual(probe.echo_char(text), seen)
        self.assertEqual(probe.echo_string_with_length(b"a\x00b"), (b"a\x00b", 3))

    def test_text_without_utf8_form_and_str_with_a_length_are_refused(self):
        # A text with a length is bytes (pixel data), as 2.7 refuses unicode.
        for call, text in [(probe.echo_char, "\udc80"), (probe.echo_string_with_length, "ab")]:
            with self.subTest(call=call):
                with self.assertRaises(TypeError) as raised:
                    call(text)
                self.assertEqual(str(raised.exception),
                                 "in method '%s', argument 1 of type 'char *'" % call.__name__)

    def test_wide_text_takes_str_only(self):
        self.assertEqual(probe.echo_wide("wide \u20ac"), "wide \u20ac")
        for text in [b"bytes", bytearray(b"x"), 1, None]:
            with self.subTest(text=text):
                with self.assertRaises(TypeError) as raised:
                    probe.echo_wide(text)
                self.assertEqual(str(raised.exception), "Unicode string expected")

    def test_constant_wide_text_takes_str_and_utf8_bytes(self):
        for text, seen in [("\u20ac", "\u20ac"), ("\u20ac".encode("utf-8"), "\u20ac")]:
            with self.subTest(text=text):
                self.assertEqual(probe.echo_wide_const(text)[0], seen)
        with self.assertRaises(TypeError):
            probe.echo_wide_const(b"\xff")


class IntegerCheckTest(unittest.TestCase):
    def test_the_integer_checks_leave_a_pending_exception_as_it_was(self):
        class Integer(int):
            pass

        # (object, an int that a C long holds, and of exactly int)
        rows = [(-1, True, True), (0, True, True), (2 ** 63 - 1, True, True),
                (-2 ** 63, True, True), (2 ** 63, False, False), (-2 ** 63 - 1, False, False),
                (True, True, False), (Integer(-1), True, False), (Integer(2 ** 64), False, False),
                ("-1", False, False), (-1.0, False, False)]
        for value, fits, exact in rows:
            with self.subTest(value=value):
                self.assertEqual(probe.int_checks_while_error_pending(value), (fits, exact, True))


if __name__ == "__main__":
    unittest.main()
