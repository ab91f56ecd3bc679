"""The overlay commands and the two colour forms, as the user interface calls
them, against the recording engine registered for the process."""
import unittest

import Scrivant
from scrivant_testing import E_FAIL, ViewTestCase

# The type of an integer too large for a machine word: long on 2.7, where a
# double parameter takes both int and long; int on Python 3.
LONG = type(2 ** 64)


class UninitialisingInt(object):
    """A colour element whose conversion uninitialises the drawing object."""

    def __init__(self, view):
        self.view = view

    def __int__(self):
        self.view.Uninitialize()
        return 7

    __index__ = __int__  # what Python 3.10 and later call for an integer


class ColourFormsTest(ViewTestCase):
    def test_argb_colour_is_packed_by_adding_components(self):
        rows = [
            ((255, 0, 0, 0), 0xFF000000),
            ((1, 2, 3, 4), 0x01020304),
            ((0, 0, 0, 256), 0x00000100),
            ((0, 0, 0, -1), 0xFFFFFFFF),
            ((-1, 0, 0, 0), 0xFF000000),
            ((0, 1, -1, 0), 0x0000FF00),
            ((1, 2, 3), 0),             # wrong length: nothing stored
            ([1, 2, 3, 4], 0),          # not a tuple
            ((1, 2, "x", 4), 0x01020000),  # the parse stored the first two
            ((1, 2, 3, 2 ** 31), 0x01020300),
        ]
        for colour, packed in rows:
            self.assertEqual(self.checked(self.view.DrawArrow, 1, 2, 3, colour), 0, colour)
            self.assertEqual(self.calls(), [("DrawArrow", [1, 2, 3, packed])], colour)

    def test_four_byte_colour_keeps_the_low_eight_bits_of_each_element(self):
        rows = [
            ((1, 2, 3, 4), [1, 2, 3, 4]),
            ((256, -1, 300, 0), [0, 255, 44, 0]),
            ((1, 2), [1, 2, 0, 0]),                 # missing elements stay 0
            ((1, "x", None, 4), [1, 0, 0, 4]),      # so do non-integers
            ((1, 2, 3, 4, 5), [1, 2, 3, 4]),
            ((2 ** 40 + 7, 2 ** 70, 0, 0), [7, 0, 0, 0]),
            ([1, 2, 3, 4], [0, 0, 0, 0]),           # not a tuple
            (None, [0, 0, 0, 0]),
        ]
        for colour, bytes_seen in rows:
            self.assertEqual(self.checked(self.view.SetIrregularLineStyle, True, colour, False),
                             0, colour)
            self.assertEqual(self.calls(), [("SetIrregularLineStyle", [1, bytes_seen, 0])],
                             colour)

    def test_colour_whose_reading_uninitialises_the_object(self):
        rows = [
            ("DrawArrow", lambda colour: (1, 2, 3, colour)),
            ("DrawSpotRemovalEllipse", lambda colour: (1, 2, 3, 4, colour, 1, True, True)),
            ("SetIrregularLineStyle", lambda colour: (True, colour, True)),
        ]
        for method, arguments in rows:
            view = Scrivant.Scrivant()
            colour = (UninitialisingInt(view), 0, 0, 0)
            self.assertEqual(self.checked(getattr(view, method), *arguments(colour)), E_FAIL,
                             method)
        self.assertEqual(self.calls(), [])


# (method, arguments after the object, engine operation, what reached it)
FORWARDS = [
    ("SetRedEyeColorComponent", (2,), "SetColorComponent", [1, [2]]),
    ("DrawEllipse", (1, 2, 3, 4, 5), "DrawEllipse", [1, 2, 3, 4, 5, 1]),
    ("DrawEllipse", (1, 2, 3, 4, 5, 0), "DrawEllipse", [1, 2, 3, 4, 5, 0]),
    ("DrawRedEyeCursor", (1, -2, 3, True), "DrawRedEyeCursor", [1, -2, 3, 1]),
    ("DrawBrushCursor", (1, 2, 3, 4, 5, -1, 0, 1, u"Brush \u00e9"), "DrawBrushCursor",
     [1, 2, 3, 4, 5, -1, 0, 1, u"Brush \u00e9"]),
    ("DrawSpotRemovalCursor", (5, 6, 7, 0), "DrawSpotRemovalCursor", [5, 6, 7, 0]),
    ("DrawSpotRemovalEllipse", (1.5, 2.5, 3, LONG(4), (255, 1, 2, 3), 2, True, 0),
     "DrawSpotRemovalEllipse", [1.5, 2.5, 3.0, 4.0, 0xFF010203, 2, 1, 0]),
    ("DrawArrow", (10, 20, -45, (1, 2, 3, 4)), "DrawArrow", [10, 20, -45, 0x01020304]),
    ("SetIrregularLineStyle", (False, (9, 8, 7, 6), 7), "SetIrregularLineStyle",
     [0, [9, 8, 7, 6], 1]),
    ("HideAllPoints", (), "HideAllPoints", []),
]


class ForwardingTest(ViewTestCase):
    def test_each_method_forwards_and_returns_the_engines_code(self):
        for index, (method, args, operation, engine_args) in enumerate(FORWARDS):
            code = -100 - index
            self.engine.set_result(operation, code)
            self.assertEqual(self.checked(getattr(self.view, method), *args), code, method)
            self.assertEqual(self.calls(), [(operation, engine_args)], method)


if __name__ == "__main__":
    unittest.main()
