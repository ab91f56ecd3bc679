// Debugger output: the strings reach standard error as they are, wide text
// as UTF-8.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/debugoutput/debugapi.h"

namespace {

// What the block writes to file descriptor 2.
template <typename Block>
std::string StandardErrorOf(Block &&block) {
  FILE *sink = std::tmpfile();
  int saved = dup(STDERR_FILENO);
  dup2(fileno(sink), STDERR_FILENO);
  block();
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  std::rewind(sink);
  for (int c; (c = std::fgetc(sink)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(sink);
  return text;
}

TEST(DebugOutput, WritesNarrowAndWideTextUnchanged) {
  std::string written = StandardErrorOf([] {
    OutputDebugStringA("[Scrivant] narrow\n");
    OutputDebugStringA(nullptr);
    OutputDebugStringW(L"[Scrivant] caf\u00e9 \u20ac \U0001F600\n");
    OutputDebugStringW(nullptr);
    OutputDebugStringW(L"no line end");
  });
  EXPECT_EQ(written,
            "[Scrivant] narrow\n"
            "[Scrivant] caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n"
            "no line end");
}

}  // namespace
