// The private copy of a text that a method may write into (InitBuffer's
// photo) goes back to the allocator as zeros, whatever the method did with
// it, and the Python string it came from is left alone.
//
// This program's array allocations go through malloc and free, so that the
// block of a copy can be read at the moment it is freed, while it is still
// ours to read; a small copy, kept in the kind itself, is read where it was
// once the kind is destroyed.
#include <Python.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "binding/arg_strings.h"

namespace {

// The block being watched, and what it held when it was freed.
const void *g_watched = nullptr;
std::size_t g_watchedSize = 0;
bool g_watchedFreed = false;
std::string g_atFree;

void Watch(const void *block, std::size_t size) {
  g_watched = block;
  g_watchedSize = size;
  g_watchedFreed = false;
}

}  // namespace

void *operator new[](std::size_t size) {
  if (void *block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}

void operator delete[](void *block) noexcept {
  if (block != nullptr && block == g_watched) {
    g_atFree.assign(static_cast<const char *>(block), g_watchedSize);
    g_watchedFreed = true;
    g_watched = nullptr;
  }
  std::free(block);
}

void operator delete[](void *block, std::size_t) noexcept { operator delete[](block); }

namespace {

using binding::Outcome;
using binding::PrivateStringWithLength;

// A kind in storage of the test's own, so that a copy kept in the kind can
// be read once the kind is destroyed.
struct KindInStorage {
  KindInStorage() { new (storage) PrivateStringWithLength; }
  PrivateStringWithLength &kind() {
    return *std::launder(reinterpret_cast<PrivateStringWithLength *>(storage));
  }
  void Destroy() { kind().~PrivateStringWithLength(); }
  bool Holds(const char *copy) const {
    const char *begin = reinterpret_cast<const char *>(storage);
    return copy >= begin && copy < begin + sizeof storage;
  }
  alignas(PrivateStringWithLength) unsigned char storage[sizeof(PrivateStringWithLength)];
};

// What the size bytes of the copy at `copy` hold once drop() has replaced or
// dropped it: read as its block is freed, or, for a copy kept in the kind,
// where it was.
template <class Drop>
std::string LeftBehind(const KindInStorage &holder, const char *copy, std::size_t size, Drop drop) {
  const bool kept = holder.Holds(copy);
  if (!kept) Watch(copy, size);
  drop();
  if (kept) return std::string(copy, size);
  EXPECT_TRUE(g_watchedFreed) << "the copy was not freed";
  return g_watchedFreed ? g_atFree : std::string();
}

TEST(PrivateCopy, IsWipedBeforeItIsFreed) {
  const std::string large(300, 'S');  // more than a kind keeps itself
  struct Case {
    const char *name;
    std::string text;
    int written;         // bytes the method overwrote with zeros, from the start
    const char *reload;  // a text loaded next into the same kind (an overload tried twice)
  };
  const Case cases[] = {
      {"untouched by the method", std::string("secret\0photo", 12), 0, nullptr},
      {"partly wiped by the method", "secret photo bytes", 6, nullptr},
      {"loaded again, a shorter text", "another secret", 0, "other"},
      {"empty", "", 0, nullptr},
      {"too large for the kind", large, 6, nullptr},
      {"too large, loaded again", large, 0, "a small one"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PyObject *text = PyBytes_FromStringAndSize(c.text.data(), c.text.size());
    ASSERT_NE(text, nullptr);
    KindInStorage holder;
    ASSERT_EQ(holder.kind().Load(text), Outcome::kAccepted);
    auto [copy, length] = holder.kind().Params();
    ASSERT_EQ(length, static_cast<int>(c.text.size()));
    EXPECT_NE(copy, PyBytes_AS_STRING(text));
    EXPECT_EQ(std::string(copy, length), c.text);
    const std::size_t size = c.text.size() + 1;
    if (c.reload != nullptr) {
      // The copy that the next Load replaces goes back wiped too; a copy the
      // kind keeps is overwritten in place by the next.
      PyObject *next = PyBytes_FromString(c.reload);
      ASSERT_NE(next, nullptr);
      const char *nextCopy = nullptr;
      const std::string left = LeftBehind(holder, copy, size, [&] {
        ASSERT_EQ(holder.kind().Load(next), Outcome::kAccepted);
        nextCopy = std::get<0>(holder.kind().Params());
      });
      std::string expected(size, '\0');
      if (holder.Holds(copy) && nextCopy == copy) expected.replace(0, std::strlen(c.reload), c.reload);
      EXPECT_EQ(left, expected);
      EXPECT_STREQ(nextCopy, c.reload);
      copy = std::get<0>(holder.kind().Params());
      length = static_cast<int>(std::strlen(c.reload));
      Py_DECREF(next);
    }
    std::memset(copy, 0, std::min(c.written, length));
    const std::size_t held = static_cast<std::size_t>(length) + 1;
    EXPECT_EQ(LeftBehind(holder, copy, held, [&] { holder.Destroy(); }), std::string(held, '\0'));
    EXPECT_EQ(std::string(PyBytes_AS_STRING(text), PyBytes_GET_SIZE(text)), c.text);
    Py_DECREF(text);
  }
}

}  // namespace
