#include "binding/pointer_object.h"

#include <cstring>

#include "callback/py_ref.h"

namespace binding {
namespace {

constexpr char kTypeName[] = "PySwigObject";

PointerObject *AsPointer(PyObject *object) { return AsPointerObject(object); }

// Keeps an exception that is propagating while a pointer object goes away.
class PendingErrorKeeper {
 public:
  PendingErrorKeeper() { PyErr_Fetch(&m_type, &m_value, &m_traceback); }
  ~PendingErrorKeeper() { PyErr_Restore(m_type, m_value, m_traceback); }
  PendingErrorKeeper(const PendingErrorKeeper &) = delete;
  PendingErrorKeeper &operator=(const PendingErrorKeeper &) = delete;

 private:
  PyObject *m_type;
  PyObject *m_value;
  PyObject *m_traceback;
};

// Deletes the pointee of a dying owning pointer object through the destroy
// function of the class registered for its type.
void DestroyPointee(PyObject *self) {
  PointerObject *pointer = AsPointer(self);
  const ClassData *data =
      pointer->ty != nullptr ? static_cast<const ClassData *>(pointer->ty->clientdata) : nullptr;
  PyRef destroy = PyRef::Borrow(data != nullptr ? data->destroy : nullptr);
  if (!destroy) {
    // At interpreter end the list has already dropped its class data: the
    // process is going away, nothing is leaked for long and nothing is said.
    if (Py_IsInitialized()) {
      PySys_WriteStdout(
          "Leaked an object of type '%s' at %p: no destructor is registered for it.\n",
          TypeDisplayName(pointer->ty).c_str(), pointer->ptr);
    }
    return;
  }
  PendingErrorKeeper keeper;
  PyRef result;
  if (data->delargs || !PyCFunction_Check(destroy.get())) {
    PyRef unowned(NewPointerObject(pointer->ptr, pointer->ty, false));
    if (unowned) result.reset(PyObject_CallFunctionObjArgs(destroy.get(), unowned.get(), nullptr));
  } else {
    PyCFunction function = PyCFunction_GET_FUNCTION(destroy.get());
    result.reset(function(PyCFunction_GET_SELF(destroy.get()), self));
  }
  if (!result) PyErr_WriteUnraisable(destroy.get());
}

void Dealloc(PyObject *self) {
  PointerObject *pointer = AsPointer(self);
  if (pointer->own) DestroyPointee(self);
  Py_XDECREF(pointer->next);
  PyObject_Del(self);
}

// The address of a deleted object's pointer object reads 0x0.
PyObject *Repr(PyObject *self) {
  const PointerObject *pointer = AsPointer(self);
  const std::string type = TypeDisplayName(pointer->ty);
  if (pointer->ptr == nullptr) {
    return PyString_FromFormat("<%s of type '%s' at 0x0>", kTypeName, type.c_str());
  }
  return PyString_FromFormat("<%s of type '%s' at %p>", kTypeName, type.c_str(), pointer->ptr);
}

PyObject *Disown(PyObject *self, PyObject *) {
  AsPointer(self)->own = 0;
  Py_RETURN_NONE;
}

PyObject *Acquire(PyObject *self, PyObject *) {
  AsPointer(self)->own = 1;
  Py_RETURN_NONE;
}

// own() answers the flag; own(flag) sets it and answers the one before.
PyObject *Own(PyObject *self, PyObject *args) {
  PyObject *flag = nullptr;
  if (!PyArg_UnpackTuple(args, "own", 0, 1, &flag)) return nullptr;
  PointerObject *pointer = AsPointer(self);
  const bool previous = pointer->own != 0;
  if (flag != nullptr) {
    const int truth = PyObject_IsTrue(flag);
    if (truth < 0) return nullptr;
    pointer->own = truth;
  }
  return PyBool_FromLong(previous);
}

PyObject *Append(PyObject *self, PyObject *next) {
  if (!IsPointerObject(next)) {
    PyErr_SetString(PyExc_TypeError, "only a pointer object can be appended");
    return nullptr;
  }
  PointerObject *pointer = AsPointer(self);
  Py_INCREF(next);
  Py_XSETREF(pointer->next, next);
  Py_RETURN_NONE;
}

PyObject *Next(PyObject *self, PyObject *) {
  PyObject *next = AsPointer(self)->next;
  if (next == nullptr) Py_RETURN_NONE;
  Py_INCREF(next);
  return next;
}

PyObject *AsInt(PyObject *self) { return PyLong_FromVoidPtr(AsPointer(self)->ptr); }

// hex() shows the address as hex() shows the int that int() gives.
PyObject *AsHex(PyObject *self) {
  PyRef address(AsInt(self));
  return address ? PyNumber_ToBase(address.get(), 16) : nullptr;
}

// Pointer objects are equal when their addresses are, whichever module of the
// process made them; the hash follows the address too.
PyObject *RichCompare(PyObject *self, PyObject *other, int op) {
  if ((op != Py_EQ && op != Py_NE) || !IsPointerObject(self) || !IsPointerObject(other)) {
    Py_INCREF(Py_NotImplemented);
    return Py_NotImplemented;
  }
  const bool same = AsPointer(self)->ptr == AsPointer(other)->ptr;
  return PyBool_FromLong(op == Py_EQ ? same : !same);
}

long Hash(PyObject *self) { return _Py_HashPointer(AsPointer(self)->ptr); }

PyMethodDef kMethods[] = {
    {"disown", Disown, METH_NOARGS, "Clears the own flag: collecting the object deletes nothing."},
    {"acquire", Acquire, METH_NOARGS,
     "Sets the own flag: collecting the object deletes the pointee."},
    {"own", Own, METH_VARARGS, "own([flag]) -> the own flag before the call; sets it when given."},
    {"append", Append, METH_O, "Links a further pointer object after this one."},
    {"next", Next, METH_NOARGS, "The pointer object linked after this one, or None."},
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject MakeType() {
  static PyNumberMethods number{};
  number.nb_int = AsInt;
  number.nb_long = AsInt;
  number.nb_hex = AsHex;
  PyTypeObject type{};
  Py_REFCNT(&type) = 1;
  Py_TYPE(&type) = &PyType_Type;
  type.tp_name = kTypeName;
  type.tp_basicsize = sizeof(PointerObject);
  type.tp_dealloc = Dealloc;
  type.tp_repr = Repr;
  type.tp_str = Repr;
  type.tp_richcompare = RichCompare;
  type.tp_hash = Hash;
  type.tp_as_number = &number;
  type.tp_flags = Py_TPFLAGS_DEFAULT;
  type.tp_doc = "A native address with its type and an own flag.";
  type.tp_methods = kMethods;
  return type;
}

}  // namespace

PyTypeObject *g_ownPointerObjectType = nullptr;

PyTypeObject *PointerObjectType() {
  static PyTypeObject type = MakeType();
  static PyTypeObject *const ready = [] {
    if (PyType_Ready(&type) != 0) return static_cast<PyTypeObject *>(nullptr);
    g_ownPointerObjectType = &type;
    return &type;
  }();
  return ready;
}

bool IsPointerObject(PyObject *object) {
  // Our own type is known without a name comparison: every object of it
  // was made after the type was readied.
  PyTypeObject *type = Py_TYPE(object);
  if (type == g_ownPointerObjectType) return true;
  // The last foreign type that passed the test below: a static type of an
  // extension module lives as long as the process, so its address stays its
  // own. The interpreter lock serialises the callers.
  static PyTypeObject *s_lastForeignType = nullptr;
  if (type == s_lastForeignType) return true;
  // Another module's type under our name is trusted only when it is a type
  // of native code (a class made in Python can borrow any name) whose
  // objects have room for every field we read.
  const bool trusted = !PyType_HasFeature(type, Py_TPFLAGS_HEAPTYPE) &&
                       type->tp_basicsize >= static_cast<Py_ssize_t>(sizeof(PointerObject)) &&
                       std::strcmp(type->tp_name, kTypeName) == 0;
  if (trusted) s_lastForeignType = type;
  return trusted;
}

PyObject *NewPointerObject(void *address, TypeRecord *type, bool own) {
  PyTypeObject *pointerType = PointerObjectType();
  if (pointerType == nullptr) return nullptr;
  PointerObject *pointer = PyObject_New(PointerObject, pointerType);
  if (pointer == nullptr) return nullptr;
  pointer->ptr = address;
  pointer->ty = type;
  pointer->own = own ? 1 : 0;
  pointer->next = nullptr;
  return reinterpret_cast<PyObject *>(pointer);
}

std::string TypeDisplayName(const TypeRecord *type) {
  if (type == nullptr) return "unknown";
  if (type->str == nullptr) return type->name != nullptr ? type->name : "unknown";
  const char *end = std::strchr(type->str, '|');
  return end != nullptr ? std::string(type->str, end) : std::string(type->str);
}

}  // namespace binding
