"""Argument kinds and results, seen through _BindingProbe.

Each probe function takes one argument kind and echoes what the native side
received. A row of a table is (value, expected): expected is what the echo
returns, or Refused(exception type, message). A row whose outcome Python 3
changes says so through PYTHON3: there a str is unicode, which a char *
takes as UTF-8 where 2.7 refuses unicode, and bytes given for a wide text
decode as UTF-8 where 2.7 decodes a str as ASCII.
"""
import unittest

import Host
import _BindingProbe as probe
from scrivant_testing import PYTHON3, claimed_length

FLOAT_MAX = 3.4028234663852886e38

long = type(2 ** 64)  # 2.7's long, Python 3's int
unicode = type(u"")


class Refused(object):
    def __init__(self, error, message):
        self.error = error
        self.message = message


def refused(function, kind, error=TypeError):
    return Refused(error, "in method '%s', argument 1 of type '%s'" % (function, kind))


class FloatSubclass(float):
    pass


class UnicodeSubclass(unicode):
    pass


class CarriesThis(object):
    def __init__(self, this):
        self.this = this


class ThisRaises(object):
    @property
    def this(self):
        raise RuntimeError("no this here")


class ThisShadowed(object):
    """A class attribute "this" wins over the instance's own entry."""

    def __init__(self, this, decoy=5):
        self.__dict__["this"] = decoy
        self.carried = this

    this = property(lambda self: self.carried)


class ConversionTest(unittest.TestCase):
    def check_rows(self, function, rows):
        for value, expected in rows:
            if isinstance(expected, Refused):
                with self.assertRaises(expected.error) as raised:
                    function(value)
                self.assertEqual(str(raised.exception), expected.message, repr(value))
            else:
                self.assertEqual(function(value), expected, repr(value))

    def test_int(self):
        no = refused("echo_int", "int")
        self.check_rows(probe.echo_int, [
            (5, 5), (True, 1), (False, 0), (long(2147483647), 2147483647),
            (-2147483648, -2147483648), (long(2147483648), no), (2147483648, no),
            (long(-2147483649), no), (2.5, no), ("1", no), (None, no),
        ])

    def test_bool(self):
        no = refused("echo_bool", "bool")
        self.check_rows(probe.echo_bool, [
            (True, True), (False, False), (7, True), (0, False), (long(1), True),
            (2.5, no), ("1", no), (None, no), (2 ** 40, no),
        ])
        self.assertIs(probe.echo_bool(7), True)

    def test_double(self):
        no = refused("echo_double", "double")
        self.check_rows(probe.echo_double, [
            (2.5, 2.5), (7, 7.0), (10 ** 20, 1e20), (FloatSubclass(1.5), 1.5), (True, 1.0),
            (10 ** 400, no), ("1.0", no), (None, no),
        ])

    def test_float_is_narrowed_and_range_checked(self):
        no = refused("echo_float", "float")
        overflow = refused("echo_float", "float", OverflowError)
        self.check_rows(probe.echo_float, [
            (0.1, 0.10000000149011612), (FLOAT_MAX, FLOAT_MAX), (-FLOAT_MAX, -FLOAT_MAX), (3, 3.0),
            (1e39, overflow), (-1e39, overflow), (float("inf"), overflow),
            (float("-inf"), overflow), ("x", no), (None, no),
        ])
        nan = probe.echo_float(float("nan"))
        self.assertNotEqual(nan, nan)

    def test_char_pointer(self):
        no = refused("echo_char", "char *")
        self.check_rows(probe.echo_char, [
            ("abc", "abc"), (b"abc", "abc"), (None, None), (probe.static_text(), "probe text"),
            (u"abc", "abc" if PYTHON3 else no), (u"\udc80", no), (5, no),
            (probe.static_wide_text(), no),
        ])

    def test_string_with_length(self):
        no = refused("echo_string_with_length", "char *")
        self.check_rows(probe.echo_string_with_length, [
            (b"ab\0cdef", (b"ab\0cdef", 7)), (b"", (b"", 0)), (None, (None, -1)),
            (probe.static_text(), (b"probe text", 10)), (u"abc", no),
        ])
        # The length is a parameter of its own: the next argument is number 3.
        self.assertEqual(probe.string_with_length_then_int(b"ab", 5), 5)
        with self.assertRaises(TypeError) as raised:
            probe.string_with_length_then_int(b"ab", "5")
        self.assertEqual(str(raised.exception),
                         "in method 'string_with_length_then_int', argument 3 of type 'int'")

    def test_string_with_length_is_refused_when_an_int_cannot_count_it(self):
        too_long = ("in method 'string_with_length_then_int', argument 1 of type 'char *': "
                    "longer than 2147483647 bytes")
        # (claimed length, refused); the function reads the length, not the bytes.
        for length, refused in [(2 ** 31 - 1, False), (2 ** 31, True), (2 ** 32 - 1, True),
                                (2 ** 32 + 8, True)]:
            with claimed_length(length) as text:
                if not refused:
                    self.assertEqual(probe.string_with_length_then_int(text, 7), 7)
                    continue
                with self.assertRaises(OverflowError) as raised:
                    probe.string_with_length_then_int(text, 7)
            self.assertEqual(str(raised.exception), too_long, length)

    def test_wide_const_text_is_a_copy_released_after_the_call(self):
        no = refused("echo_wide_const", "wchar_t const *")
        # (text, copies alive during the call)
        self.check_rows(probe.echo_wide_const, [
            (u"\u20ac uro", (u"\u20ac uro", 1)), ("ascii", (u"ascii", 1)),
            (b"ascii", (u"ascii", 1)), (u"", (u"", 1)), (None, (None, 0)),
            (probe.static_wide_text(), (u"wide probe text", 0)),
            (u"\u20ac".encode("utf-8"), (u"\u20ac", 1) if PYTHON3 else no),
            (b"caf\xe9", no), (5, no), (probe.static_text(), no),
        ])
        self.assertEqual(probe.live_wide_copies(), 0)

    def test_wide_const_copy_is_released_when_a_later_argument_is_refused(self):
        with self.assertRaises(TypeError) as raised:
            probe.echo_wide_const_then_int(u"text", "not an int")
        self.assertEqual(str(raised.exception),
                         "in method 'echo_wide_const_then_int', argument 2 of type 'int'")
        self.assertEqual(probe.live_wide_copies(), 0)

    def test_wide_text_takes_unicode_only(self):
        no = Refused(TypeError, "Unicode string expected")
        self.check_rows(probe.echo_wide, [
            (u"\u20ac", u"\u20ac"), (UnicodeSubclass(u"sub"), u"sub"),
            (b"abc", no), (None, no), (probe.static_wide_text(), no),
        ])

    def test_wrapped_pointer(self):
        image = Host.ImageBuffer(3, 2, 4)
        # A pointer object of the probe's own type for the same image: the
        # module's own pointer objects take a shorter way than other modules'.
        own = probe.same_image(image)
        decoy = probe.same_image(Host.ImageBuffer(5, 5, 1))
        no = refused("describe_image", "IImageBuffer *")
        self.check_rows(probe.describe_image, [
            (image, (3, 2, 4)), (image.this, (3, 2, 4)), (CarriesThis(image.this), (3, 2, 4)),
            (CarriesThis(image), (3, 2, 4)), (None, None), (ThisShadowed(image.this), (3, 2, 4)),
            (own, (3, 2, 4)), (CarriesThis(own), (3, 2, 4)), (ThisShadowed(own, decoy), (3, 2, 4)),
            (CarriesThis(probe.static_text()), no),
            (ThisRaises(), no), (probe.static_text(), no), (5, no), ("abc", no),
        ])

    def test_wrapped_pointer_follows_a_class_changed_after_use(self):
        image = Host.ImageBuffer(3, 2, 4)
        for this in (image.this, probe.same_image(image)):
            class Proxy(object):
                def __init__(self, this):
                    self.this = this

            proxy = Proxy(this)
            self.assertEqual(probe.describe_image(proxy), (3, 2, 4))
            Proxy.this = property(lambda self: 5)
            with self.assertRaises(TypeError):
                probe.describe_image(proxy)

    def test_object_passes_unchanged(self):
        for value in (None, 5, "text", [1, 2], object()):
            self.assertIs(probe.echo_object(value), value)

    def test_results(self):
        self.assertIsNone(probe.nothing())
        self.assertIs(probe.echo_bool(1), True)
        self.assertIs(type(probe.echo_int(-2147483648)), int)
        image = Host.ImageBuffer(1, 1, 1)
        same = probe.same_image(image)
        self.assertFalse(same.own())
        self.assertEqual(int(same), int(image.this))
        self.assertIsNone(probe.same_image(None))

    def test_wrong_count_is_the_interpreters_error(self):
        for args in [(), (1, 2)]:
            with self.assertRaises(TypeError) as raised:
                probe.echo_int(*args)
            self.assertIn("echo_int", str(raised.exception))


if __name__ == "__main__":
    unittest.main()
