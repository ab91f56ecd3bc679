"""The process-wide type list that modules built on the binding runtime share.

The list is read with ctypes through its binary layout, as another module of
the application would read it. Scenarios that depend on import order run in
a fresh interpreter each.
"""
import ctypes
import json
import textwrap
import unittest

from scrivant_testing import PYTHON3, run_fresh


class TypeRecord(ctypes.Structure):
    pass


class CastEntry(ctypes.Structure):
    pass


class ModuleRecord(ctypes.Structure):
    pass


CastEntry._fields_ = [("type", ctypes.POINTER(TypeRecord)), ("converter", ctypes.c_void_p),
                      ("next", ctypes.POINTER(CastEntry)), ("prev", ctypes.POINTER(CastEntry))]
TypeRecord._fields_ = [("name", ctypes.c_char_p), ("str", ctypes.c_char_p),
                       ("dcast", ctypes.c_void_p), ("cast", ctypes.POINTER(CastEntry)),
                       ("clientdata", ctypes.c_void_p), ("owndata", ctypes.c_int)]
ModuleRecord._fields_ = [("types", ctypes.POINTER(ctypes.POINTER(TypeRecord))),
                         ("size", ctypes.c_size_t), ("next", ctypes.c_void_p),
                         ("type_initial", ctypes.c_void_p), ("cast_initial", ctypes.c_void_p),
                         ("clientdata", ctypes.c_void_p)]


class PointerObject(ctypes.Structure):
    _fields_ = [("ob_refcnt", ctypes.c_ssize_t), ("ob_type", ctypes.c_void_p),
                ("ptr", ctypes.c_void_p), ("ty", ctypes.c_void_p), ("own", ctypes.c_int),
                ("next", ctypes.c_void_p)]


SCRIVANT_TYPES = [
    ("_p_CHistogramDist", "CHistogramDist *"),
    ("_p_Gdiplus__Bitmap", "Gdiplus::Bitmap *"),
    ("_p_HistogramDist", "HistogramDist *"),
    ("_p_IImageBuffer", "IImageBuffer *"),
    ("_p_Scrivant", "Scrivant *"),
    ("_p_char", "char *|TCHAR *"),
    ("_p_double", "double *|DOUBLE *"),
    ("_p_float", "float *|FLOAT *"),
    ("_p_int", "int *"),
    ("_p_long", "long *|LRESULT *"),
    ("_p_long_long", "long long *|int64 *"),
    ("_p_unsigned_char", "unsigned char *|uint8 *"),
    ("_p_unsigned_int", "unsigned int *|WPARAM *"),
    ("_p_unsigned_long", "unsigned long *|ULONG_PTR *"),
    ("_p_unsigned_long_long", "unsigned long long *|uint64 *"),
    ("_p_unsigned_short", "unsigned short *|WORD *"),
    ("_p_wchar_t", "wchar_t *|WCHAR *"),
]


# Python 3's modules speak runtime version 4: the list is published as a
# capsule, and a module starts through PyInit_<name>, which answers it.
def list_head():
    """The address of the first module record, as the publishing module holds it."""
    if PYTHON3:
        import swig_runtime_data4
        pointer = ctypes.pythonapi.PyCapsule_GetPointer
        pointer.restype = ctypes.c_void_p
        pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
        return pointer(swig_runtime_data4.type_pointer_capsule,
                       b"swig_runtime_data4.type_pointer_capsule")
    import swig_runtime_data3
    as_void_ptr = ctypes.pythonapi.PyCObject_AsVoidPtr
    as_void_ptr.restype = ctypes.c_void_p
    as_void_ptr.argtypes = [ctypes.py_object]
    return as_void_ptr(swig_runtime_data3.type_pointer)


def start_module_again(module):
    """Runs a module's start function once more, as a second load of its library would."""
    library = ctypes.PyDLL(module.__file__)
    if PYTHON3:
        start = getattr(library, "PyInit_" + module.__name__)
        start.restype = ctypes.py_object
    else:
        start = getattr(library, "init" + module.__name__)
    start()


def text(name):
    """A name of a record (bytes under Python 3) as text."""
    return name.decode("ascii")


def cast_names(record):
    names = []
    cast = record.cast
    while cast:
        names.append(text(cast.contents.type.contents.name))
        cast = cast.contents.next
    return names


def snapshot():
    """[[(name, str, record address, [cast list names]) per record] per module]."""
    head = list_head()
    modules = []
    address = head
    while len(modules) < 100:
        module = ModuleRecord.from_address(address)
        modules.append([(text(record.name), text(record.str), ctypes.addressof(record),
                         cast_names(record))
                        for record in (module.types[i].contents for i in range(module.size))])
        address = module.next
        if address == head:
            break
    return modules


def pointer_fields(obj):
    return PointerObject.from_address(id(obj))


def run_fresh_json(code):
    """Runs code in a new interpreter with this module's helpers; returns what
    it prints as JSON, decoded."""
    status, output, errors = run_fresh("from test_binding_type_list import *\n" +
                                       textwrap.dedent(code))
    if status != 0:
        raise AssertionError(errors)
    return json.loads(output)


class SharingTest(unittest.TestCase):
    def check_shared(self, first, second):
        result = run_fresh_json("""
            import %s, %s, Host
            image = Host.ImageBuffer(1, 1, 1)
            print(json.dumps({"modules": snapshot(), "image_type": pointer_fields(image.this).ty}))
            """ % (first, second))
        modules = result["modules"]
        self.assertEqual(len(modules), 2)
        by_name = {}
        for records in modules:
            for name, _, address, casts in records:
                by_name.setdefault(name, set()).add(address)
                self.assertEqual(casts, [name])
        self.assertTrue(all(len(addresses) == 1 for addresses in by_name.values()), by_name)
        self.assertEqual(by_name["_p_IImageBuffer"], {result["image_type"]})
        scrivant = [records for records in modules if len(records) == len(SCRIVANT_TYPES)][0]
        self.assertEqual([(name, text) for name, text, _, _ in scrivant], SCRIVANT_TYPES)

    def test_host_first(self):
        self.check_shared("_Host", "_Scrivant")

    def test_scrivant_first(self):
        self.check_shared("_Scrivant", "_Host")

    def test_initialising_again_registers_nothing_twice(self):
        result = run_fresh_json("""
            import _Host, _Scrivant, _BindingProbe
            before = snapshot()
            for module in (_Scrivant, _Host, _BindingProbe):
                start_module_again(module)
            print(json.dumps([before, snapshot()]))
            """)
        self.assertEqual(len(result[0]), 3)
        self.assertEqual(result[0], result[1])

    def test_class_references_are_dropped_at_interpreter_end(self):
        status, output, errors = run_fresh("""
            import os, _Scrivant

            class Marker(object):
                def __del__(self, write=os.write):
                    write(1, b"released\\n")

            class Registered(object):
                __swig_destroy__ = Marker()

            _Scrivant.Scrivant_swigregister(Registered)
            del Registered.__swig_destroy__
            print("registered")
            """)
        self.assertEqual(status, 0, errors)
        self.assertEqual(output.split(), ["registered", "released"])


class LayoutTest(unittest.TestCase):
    def test_pointer_object_fields(self):
        import _BindingProbe
        import Host
        image = Host.ImageBuffer(1, 1, 1)
        fields = pointer_fields(image.this)
        self.assertEqual(fields.ptr, int(image.this))
        self.assertEqual(fields.own, 1)
        self.assertEqual(fields.next, None)
        record = TypeRecord.from_address(fields.ty)
        self.assertEqual((text(record.name), text(record.str)),
                         ("_p_IImageBuffer", "IImageBuffer *"))
        self.assertEqual(record.owndata, 1)  # Host.ImageBuffer is registered
        other = _BindingProbe.static_text()
        image.this.append(other)
        self.assertEqual(pointer_fields(image.this).next, id(other))


if __name__ == "__main__":
    unittest.main()
