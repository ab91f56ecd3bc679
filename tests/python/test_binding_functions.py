"""The _Scrivant module as a whole: its function table, argument counts,
overload dispatch of Scrivant_InitBuffer, null objects and registration."""
import inspect
import re
import sys
import types
import unittest

import Host
import Scrivant
import _BindingProbe
import _Scrivant
from scrivant_testing import (E_FAIL, E_INVALIDARG, POINTER_TYPE_NAME, PYTHON3,
                              EngineTestCase, argument_spec, claimed_length, help_faults,
                              run_fresh)

# The proxy classes, and the functions of a class that are not its methods.
CLASSES = [Scrivant.Scrivant, Scrivant.CHistogramDist]
CLASS_FUNCTIONS = ["new_%s", "delete_%s", "%s_swigregister"]
MEMBER_ACCESSORS = ["CHistogramDist_m_pHisdist_set", "CHistogramDist_m_pHisdist_get"]
STANDARD_ATTRIBUTES = ["__doc__", "__file__", "__name__", "__package__"] + (
    ["__loader__", "__spec__"] if PYTHON3 else [])

# The text of each overloaded function that no form fits.
MISMATCHES = {
    "Scrivant_InitBuffer":
    "Wrong number of arguments for overloaded function 'Scrivant_InitBuffer'.\n"
    "  Possible C/C++ prototypes are:\n"
    "    InitBuffer(char *,int,int,int,char *)\n"
    "    InitBuffer(char *,int,int,int)\n",
    "Scrivant_DrawEllipse":
    "Wrong number of arguments for overloaded function 'Scrivant_DrawEllipse'.\n"
    "  Possible C/C++ prototypes are:\n"
    "    DrawEllipse(int,int,int,int,int,int)\n"
    "    DrawEllipse(int,int,int,int,int)\n",
    "Scrivant_UpdateSelectionMask":
    "Wrong number of arguments for overloaded function 'Scrivant_UpdateSelectionMask'.\n"
    "  Possible C/C++ prototypes are:\n"
    "    UpdateSelectionMask(IImageBuffer *,double,PyObject *,PyObject *,int,int,int,int,bool)\n"
    "    UpdateSelectionMask(IImageBuffer *,double,PyObject *,PyObject *,int,int,int,int)\n",
}
REGION = (0, 1, 4, 3)
ROI = (1, 0, 2, 2, 0.5)

# What no char * takes: unicode under 2.7; under Python 3, where a str is
# taken as UTF-8, a str that has no UTF-8 form.
NOT_A_CHAR_TEXT = [u"\udc80"] + ([] if PYTHON3 else [u"GRAY"])


def shown_parameters(function):
    """A function's parameters as help() shows them."""
    if hasattr(inspect, "signature"):
        return str(inspect.signature(function))
    return inspect.formatargspec(*inspect.getargspec(function))


# Made outside a COM apartment, the objects of these tests have no engine.
class ModuleTest(unittest.TestCase):
    def test_holds_exactly_the_proxy_functions_without_docstrings(self):
        # Each public method of a proxy class has its function, and the
        # module holds nothing else but the classes' own functions.
        expected = set(STANDARD_ATTRIBUTES + MEMBER_ACCESSORS)
        for cls in CLASSES:
            expected.update(pattern % cls.__name__ for pattern in CLASS_FUNCTIONS)
            expected.update("%s_%s" % (cls.__name__, name) for name, value in vars(cls).items()
                            if not name.startswith("_") and inspect.isfunction(value))
        self.assertEqual(sorted(vars(_Scrivant)), sorted(expected))
        self.assertIsNone(_Scrivant.__doc__)
        for name in set(expected) - set(STANDARD_ATTRIBUTES):
            function = getattr(_Scrivant, name)
            self.assertIsInstance(function, types.BuiltinFunctionType, name)
            self.assertIsNone(function.__doc__, name)

    def test_wrong_count_is_the_interpreters_type_error(self):
        rows = [
            ("new_Scrivant", (1,)),
            ("delete_Scrivant", ()),
            ("Scrivant_AllocateBuffer", ()),
            ("Scrivant_ReleaseBuffer", (None, None)),
            ("Scrivant_swigregister", ()),
            ("Scrivant_swigregister", (Scrivant.Scrivant, Scrivant.Scrivant)),
        ]
        for name, args in rows:
            with self.assertRaises(TypeError) as raised:
                getattr(_Scrivant, name)(*args)
            self.assertIn(name, str(raised.exception))

    def test_swigregister_with_the_class_returns_none(self):
        self.assertIsNone(_Scrivant.Scrivant_swigregister(Scrivant.Scrivant))
        # Registering again replaces the registration and drops what it held.
        held = sys.getrefcount(Scrivant.Scrivant)
        for _ in range(3):
            _Scrivant.Scrivant_swigregister(Scrivant.Scrivant)
        self.assertEqual(sys.getrefcount(Scrivant.Scrivant), held)

    def test_new_scrivant_gives_an_owning_pointer_object(self):
        this = _Scrivant.new_Scrivant()
        try:
            self.assertEqual(type(this).__name__, POINTER_TYPE_NAME)
            self.assertIn("'Scrivant *'", repr(this))
            self.assertIn("%x" % int(this), repr(this))
            self.assertTrue(this.own())
        finally:
            _Scrivant.delete_Scrivant(this)
        self.assertFalse(this.own())

    def test_proxy_methods_have_named_parameters_and_a_docstring(self):
        self.assertEqual(help_faults(vars(Scrivant.Scrivant)), [])
        self.assertEqual(argument_spec(Scrivant.Scrivant.InitBuffer).args,
                         ["self", "pixels", "width", "height", "pixel_format"])

    def test_proxy_help_names_each_parameter_and_only_exported_results(self):
        methods = [(name, method) for name, method in sorted(vars(Scrivant.Scrivant).items())
                   if not name.startswith("_") and inspect.isfunction(method)]
        for name, method in methods:
            doc = method.__doc__
            for parameter in argument_spec(method).args[1:]:
                self.assertTrue(re.search(r"\b%s\b" % parameter, doc), (name, parameter))
            for code in re.findall(r"\b[SE]_[A-Z]+\b", doc):
                self.assertEqual(Scrivant.result_name(getattr(Scrivant, code)), code, name)
        # A default that picks the shorter form shows the value it stands for.
        shown = [shown_parameters(getattr(Scrivant.Scrivant, name))
                 for name in ("InitBuffer", "DrawEllipse", "UpdateSelectionMask")]
        self.assertTrue(shown[0].endswith("pixel_format=None)"), shown[0])
        self.assertTrue(shown[1].endswith("style=1)"), shown[1])
        self.assertTrue(shown[2].endswith("invert=False)"), shown[2])

    def test_result_names(self):
        rows = [
            (0, "S_OK"), (1, "S_FALSE"), (-2147467259, "E_FAIL"), (0x80004005, "E_FAIL"),
            (-2147467261, "E_POINTER"), (-2147024809, "E_INVALIDARG"),
            (-2147418113, "E_UNEXPECTED"), (-2147024882, "E_OUTOFMEMORY"),
            (-2147024891, "E_ACCESSDENIED"), (0x80004321, "0x80004321"), (2, "0x00000002"),
        ]
        for code, name in rows:
            self.assertEqual(Scrivant.result_name(code), name)
            if not name.startswith("0x"):
                self.assertEqual(getattr(Scrivant, name), (code + 2**31) % 2**32 - 2**31)
        self.assertEqual(Scrivant.Scrivant().AllocateBuffer(), Scrivant.E_FAIL)
        self.assertRaises(TypeError, Scrivant.result_name, "E_FAIL")

    def test_proxy_text_names_its_pointer_object(self):
        proxy = Scrivant.Scrivant()
        self.assertEqual(repr(proxy), "<Scrivant.Scrivant; proxy of %r>" % proxy.this)
        bare = Scrivant.Scrivant.__new__(Scrivant.Scrivant)
        self.assertEqual(repr(bare), "<Scrivant.Scrivant; no native object>")


class CallTest(EngineTestCase):
    def setUp(self):
        super(CallTest, self).setUp()
        self.scrivant = Scrivant.Scrivant()
        self.addCleanup(self.__dict__.pop, "scrivant", None)
        self.calls()

    def test_null_or_foreign_object_is_refused(self):
        for name in ["Scrivant_Uninitialize", "Scrivant_AllocateBuffer",
                     "Scrivant_ReleaseBuffer"]:
            for self_value in (None, 5, Scrivant.Scrivant.__new__(Scrivant.Scrivant)):
                with self.assertRaises(TypeError) as raised:
                    getattr(_Scrivant, name)(self_value)
                self.assertEqual(str(raised.exception),
                                 "in method '%s', argument 1 of type 'Scrivant *'" % name)
        self.assertEqual(self.calls(), [])

    def test_delete_of_none_deletes_nothing(self):
        self.assertIsNone(_Scrivant.delete_Scrivant(None))
        self.assertEqual(self.engine.live_engines(), 1)

    def test_delete_disowns_and_deletes_once(self):
        this = _Scrivant.new_Scrivant()
        self.assertEqual(self.engine.live_engines(), 2)
        self.assertIsNone(_Scrivant.delete_Scrivant(this))
        self.assertFalse(this.own())
        self.assertEqual(self.engine.live_engines(), 1)
        del this
        self.assertEqual(self.engine.live_engines(), 1)

    def test_a_deleted_object_is_refused_and_never_deleted_again(self):
        for given in ("pointer object", "proxy"):
            proxy = Scrivant.Scrivant()
            this = proxy.this
            self.assertIsNone(_Scrivant.delete_Scrivant(this if given == "pointer object" else proxy))
            self.assertEqual((this.own(), int(this)), (False, 0), given)
            self.assertEqual(self.engine.live_engines(), 1)
            other = Scrivant.Scrivant()  # may take the freed address
            # (function, arguments)
            uses = [
                ("Scrivant_Uninitialize", (proxy,)),
                ("Scrivant_AllocateBuffer", (this,)),
                ("Scrivant_InitBuffer", (proxy, b"ab", 1, 1)),
            ]
            for name, args in uses:
                with self.assertRaises(TypeError) as raised:
                    getattr(_Scrivant, name)(*args)
                self.assertEqual(str(raised.exception),
                                 "in method '%s', argument 1 of type 'Scrivant *'" % name)
            self.assertRaises(TypeError, proxy.Uninitialize)
            for again in (this, proxy):
                self.assertIsNone(_Scrivant.delete_Scrivant(again))
            self.assertEqual(self.engine.live_engines(), 2, given)
            self.assertEqual(self.calls(), [])
            del proxy, this, uses, args
            self.assertEqual(self.engine.live_engines(), 2, given)
            self.assertEqual(other.Uninitialize(), 0)

    def test_an_object_deleted_while_a_later_argument_converts_is_refused(self):
        victim = Scrivant.Scrivant()
        text = _BindingProbe.static_text()  # a char * pointer object
        looks = []

        class DeletesOnSecondLook(object):
            # The overload test looks at "this" first, the conversion second.
            @property
            def this(self):
                looks.append(1)
                if len(looks) == 2:
                    _Scrivant.delete_Scrivant(victim)
                return text

        with self.assertRaises(TypeError) as raised:
            _Scrivant.Scrivant_InitBuffer(victim, DeletesOnSecondLook(), 1, 1)
        self.assertEqual(str(raised.exception),
                         "in method 'Scrivant_InitBuffer', argument 1 of type 'Scrivant *'")
        self.assertEqual(len(looks), 2)
        self.assertEqual(self.calls(), [])

    def test_collecting_the_proxy_deletes_the_object(self):
        del self.scrivant
        self.assertEqual(self.engine.live_engines(), 0)

    def test_methods_reach_the_engine(self):
        s = self.scrivant
        self.engine.set_result("ReleaseBuffer", E_INVALIDARG)
        self.assertEqual([s.AllocateBuffer(), s.ReleaseBuffer(), s.Uninitialize()],
                         [0, E_INVALIDARG, 0])
        self.assertEqual(self.calls(), [("AllocateBuffer", []), ("ReleaseBuffer", [])])
        self.assertEqual(s.AllocateBuffer(), E_FAIL)

    def test_init_buffer_forms(self):
        data = b"ab\0cdef"
        # (arguments after self, what reaches the engine's InitBuffer)
        rows = [
            ((data, 3, 4), [data, 7, 3, 4, None]),
            ((data, 3, 4, None), [data, 7, 3, 4, None]),
            ((b"abc", True, -1, "GRAY"), [b"abc", 3, 1, -1, b"GRAY"]),
            ((b"abc", 1, 1, b"GRAY"), [b"abc", 3, 1, 1, b"GRAY"]),
            ((b"", 3, 4), [b"", 0, 3, 4, None]),
        ]
        for args, engine_args in rows:
            self.assertEqual(_Scrivant.Scrivant_InitBuffer(self.scrivant, *args), 0)
            self.assertEqual(self.calls(), [("InitBuffer", engine_args)], args)
        # The engine wiped its private copy, not the caller's string.
        self.assertEqual(data, b"ab" + b"\0" + b"cdef")

    def test_init_buffer_refuses_data_longer_than_an_int_counts(self):
        for length in (2 ** 31, 2 ** 32 - 1, 2 ** 32 + 8):
            for form in [(1, 1), (1, 1, "BGRA")]:
                with claimed_length(length) as data:
                    with self.assertRaises(OverflowError) as raised:
                        self.scrivant.InitBuffer(data, *form)
                self.assertEqual(str(raised.exception),
                                 "in method 'Scrivant_InitBuffer', argument 2 of type 'char *': "
                                 "longer than 2147483647 bytes")
        self.assertEqual(self.calls(), [])

    def test_init_buffer_with_null_data_does_not_reach_the_engine(self):
        self.assertEqual(self.scrivant.InitBuffer(None, 3, 4), E_FAIL)
        self.assertEqual(self.calls(), [])

    def test_overloaded_functions_without_a_matching_form(self):
        s = self.scrivant
        mask = Host.ImageBuffer(4, 3, 1)
        rows = [
            ("Scrivant_InitBuffer", [
                (s, u"abc", 3, 4),
                (s, 5, 3, 4),
                (s, b"abc", 2 ** 31, 4),
                (s, b"abc", 3, 4.0),
                (s, b"abc", 3, 4, 5),
                (s, b"abc", 3),
                (s, b"abc", 3, 4, None, None),
                (5, b"abc", 3, 4),
                (),
            ] + [(s, b"abc", 3, 4, text) for text in NOT_A_CHAR_TEXT]),
            ("Scrivant_DrawEllipse", [
                (s, 1, 2, 3, 4, "5"),
                (s, 1, 2, 3, 4, 5, 6, 7),
                (s, 1, 2, 3, 4),
                (s, 1, 2, 3, 4, 5.0),
                (s, 1, 2, 3, 4, 5, 2 ** 31),
                ("s", 1, 2, 3, 4, 5),
            ]),
            ("Scrivant_UpdateSelectionMask", [
                (s, mask, 2.0, REGION, ROI, 10, -20, 4, 3, True, 0),
                (s, mask, 2.0, REGION, ROI, 10, -20, 4),
                (s, 5, 2.0, REGION, ROI, 10, -20, 4, 3),
                (s, mask, "2", REGION, ROI, 10, -20, 4, 3),
                (s, mask, 2.0, REGION, ROI, 10, -20, 4, 3, 1.5),
            ]),
        ]
        for function, argument_rows in rows:
            for args in argument_rows:
                with self.assertRaises(NotImplementedError) as raised:
                    getattr(_Scrivant, function)(*args)
                self.assertEqual(str(raised.exception), MISMATCHES[function], args)
        self.assertEqual(self.calls(), [])

    def test_overloaded_functions_refuse_a_null_object_after_dispatch(self):
        rows = [
            ("Scrivant_InitBuffer", (None, b"abc", 3, 4)),
            ("Scrivant_InitBuffer", (None, b"abc", 3, 4, None)),
            ("Scrivant_DrawEllipse", (None, 1, 2, 3, 4, 5)),
        ]
        for function, args in rows:
            with self.assertRaises(TypeError) as raised:
                getattr(_Scrivant, function)(*args)
            self.assertEqual(str(raised.exception),
                             "in method '%s', argument 1 of type 'Scrivant *'" % function)
        self.assertEqual(self.calls(), [])


class ArgumentTupleSubclassTest(unittest.TestCase):
    def test_the_argument_tuple_is_read_by_its_real_size(self):
        # A subclass of tuple that answers len() with more items than it has,
        # or fewer, given as the argument tuple itself (a call with *args
        # would copy it). Run in a child, where a read past the tuple's end is
        # a crash.
        code = """
            import ctypes, Host, _RecordingEngine, _Scrivant
            call = ctypes.pythonapi.PyObject_Call
            call.restype = ctypes.py_object
            call.argtypes = [ctypes.py_object, ctypes.py_object, ctypes.c_void_p]
            Host.CoInitialize()
            _RecordingEngine.register()
            s = _Scrivant.new_Scrivant()
            mask = Host.ImageBuffer(4, 3, 1)

            def lying(shift):
                class Lying(tuple):
                    def __len__(self):
                        return tuple.__len__(self) + shift
                return Lying

            rows = [
                ("Scrivant_DrawEllipse", (s,), 5),
                ("Scrivant_DrawEllipse", (s, 1, 2, 3, 4, 5), -5),
                ("Scrivant_InitBuffer", (s,), 4),
                ("Scrivant_InitBuffer", (s, b"ab", 1, 2), 1),
                ("Scrivant_UpdateSelectionMask", (s, mask), 8),
                ("Scrivant_AllocateBuffer", (), 1),
                ("Scrivant_AllocateBuffer", (s,), 3),
            ]
            for name, args, shift in rows:
                try:
                    result = call(getattr(_Scrivant, name), lying(shift)(args), None)
                except Exception as error:
                    result = type(error).__name__
                print("%s %d %s" % (name, len(args), result))
            """
        status, output, errors = run_fresh(code)
        self.assertEqual(status, 0, errors)
        self.assertEqual(output.splitlines(), [
            "Scrivant_DrawEllipse 1 NotImplementedError",
            "Scrivant_DrawEllipse 6 0",
            "Scrivant_InitBuffer 1 NotImplementedError",
            "Scrivant_InitBuffer 4 0",
            "Scrivant_UpdateSelectionMask 2 NotImplementedError",
            "Scrivant_AllocateBuffer 0 TypeError",
            "Scrivant_AllocateBuffer 1 0",
        ])


if __name__ == "__main__":
    unittest.main()
