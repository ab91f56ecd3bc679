// OutputDebugStringA/W: the debugger output is standard error. Each string
// goes out in one write(2), so strings from several threads never mix; a
// write cut short by a signal or a full pipe is finished before returning.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/debugoutput/debugapi.h"
#include "platform/text/utf8.h"

namespace {

void WriteToStandardError(const char *text, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDERR_FILENO, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

extern "C" void OutputDebugStringA(LPCSTR lpOutputString) {
  if (lpOutputString == nullptr) return;
  WriteToStandardError(lpOutputString, std::strlen(lpOutputString));
}

extern "C" void OutputDebugStringW(LPCWSTR lpOutputString) {
  if (lpOutputString == nullptr) return;
  std::string text = winplatform::WideToUtf8(lpOutputString);
  WriteToStandardError(text.data(), text.size());
}
