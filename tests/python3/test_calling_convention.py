"""Under Python 3 the module's functions take their arguments as an array
(METH_FASTCALL) rather than a tuple; what a caller sees is the same: the
interpreter's own count errors, no keywords, the overload picked by the count
and the tests of its arguments, the refusal naming the argument."""
import re
import unittest

import _Scrivant
from scrivant_testing import ViewTestCase

# The interpreter's message for a count that its unpacking of a tuple refuses.
COUNT = r"^%s expected %d arguments?, got %d$"
NO_ELLIPSE_FORM = ("Wrong number of arguments for overloaded function 'Scrivant_DrawEllipse'.\n"
                   "  Possible C/C++ prototypes are:\n"
                   "    DrawEllipse(int,int,int,int,int,int)\n"
                   "    DrawEllipse(int,int,int,int,int)\n")


class CallingConventionTest(ViewTestCase):
    def test_refusals(self):
        view = self.view.this
        for name, args, error, message in [
            ("Scrivant_AllocateBuffer", (), TypeError, COUNT % ("Scrivant_AllocateBuffer", 1, 0)),
            ("Scrivant_AllocateBuffer", (view, 1), TypeError,
             COUNT % ("Scrivant_AllocateBuffer", 1, 2)),
            ("Scrivant_SetRedEyeColorComponent", (view,), TypeError,
             COUNT % ("Scrivant_SetRedEyeColorComponent", 2, 1)),
            ("new_Scrivant", (view,), TypeError, COUNT % ("new_Scrivant", 0, 1)),
            ("Scrivant_SetRedEyeColorComponent", (view, "2"), TypeError,
             r"^in method 'Scrivant_SetRedEyeColorComponent', argument 2 of type 'int'$"),
            ("Scrivant_DrawEllipse", (view, 1, 2, 3, 4), NotImplementedError,
             "^" + re.escape(NO_ELLIPSE_FORM) + "$"),
            ("Scrivant_DrawEllipse", (view, 1, 2, 3, 4, 5, "2"), NotImplementedError,
             "^" + re.escape(NO_ELLIPSE_FORM) + "$"),
        ]:
            with self.subTest(name=name, args=args):
                with self.assertRaisesRegex(error, message):
                    self.checked(getattr(_Scrivant, name), *args)
                self.assertEqual(self.calls(), [])

    def test_keywords_are_refused(self):
        with self.assertRaisesRegex(TypeError,
                                    r"^Scrivant_AllocateBuffer\(\) takes no keyword arguments$"):
            _Scrivant.Scrivant_AllocateBuffer(self.view.this, flag=1)
        self.assertEqual(self.calls(), [])

    def test_the_count_picks_the_overload(self):
        view = self.view.this
        for args, style in [((1, 2, 3, 4, 5), 1), ((1, 2, 3, 4, 5, 2), 2)]:
            with self.subTest(args=args):
                # Given as a list and as a tuple subclass, unpacked by the caller.
                for given in (list(args), type("Args", (tuple,), {})(args)):
                    self.assertEqual(self.checked(_Scrivant.Scrivant_DrawEllipse, view, *given), 0)
                    self.assertEqual(self.calls(), [("DrawEllipse", [1, 2, 3, 4, 5, style])])


if __name__ == "__main__":
    unittest.main()
