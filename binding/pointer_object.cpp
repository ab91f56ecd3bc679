// The pointer object type: its methods, its text, its collection and its recognition.
#include "binding/pointer_object.h"

#include <cstdint>
#include <cstring>

#include "binding/runtime_version.h"
#include "python_helpers/py_ref.h"

namespace binding {
namespace {

constexpr const char *kTypeName = kPointerTypeName;

PointerObject *AsPointer(PyObject *object) { return AsPointerObject(object); }
RuntimePointerObject *AsRuntime(PyObject *object) {
  return reinterpret_cast<RuntimePointerObject *>(object);
}

constexpr char kDoc[] = "A native address with its type and an own flag.";

// Whether `type`, another module's pointer-object type, is one of our
// runtime: a static type of exactly our layout and our text. The answer for
// the last type that passed is kept (a static type lives as long as the
// process); the interpreter lock serialises the callers.
bool HasRuntimeLayout(PyTypeObject *type) {
  static PyTypeObject *s_lastRuntimeType = nullptr;
  if (type == s_lastRuntimeType) return true;
  const bool ours = !PyType_HasFeature(type, Py_TPFLAGS_HEAPTYPE) &&
                    type->tp_basicsize == static_cast<Py_ssize_t>(sizeof(RuntimePointerObject)) &&
                    type->tp_doc != nullptr && std::strcmp(type->tp_doc, kDoc) == 0 &&
                    std::strcmp(type->tp_name, kTypeName) == 0;
  if (ours) s_lastRuntimeType = type;
  return ours;
}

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

// Deletes the pointee of an owning pointer object through the destroy
// function of the class registered for its type. The function is handed a
// pointer object of its own, not owning, which it may keep: never the
// owning one, which may be dying.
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
  PyRef unowned(NewPointerObject(pointer->ptr, pointer->ty, false, AsRuntime(self)->lifetime));
  PyRef result;
  if (unowned) result.reset(PyObject_CallFunctionObjArgs(destroy.get(), unowned.get(), nullptr));
  if (!result) PyErr_WriteUnraisable(destroy.get());
}

// What the collector is told each owning pointer object's pointee refers
// to, by type record; a module registers its few types at start.
struct TraverseEntry {
  TypeRecord *type;
  PointeeTraverse traverse;
};
TraverseEntry g_traverses[4] = {};

PointeeTraverse TraverseOf(const TypeRecord *type) {
  for (const TraverseEntry &entry : g_traverses) {
    if (entry.type == type && type != nullptr) return entry.traverse;
  }
  return nullptr;
}

// An owning pointer object shows the collector what its pointee holds. Each
// reference the pointee holds is visited once, as one pointer object of this
// module at a time owns a live object: the one its new_ function made, or,
// once that one stopped owning (collected or cleared), the one a destroy
// function that kept the object was handed and acquired. Pointer objects of
// other modules visit nothing of it: no traversal of its type is registered
// with their runtime.
int Traverse(PyObject *self, visitproc visit, void *arg) {
  PointerObject *pointer = AsPointer(self);
  Py_VISIT(pointer->next);
  if (!pointer->own || pointer->ptr == nullptr || !CarriedObjectAlive(self)) return 0;
  const PointeeTraverse traverse = TraverseOf(pointer->ty);
  return traverse != nullptr ? traverse(pointer->ptr, visit, arg) : 0;
}

// Breaks a cycle that runs through the pointee: an owning pointer object
// whose pointee the collector sees into deletes it now, as its collection
// would.
int Clear(PyObject *self) {
  PointerObject *pointer = AsPointer(self);
  if (pointer->own && pointer->ptr != nullptr && TraverseOf(pointer->ty) != nullptr) {
    pointer->own = 0;
    if (CarriedObjectAlive(self)) DestroyPointee(self);
  }
  Py_CLEAR(pointer->next);
  return 0;
}

// The chain after a dying pointer object goes link by link: a link that only
// the chain holds is taken off before its own end, so that a chain of any
// length ends without recursion.
void ReleaseChain(PyObject *next) {
  while (next != nullptr) {
    if (!IsOurPointerObject(next) || Py_REFCNT(next) != 1) {
      Py_DECREF(next);
      return;
    }
    PyObject *after = AsPointer(next)->next;
    AsPointer(next)->next = nullptr;
    Py_DECREF(next);
    next = after;
  }
}

void Dealloc(PyObject *self) {
  PyObject_GC_UnTrack(self);
  PointerObject *pointer = AsPointer(self);
  if (pointer->own && CarriedObjectAlive(self)) DestroyPointee(self);
  PyObject *next = pointer->next;
  pointer->next = nullptr;
  ReleaseLifetime(AsRuntime(self)->lifetime);
  PyObject_GC_Del(self);
  ReleaseChain(next);
}

// The address of a deleted object's pointer object reads 0x0.
PyObject *Repr(PyObject *self) {
  const PointerObject *pointer = AsPointer(self);
  const std::string type = TypeDisplayName(pointer->ty);
  if (pointer->ptr == nullptr) {
    return PyText_FromFormat("<%s of type '%s' at 0x0>", kTypeName, type.c_str());
  }
  return PyText_FromFormat("<%s of type '%s' at %p>", kTypeName, type.c_str(), pointer->ptr);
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

// Whether `target` is on the chain that starts at `link`. Another module's
// chain may already be a ring: a second walker at half speed meets the first
// once it has gone round, and the walk ends there.
bool ChainReaches(PyObject *link, PyObject *target) {
  PyObject *halfSpeed = link;
  bool moveHalfSpeed = false;
  while (link != nullptr && IsPointerObject(link)) {
    if (link == target) return true;
    link = AsPointer(link)->next;
    if (moveHalfSpeed) halfSpeed = AsPointer(halfSpeed)->next;
    moveHalfSpeed = !moveHalfSpeed;
    if (link == halfSpeed) return false;
  }
  return false;
}

// Whether this module's append has ever linked a pointer object of another
// type. Until it has, the next of each of its pointer objects is one of its
// own (their next is written by this append alone), so a chain that starts
// at one of them holds only its own.
bool g_linkedAnotherType = false;

// Whether appending next after self would close a ring: self is on the
// chain from next. Only a link to self can close one: a pointer object that
// was never appended after one of ours has none on a chain of ours alone,
// and the chain is not walked.
bool WouldCloseRing(PyObject *self, PyObject *next) {
  if (next == self) return true;
  if (!g_linkedAnotherType && !AsRuntime(self)->linked && IsOurPointerObject(next)) return false;
  return ChainReaches(next, self);
}

PyObject *Append(PyObject *self, PyObject *next) {
  if (!IsPointerObject(next)) {
    PyErr_SetString(PyExc_TypeError, "only a pointer object can be appended");
    return nullptr;
  }
  if (WouldCloseRing(self, next)) {
    PyErr_SetString(PyExc_ValueError, "appending that pointer object would close a ring");
    return nullptr;
  }
  if (IsOurPointerObject(next)) {
    AsRuntime(next)->linked = true;
  } else {
    g_linkedAnotherType = true;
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
#if !SCRIVANT_PY3
PyObject *AsHex(PyObject *self) {
  PyRef address(AsInt(self));
  return address ? PyNumber_ToBase(address.get(), 16) : nullptr;
}
#endif

// The address a pointer object was made with: what our own ones keep, the
// address for those of other runtimes.
void *KeyOf(PyObject *object) {
  return IsOurPointerObject(object) || HasRuntimeLayout(Py_TYPE(object)) ? AsRuntime(object)->key
                                                                         : AsPointer(object)->ptr;
}

// Pointer objects are equal when their addresses are, whichever module of the
// process made them; two whose objects were deleted through them (address 0)
// are equal when they were made with the same address. They are ordered by
// address. The hash is that of the address an object was made with, so it
// stays the same through a delete.
PyObject *RichCompare(PyObject *self, PyObject *other, int op) {
  if (!IsPointerObject(self) || !IsPointerObject(other)) {
    Py_INCREF(Py_NotImplemented);
    return Py_NotImplemented;
  }
  const std::uintptr_t left = reinterpret_cast<std::uintptr_t>(AsPointer(self)->ptr);
  const std::uintptr_t right = reinterpret_cast<std::uintptr_t>(AsPointer(other)->ptr);
  const bool same = left == right && (left != 0 || KeyOf(self) == KeyOf(other));
  switch (op) {
    case Py_EQ: return PyBool_FromLong(same);
    case Py_NE: return PyBool_FromLong(!same);
    case Py_LT: return PyBool_FromLong(left < right);
    case Py_LE: return PyBool_FromLong(left <= right);
    case Py_GT: return PyBool_FromLong(left > right);
    default: return PyBool_FromLong(left >= right);
  }
}

#if SCRIVANT_PY3
// The interpreter's own hash of an address, made here since Python 3 keeps
// it private: the low four bits, zero in an aligned address, rotated to the
// top; never -1, which says "error".
long Hash(PyObject *self) {
  const auto address = reinterpret_cast<std::uintptr_t>(AsRuntime(self)->key);
  const auto rotated = static_cast<long>((address >> 4) | (address << (8 * sizeof address - 4)));
  return rotated == -1 ? -2 : rotated;
}
#else
long Hash(PyObject *self) { return _Py_HashPointer(AsRuntime(self)->key); }
#endif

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
#if !SCRIVANT_PY3
  number.nb_long = AsInt;
  number.nb_hex = AsHex;
#endif
  PyTypeObject type{};
  Py_SET_REFCNT(&type, 1);
  Py_SET_TYPE(&type, &PyType_Type);
  type.tp_name = kTypeName;
  type.tp_basicsize = sizeof(RuntimePointerObject);
  type.tp_dealloc = Dealloc;
  type.tp_repr = Repr;
  type.tp_str = Repr;
  type.tp_richcompare = RichCompare;
  type.tp_hash = Hash;
  type.tp_as_number = &number;
  // Collected: an owning one can stand in a cycle through its pointee.
  type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
  type.tp_traverse = Traverse;
  type.tp_clear = Clear;
  type.tp_doc = kDoc;
  type.tp_methods = kMethods;
  return type;
}

}  // namespace

PyTypeObject *g_ourPointerObjectType = nullptr;

PyTypeObject *PointerObjectType() {
  static PyTypeObject type = MakeType();
  static PyTypeObject *const ready = [] {
    if (PyType_Ready(&type) != 0) return static_cast<PyTypeObject *>(nullptr);
    g_ourPointerObjectType = &type;
    return &type;
  }();
  return ready;
}

bool IsForeignPointerObject(PyObject *object) {
  PyTypeObject *type = Py_TYPE(object);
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

PyObject *NewPointerObject(void *address, TypeRecord *type, bool own, Lifetime *lifetime) {
  if (type == nullptr) {
    PyErr_SetString(PyExc_SystemError, "a pointer object needs a type record");
    return nullptr;
  }
  PyTypeObject *pointerType = PointerObjectType();
  if (pointerType == nullptr) return nullptr;
  RuntimePointerObject *object = PyObject_GC_New(RuntimePointerObject, pointerType);
  if (object == nullptr) return nullptr;
  object->shared.ptr = address;
  object->shared.ty = type;
  object->shared.own = own ? 1 : 0;
  object->shared.next = nullptr;
  object->key = address;
  object->lifetime = lifetime;
  object->linked = false;
  if (lifetime != nullptr) HoldLifetime(lifetime);
  PyObject_GC_Track(object);
  return reinterpret_cast<PyObject *>(object);
}

Lifetime *ForeignCarriedLifetime(PyObject *object) {
  return HasRuntimeLayout(Py_TYPE(object)) ? AsRuntime(object)->lifetime : nullptr;
}

void SetPointeeTraverse(TypeRecord *type, PointeeTraverse traverse) {
  for (TraverseEntry &entry : g_traverses) {
    if (entry.type == nullptr || entry.type == type) {
      entry = TraverseEntry{type, traverse};
      return;
    }
  }
}

std::string TypeDisplayName(const TypeRecord *type) {
  if (type == nullptr) return "unknown";
  if (type->str == nullptr) return type->name != nullptr ? type->name : "unknown";
  const char *end = std::strchr(type->str, '|');
  return end != nullptr ? std::string(type->str, end) : std::string(type->str);
}

}  // namespace binding
