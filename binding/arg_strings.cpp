// Loading the text kinds: str, unicode and pointer objects as char * and wchar_t * texts.
#include "binding/arg_strings.h"

#include <string.h>  // explicit_bzero

#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

#include "binding/pointer_conversion.h"
#include "binding/record_of.h"
#include "python_helpers/py_compat.h"
#include "python_helpers/py_ref.h"

namespace binding {
namespace {

int g_liveWideCopies = 0;

template <class T>
bool ConvertTextPointer(PyObject *object, T **text) {
  void *address = nullptr;
  if (!ConvertPointer(object, RecordOf<T>(), &address)) return false;
  *text = static_cast<T *>(address);
  return true;
}

#if !SCRIVANT_PY3
wchar_t *UnicodeCharacters(PyObject *unicode) {
  return reinterpret_cast<wchar_t *>(PyUnicode_AS_UNICODE(unicode));
}
#endif

}  // namespace

bool CharPtr::Check(PyObject *object) {
  // Load's own test, so that a form is chosen only when its conversion
  // will take the text: under Python 3 a str without a UTF-8 form (a lone
  // surrogate) fits no form, as unicode fits none under 2.7. The UTF-8 form
  // of a str is kept by the str, as the conversion would keep it.
  return CharPtr().Load(object) == Outcome::kAccepted;
}

Outcome CharPtr::Load(PyObject *object) {
  Py_ssize_t size = 0;
  if (PyCompat_TextBytes(object, &m_text, &size)) return Outcome::kAccepted;
  if (PyCompat_IsText(object)) return Outcome::kRefused;
  return ConvertTextPointer(object, &m_text) ? Outcome::kAccepted : Outcome::kRefused;
}

bool StringWithLength::Check(PyObject *object) {
  char *unused = nullptr;
  return PyCompat_IsByteText(object) || ConvertTextPointer(object, &unused);
}

Outcome StringWithLength::Load(PyObject *object) {
  std::size_t length = 0;
  Py_ssize_t size = 0;
  if (PyCompat_ByteTextBytes(object, &m_text, &size)) {
    length = static_cast<std::size_t>(size);
  } else if (!ConvertTextPointer(object, &m_text)) {
    return Outcome::kRefused;
  } else if (m_text == nullptr) {
    m_length = -1;
    return Outcome::kAccepted;
  } else {
    length = std::strlen(m_text);
  }
  // The method counts the bytes in an int: a longer text would reach it
  // with a wrong length.
  if (length > static_cast<std::size_t>(INT_MAX)) return Outcome::kTooLong;
  m_length = static_cast<int>(length);
  return Outcome::kAccepted;
}

#if SCRIVANT_PY3
ContiguousView::ContiguousView(PyObject *object)
    : taken(PyObject_GetBuffer(object, &view, PyBUF_C_CONTIGUOUS) == 0) {
  if (!taken) PyErr_Clear();
}

ContiguousView::~ContiguousView() {
  if (taken) PyBuffer_Release(&view);
}

namespace {

// Bytes, text pointer objects and None are StringWithLength's; anything
// else that offers a buffer is read as one.
bool IsOtherBuffer(PyObject *object) {
  return !PyCompat_IsByteText(object) && PyObject_CheckBuffer(object);
}

// Where an empty buffer without an address (one that ctypes reads at
// address 0, say) points the method: at no bytes, never null, which would
// read as None.
char g_noBytes[1] = {};

}  // namespace

bool BytesLikeWithLength::Check(PyObject *object) {
  if (!IsOtherBuffer(object)) return StringWithLength::Check(object);
  return ContiguousView(object).taken;
}

Outcome BytesLikeWithLength::Load(PyObject *object) {
  m_view.reset();
  if (!IsOtherBuffer(object)) return StringWithLength::Load(object);
  m_view.emplace(object);
  const Py_buffer &buffer = m_view->view;
  Outcome outcome = Outcome::kAccepted;
  if (!m_view->taken) {
    outcome = Outcome::kRefused;
  } else if (buffer.len > static_cast<Py_ssize_t>(INT_MAX)) {
    outcome = Outcome::kTooLong;
  } else {
    m_text = buffer.buf != nullptr ? static_cast<char *>(buffer.buf) : g_noBytes;
    m_length = static_cast<int>(buffer.len);
  }
  if (outcome != Outcome::kAccepted) m_view.reset();
  return outcome;
}
#endif

Outcome PrivateStringWithLength::Load(PyObject *object) {
  const Outcome outcome = BytesLikeWithLength::Load(object);
  if (outcome == Outcome::kAccepted && m_text != nullptr) {
    CopyBytes(m_text, static_cast<std::size_t>(m_length));
  }
#if SCRIVANT_PY3
  ReleaseView();  // the copy is all the method reads
#endif
  return outcome;
}

void PrivateStringWithLength::CopyBytes(const char *bytes, std::size_t size) {
  WipeCopy();
  if (size < kInlineBytes) {
    m_copy = m_inline;
  } else {
    m_heap.reset(new char[size + 1]);
    m_copy = m_heap.get();
  }
  m_copySize = size + 1;
  std::memcpy(m_copy, bytes, size);
  m_copy[size] = '\0';
}

PrivateStringWithLength::~PrivateStringWithLength() { WipeCopy(); }

void PrivateStringWithLength::WipeCopy() {
  // A plain memset before the free is a dead store the optimiser may remove.
  if (m_copy != nullptr) explicit_bzero(m_copy, m_copySize);
  m_heap.reset();
  m_copy = nullptr;
  m_copySize = 0;
}

WideConstText::Copy::Copy(std::wstring value) : text(std::move(value)) { ++g_liveWideCopies; }
WideConstText::Copy::~Copy() { --g_liveWideCopies; }

int WideConstText::LiveCopies() { return g_liveWideCopies; }

Outcome WideConstText::Load(PyObject *object) {
  PyRef unicode;
  if (PyUnicode_Check(object)) {
    unicode = PyRef::Borrow(object);
  } else if (PyCompat_IsByteText(object)) {
    unicode.reset(PyCompat_DecodeByteText(object));
    if (!unicode) {
      PyErr_Clear();
      return Outcome::kRefused;
    }
  } else {
    wchar_t *address = nullptr;
    if (!ConvertTextPointer(object, &address)) return Outcome::kRefused;
    m_text = address;
    return Outcome::kAccepted;
  }
#if SCRIVANT_PY3
  std::wstring text;
  if (!PyCompat_WideCopy(unicode.get(), &text)) return Outcome::kRefused;
  m_copy = std::make_unique<Copy>(std::move(text));
#else
  m_copy = std::make_unique<Copy>(
      std::wstring(UnicodeCharacters(unicode.get()), PyUnicode_GET_SIZE(unicode.get())));
#endif
  m_text = m_copy->text.c_str();
  return Outcome::kAccepted;
}

#if SCRIVANT_PY3
bool CallWideCopy::Assign(PyObject *unicode) {
  const Py_ssize_t length = PyUnicode_GetLength(unicode);
  if (length < 0) {
    PyErr_Clear();
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(length);
  if (size >= kInPlace) {
    m_onHeap.reset(new wchar_t[size + 1]);
    m_data = m_onHeap.get();
  }
  if (PyUnicode_AsWideChar(unicode, m_data, length) != length) {
    PyErr_Clear();
    return false;
  }
  m_data[size] = L'\0';
  m_size = size;
  return true;
}
#endif

std::tuple<std::wstring_view> WidePath::Params() const {
  if (m_copy) return {std::wstring_view(m_copy->text)};
  return {m_text != nullptr ? std::wstring_view(m_text) : std::wstring_view()};
}

}  // namespace binding
