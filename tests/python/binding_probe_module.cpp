// _BindingProbe: a test-only module built on the binding runtime. Each
// function takes one argument kind and echoes what the native side received,
// so that tests see every conversion, including kinds that _Scrivant's
// functions do not use yet, and the sharing of type records between modules.
#include <Python.h>

#include <cstring>
#include <cwchar>

#include "binding/arg_numbers.h"
#include "binding/arg_pointers.h"
#include "binding/arg_strings.h"
#include "binding/function_table.h"
#include "binding/pointer_object.h"
#include "binding/type_names.h"
#include "binding/wrapper.h"
#include "contracts/image_buffer.h"

namespace {

using namespace binding;

constexpr TypeName kTypes[] = {types::kIImageBuffer, types::kChar, types::kWchar};
TypeTable<kTypes> g_types;

char g_staticText[] = "probe text";
wchar_t g_staticWideText[] = L"wide probe text";

PyObject *StrOrNone(const char *text) {
  if (text == nullptr) Py_RETURN_NONE;
  return PyText_FromString(text);
}

PyObject *UnicodeOrNone(const wchar_t *text) {
  if (text == nullptr) Py_RETURN_NONE;
  return PyUnicode_FromWideChar(text, static_cast<Py_ssize_t>(std::wcslen(text)));
}

int EchoInt(int value) { return value; }
bool EchoBool(bool value) { return value; }
PyObject *EchoDouble(double value) { return PyFloat_FromDouble(value); }
PyObject *EchoFloat(float value) { return PyFloat_FromDouble(value); }
PyObject *EchoChar(char *text) { return StrOrNone(text); }

// (bytes or None, length)
PyObject *EchoStringWithLength(char *text, int length) {
  if (text == nullptr) return Py_BuildValue("(Oi)", Py_None, length);
  return Py_BuildValue("(Ni)", PyBytes_FromStringAndSize(text, length), length);
}

// (text or None, wide copies alive during the call)
PyObject *EchoWideConst(const wchar_t *text) {
  return Py_BuildValue("(Ni)", UnicodeOrNone(text), WideConstText::LiveCopies());
}

// Arguments after a string with length are numbered one higher.
int StringWithLengthThenInt(char *, int, int value) { return value; }

PyObject *EchoWideConstThenInt(const wchar_t *text, int) { return UnicodeOrNone(text); }
PyObject *EchoWide(wchar_t *text) { return UnicodeOrNone(text); }

PyObject *EchoObject(PyObject *object) {
  Py_INCREF(object);
  return object;
}

// (width, height, bytes per pixel) read through the interface, or None.
PyObject *DescribeImage(IImageBuffer *image) {
  if (image == nullptr) Py_RETURN_NONE;
  return Py_BuildValue("(iii)", image->GetWidth(), image->GetHeight(), image->GetBytesPerPixel());
}

// Locks the image, copies its bytes and unlocks it, as a consumer of images
// does: (False, None) when the lock fails, (True, None) for a null buffer,
// else (True, bytes).
PyObject *ReadImage(IImageBuffer *image) {
  if (image == nullptr) Py_RETURN_NONE;
  BYTE *buffer = nullptr;
  int width = 0;
  int height = 0;
  if (!image->LockBuffer(&buffer, &width, &height)) return Py_BuildValue("(OO)", Py_False, Py_None);
  PyObject *pixels = nullptr;
  if (buffer != nullptr) {
    const Py_ssize_t size = static_cast<Py_ssize_t>(width) * height * image->GetBytesPerPixel();
    pixels = PyBytes_FromStringAndSize(reinterpret_cast<const char *>(buffer), size);
  }
  image->UnlockBuffer();
  if (buffer == nullptr) return Py_BuildValue("(OO)", Py_True, Py_None);
  return Py_BuildValue("(ON)", Py_True, pixels);
}

IImageBuffer *SameImage(IImageBuffer *image) { return image; }

// The image argument of end_ownership_at_zero: once the call answered 0 the
// pointer object it came through no longer owns the image, as for a holder
// whose last reference went.
struct OwnershipEndsAtZero : Ptr<IImageBuffer> {
  void AfterCall(int answer) {
    if (answer == 0 && Source() != nullptr) Source()->own = 0;
  }
};

// A second pointer object, not owning, for the object of the pointer object
// given (of any type and module), as another module handed the same object
// holds one; anything else gives None.
PyObject *AnotherPointerObject(PyObject *object) {
  if (!IsPointerObject(object)) Py_RETURN_NONE;
  const PointerObject *pointer = reinterpret_cast<const PointerObject *>(object);
  return NewPointerObject(pointer->ptr, pointer->ty, false);
}

// (PyInt_Check, PyInt_CheckExact, whether the exception pending before
// them is still the one pending after them) for the object, checked while an
// exception is pending, as a caller on an error path checks.
PyObject *IntChecksWhileErrorPending(PyObject *object) {
  PyObject *pending = PyObject_CallFunctionObjArgs(PyExc_LookupError, nullptr);
  if (pending == nullptr) return nullptr;
  PyErr_SetObject(PyExc_LookupError, pending);
  const bool isInt = PyInt_Check(object);
  const bool isExactInt = PyInt_CheckExact(object);
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  const bool kept = value == pending;
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  Py_DECREF(pending);
  return Py_BuildValue("(NNN)", PyBool_FromLong(isInt), PyBool_FromLong(isExactInt),
                       PyBool_FromLong(kept));
}

int Answer(IImageBuffer *, int answer) { return answer; }
void Nothing() {}
char *StaticText() { return g_staticText; }
wchar_t *StaticWideText() { return g_staticWideText; }
int LiveWideCopies() { return WideConstText::LiveCopies(); }

PyMethodDef g_functions[] = {
    BINDING_FUNCTION("echo_int", Call<EchoInt, Int>),
    BINDING_FUNCTION("echo_bool", Call<EchoBool, Bool>),
    BINDING_FUNCTION("echo_double", Call<EchoDouble, Double>),
    BINDING_FUNCTION("echo_float", Call<EchoFloat, Float>),
    BINDING_FUNCTION("echo_char", Call<EchoChar, CharPtr>),
    BINDING_FUNCTION("echo_string_with_length", Call<EchoStringWithLength, StringWithLength>),
    BINDING_FUNCTION("string_with_length_then_int",
                     Call<StringWithLengthThenInt, StringWithLength, Int>),
    BINDING_FUNCTION("echo_wide_const", Call<EchoWideConst, WideConstText>),
    BINDING_FUNCTION("echo_wide_const_then_int", Call<EchoWideConstThenInt, WideConstText, Int>),
    BINDING_FUNCTION("echo_wide", Call<EchoWide, WideText>),
    BINDING_FUNCTION("echo_object", Call<EchoObject, Object>),
    BINDING_FUNCTION("describe_image", Call<DescribeImage, Ptr<IImageBuffer>>),
    BINDING_FUNCTION("read_image", Call<ReadImage, Ptr<IImageBuffer>>),
    BINDING_FUNCTION("same_image", Call<SameImage, Ptr<IImageBuffer>>),
    BINDING_FUNCTION("another_pointer_object", Call<AnotherPointerObject, Object>),
    BINDING_FUNCTION("int_checks_while_error_pending", Call<IntChecksWhileErrorPending, Object>),
    BINDING_FUNCTION("end_ownership_at_zero", Call<Answer, OwnershipEndsAtZero, Int>),
    BINDING_FUNCTION("nothing", Call<Nothing>),
    BINDING_FUNCTION("static_text", Call<StaticText>),
    BINDING_FUNCTION("static_wide_text", Call<StaticWideText>),
    BINDING_FUNCTION("live_wide_copies", Call<LiveWideCopies>),
    BINDING_END_OF_TABLE,
};

}  // namespace

PY_MODULE_INIT(_BindingProbe) { PY_MODULE_RETURN(InitModule("_BindingProbe", g_functions, g_types.module())); }
