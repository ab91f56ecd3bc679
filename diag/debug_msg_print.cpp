// DebugMsg and DebugMsgW: one line per message, "prefix + text + \n", to the
// debugger output or, with the provider route on, as a string event at the
// verbose level with keyword 0. Each print works in its own stack buffers
// and one heap line, so prints on several threads do not disturb each other.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "diag/debug_msg.h"
#include "diag/debug_msg_state.h"
#include "diag/msg_prefix.h"
#include "platform/debugoutput/debugapi.h"

namespace {

// Format buffers hold 1023 characters and the terminator.
constexpr std::size_t kBufferChars = 1024;
constexpr UCHAR kLevelVerbose = 5;
constexpr ULONGLONG kKeyword = 0;

template <typename Char>
std::basic_string<Char> Line(const Char *prefix, const Char *text) {
  std::basic_string<Char> line(prefix);
  line += text;
  line += Char('\n');
  return line;
}

// The printers, apart from the entry points, so that a print while the
// channel is silent costs only the test of its switch, not the set-up of
// their buffers.
[[gnu::noinline, gnu::format(printf, 1, 0)]] void PrintNarrow(const char *format, va_list args) {
  char text[kBufferChars] = {};
  std::vsnprintf(text, kBufferChars, format, args);  // cuts to 1023 characters
  const std::string line = Line(g_szMsgPrefix.load(std::memory_order_acquire), text);
  if (g_bDumpInETW.load(std::memory_order_relaxed)) {
    // At most 1023 wide characters; the buffer stays terminated. On a byte
    // that does not convert, what was converted before it is kept.
    wchar_t wide[kBufferChars] = {};
    std::mbstowcs(wide, line.c_str(), kBufferChars - 1);
    g_etwProvider.WriteString(kLevelVerbose, kKeyword, wide);
  } else {
    OutputDebugStringA(line.c_str());
  }
}

[[gnu::noinline]] void PrintWide(const wchar_t *format, va_list args) {
  wchar_t text[kBufferChars] = {};
  // glibc's vswprintf answers -1 for output that does not fit, yet leaves the
  // first 1023 characters in the buffer: that is the cut text.
  std::vswprintf(text, kBufferChars, format, args);
  text[kBufferChars - 1] = L'\0';
  const std::wstring line = Line(g_wszMsgPrefix.load(std::memory_order_acquire), text);
  if (g_bDumpInETW.load(std::memory_order_relaxed))
    g_etwProvider.WriteString(kLevelVerbose, kKeyword, line.c_str());
  else
    OutputDebugStringW(line.c_str());
}

}  // namespace

void DebugMsg(const char *format, ...) {
  if (!g_bDumpMsg.load(std::memory_order_relaxed)) return;
  va_list args;
  va_start(args, format);
  PrintNarrow(format, args);
  va_end(args);
}

void DebugMsgW(const wchar_t *format, ...) {
  if (!g_bDumpMsg.load(std::memory_order_relaxed)) return;
  va_list args;
  va_start(args, format);
  PrintWide(format, args);
  va_end(args);
}
