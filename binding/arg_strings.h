// Text kinds: char * (with or without its length) and the two wide kinds.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "binding/arg_kind.h"

#include "python_helpers/py_compat.h"

namespace binding {

// A str (the string object's own characters, not a copy), a char * pointer
// object (its address), or None (null).
struct CharPtr {
  static constexpr const char *kTypeName = "char *";
  static constexpr int kArgs = 1;
  static bool Check(PyObject *object);
  Outcome Load(PyObject *object);
  std::tuple<char *> Params() const { return {m_text}; }

 private:
  char *m_text = nullptr;
};

// As CharPtr, supplying the text and its length: a str's size in bytes
// (embedded zero bytes count), a pointer object's zero-terminated length,
// and -1 for null. Under Python 3 the text is bytes, never a str.
struct StringWithLength {
  static constexpr const char *kTypeName = "char *";
  static constexpr const char *kPrototype = "char *,int";
  static constexpr int kArgs = 1;
  static bool Check(PyObject *object);
  Outcome Load(PyObject *object);
  std::tuple<char *, int> Params() const { return {m_text, m_length}; }

 protected:
  char *m_text = nullptr;
  int m_length = -1;
};

#if SCRIVANT_PY3
// A C-contiguous buffer view of an object, released when it goes (with the
// interpreter lock held: a kind object goes at the end of its call).
struct ContiguousView {
  explicit ContiguousView(PyObject *object);
  ~ContiguousView();
  ContiguousView(const ContiguousView &) = delete;
  ContiguousView &operator=(const ContiguousView &) = delete;
  Py_buffer view{};
  bool taken;
};
#endif

// As StringWithLength, for bytes that the method only reads. Under Python 3
// any C-contiguous buffer (bytearray, memoryview, array, a NumPy array) is
// taken too: the method reads the buffer's own bytes, the buffer held until
// the call returns, so that its memory can neither move nor go meanwhile.
struct BytesLikeWithLength : StringWithLength {
#if SCRIVANT_PY3
  static bool Check(PyObject *object);
  Outcome Load(PyObject *object);

 protected:
  void ReleaseView() { m_view.reset(); }

 private:
  std::optional<ContiguousView> m_view;
#endif
};

// As BytesLikeWithLength, but the method receives a private, zero-terminated
// copy of the bytes, freed after the call: for methods that write into the
// buffer they are given, which must never be a Python string's storage. The
// copy may hold secrets (InitBuffer's photo): it is wiped before it is freed,
// whatever the method did with it, by a write the compiler may not drop.
// A small copy is kept in the kind itself, which saves its allocation.
// A buffer (Python 3) is read once into the copy and let go before the call.
struct PrivateStringWithLength : BytesLikeWithLength {
  // Provided, so that the wrapper's tuple of kinds does not zero m_inline.
  PrivateStringWithLength() {}
  ~PrivateStringWithLength();
  PrivateStringWithLength(const PrivateStringWithLength &) = delete;
  PrivateStringWithLength &operator=(const PrivateStringWithLength &) = delete;
  Outcome Load(PyObject *object);
  std::tuple<char *, int> Params() const { return {m_copy, m_length}; }

 private:
  static constexpr std::size_t kInlineBytes = 256;  // the terminator included

  void WipeCopy();
  void CopyBytes(const char *bytes, std::size_t size);
  char *m_copy = nullptr;      // m_inline, or m_heap's bytes; null for None
  std::size_t m_copySize = 0;  // the bytes and their terminator
  std::unique_ptr<char[]> m_heap;
  char m_inline[kInlineBytes];
};

// unicode, or a str decoded with the default encoding, as a new
// zero-terminated copy released after the call; a wchar_t * pointer object
// (its address); None (null).
struct WideConstText {
  static constexpr const char *kTypeName = "wchar_t const *";
  static constexpr int kArgs = 1;
  Outcome Load(PyObject *object);
  std::tuple<const wchar_t *> Params() const { return {m_text}; }

  // Copies alive at this moment, across all calls.
  static int LiveCopies();

 protected:
  struct Copy {
    explicit Copy(std::wstring text);
    ~Copy();
    Copy(const Copy &) = delete;
    Copy &operator=(const Copy &) = delete;
    std::wstring text;
  };
  std::unique_ptr<Copy> m_copy;
  const wchar_t *m_text = nullptr;
};

// As WideConstText, for a file's path: the method receives the whole text as
// a view over the zero-terminated copy, so that a path with a NUL in it is
// seen whole rather than cut at the NUL (it would open another file); a
// wchar_t * pointer object gives its zero-terminated text, None an empty view
// without characters (null data).
struct WidePath : WideConstText {
  std::tuple<std::wstring_view> Params() const;
};

#if SCRIVANT_PY3
// A str's characters copied for one call, zero-terminated: a short text (a
// label) in place, a longer one on the heap.
class CallWideCopy {
 public:
  CallWideCopy() {}
  CallWideCopy(const CallWideCopy &) = delete;
  CallWideCopy &operator=(const CallWideCopy &) = delete;
  // False, the error cleared, when the characters cannot be had.
  bool Assign(PyObject *unicode);
  wchar_t *data() const { return m_data; }
  std::size_t size() const { return m_size; }

 private:
  static constexpr std::size_t kInPlace = 32;  // characters and the terminator
  wchar_t m_inPlace[kInPlace];
  std::unique_ptr<wchar_t[]> m_onHeap;
  wchar_t *m_data = m_inPlace;
  std::size_t m_size = 0;
};
#endif

// unicode only: the unicode object's own zero-terminated characters, not a
// copy (under Python 3, which keeps no such form, a copy for the call).
// Anything else is refused with "Unicode string expected".
struct WideText {
  static constexpr const char *kTypeName = "wchar_t *";
  static constexpr int kArgs = 1;
  Outcome Load(PyObject *object) {
    if (!PyUnicode_Check(object)) return Outcome::kUnicodeExpected;
#if SCRIVANT_PY3
    if (!m_copy.Assign(object)) return Outcome::kRefused;
    m_text = m_copy.data();
#else
    m_text = reinterpret_cast<wchar_t *>(PyUnicode_AS_UNICODE(object));
#endif
    return Outcome::kAccepted;
  }
  std::tuple<wchar_t *> Params() const { return {m_text}; }

 protected:
  wchar_t *m_text = nullptr;
#if SCRIVANT_PY3
  CallWideCopy m_copy;
#endif
};

// As WideText, also supplying the text's length in characters, so that the
// method can tell a zero character inside the text from its end.
struct WideTextWithLength : WideText {
  static constexpr const char *kPrototype = "wchar_t *,std::size_t";
  Outcome Load(PyObject *object) {
    const Outcome outcome = WideText::Load(object);
    if (outcome == Outcome::kAccepted)
#if SCRIVANT_PY3
      m_length = m_copy.size();
#else
      m_length = static_cast<std::size_t>(PyUnicode_GET_SIZE(object));
#endif
    return outcome;
  }
  std::tuple<wchar_t *, std::size_t> Params() const { return {m_text, m_length}; }

 private:
  std::size_t m_length = 0;
};

}  // namespace binding
