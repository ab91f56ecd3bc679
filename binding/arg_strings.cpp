// Loading the text kinds: str, unicode and pointer objects as char * and wchar_t * texts.
#include "binding/arg_strings.h"

#include <string.h>  // explicit_bzero

#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

#include "binding/pointer_conversion.h"
#include "binding/record_of.h"
#include "callback/py_compat.h"
#include "callback/py_ref.h"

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
  char *unused = nullptr;
  return PyCompat_IsText(object) || ConvertTextPointer(object, &unused);
}

Outcome CharPtr::Load(PyObject *object) {
  Py_ssize_t size = 0;
  if (PyCompat_TextBytes(object, &m_text, &size)) return Outcome::kAccepted;
  if (PyCompat_IsText(object)) return Outcome::kRefused;
  return ConvertTextPointer(object, &m_text) ? Outcome::kAccepted : Outcome::kRefused;
}

Outcome StringWithLength::Load(PyObject *object) {
  std::size_t length = 0;
  Py_ssize_t size = 0;
  if (PyCompat_TextBytes(object, &m_text, &size)) {
    length = static_cast<std::size_t>(size);
  } else if (PyCompat_IsText(object)) {
    return Outcome::kRefused;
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

Outcome PrivateStringWithLength::Load(PyObject *object) {
  const Outcome outcome = StringWithLength::Load(object);
  if (outcome != Outcome::kAccepted || m_text == nullptr) return outcome;
  WipeCopy();
  const std::size_t size = static_cast<std::size_t>(m_length);
  m_copy.reset(new char[size + 1]);
  m_copySize = size + 1;
  std::memcpy(m_copy.get(), m_text, size);
  m_copy[size] = '\0';
  return outcome;
}

PrivateStringWithLength::~PrivateStringWithLength() { WipeCopy(); }

void PrivateStringWithLength::WipeCopy() {
  // A plain memset before the free is a dead store the optimiser may remove.
  if (m_copy) explicit_bzero(m_copy.get(), m_copySize);
  m_copy.reset();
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

std::tuple<std::wstring_view> WidePath::Params() const {
  if (m_copy) return {std::wstring_view(m_copy->text)};
  return {m_text != nullptr ? std::wstring_view(m_text) : std::wstring_view()};
}

}  // namespace binding
