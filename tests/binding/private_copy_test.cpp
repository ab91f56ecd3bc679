// The private copy of a text that a method may write into (InitBuffer's
// photo) goes back to the allocator as zeros, whatever the method did with
// it, and the Python string it came from is left alone.
//
// This program's array allocations go through malloc and free, so that the
// block of the copy can be read at the moment it is freed, while it is still
// ours to read.
#include <Python.h>
#include <gtest/gtest.h>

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

TEST(PrivateCopy, IsWipedBeforeItIsFreed) {
  struct Case {
    const char *name;
    std::string text;
    int written;  // bytes the method overwrote with zeros, from the start
    int loads;    // Load calls on the one kind object (an overload tried twice)
  };
  const Case cases[] = {
      {"untouched by the method", std::string("secret\0photo", 12), 0, 1},
      {"partly wiped by the method", "secret photo bytes", 6, 1},
      {"loaded again", "another secret", 0, 2},
      {"empty", "", 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PyObject *text = PyString_FromStringAndSize(c.text.data(), c.text.size());
    ASSERT_NE(text, nullptr);
    {
      PrivateStringWithLength kind;
      ASSERT_EQ(kind.Load(text), Outcome::kAccepted);
      for (int i = 1; i < c.loads; ++i) {
        // The copy that the next Load replaces goes back wiped too.
        Watch(std::get<0>(kind.Params()), c.text.size() + 1);
        ASSERT_EQ(kind.Load(text), Outcome::kAccepted);
        ASSERT_TRUE(g_watchedFreed) << "the earlier copy was not freed";
        EXPECT_EQ(g_atFree, std::string(c.text.size() + 1, '\0'));
      }
      auto [copy, length] = kind.Params();
      ASSERT_EQ(length, static_cast<int>(c.text.size()));
      EXPECT_NE(copy, PyString_AS_STRING(text));
      EXPECT_EQ(std::string(copy, length), c.text);
      std::memset(copy, 0, c.written);
      Watch(copy, c.text.size() + 1);
    }
    ASSERT_TRUE(g_watchedFreed) << "the copy was not freed";
    EXPECT_EQ(g_atFree, std::string(c.text.size() + 1, '\0'));
    EXPECT_EQ(std::string(PyString_AS_STRING(text), PyString_GET_SIZE(text)), c.text);
    Py_DECREF(text);
  }
}

}  // namespace
