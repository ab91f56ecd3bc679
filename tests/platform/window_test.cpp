// Message-only windows: class table, creation and destruction messages,
// styles, window data.
#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/winuser.h"

namespace {

// One message as RecordingProc received it.
struct Seen {
  HWND hwnd;
  UINT message;
  const CREATESTRUCTW *create;  // valid during the creation messages only
  CREATESTRUCTW created;        // a copy of it
};
// Shared by all windows using RecordingProc, so a test clears it just before the action whose
// messages it compares.
std::vector<Seen> g_seen;
LRESULT g_createAnswer = 0;    // what WM_CREATE answers
LRESULT g_ncCreateAnswer = 1;  // what WM_NCCREATE answers

// Records each message before answering it, so refused creations leave a trace too. Creation
// messages get the configurable answers; the rest go on to DefWindowProcW.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
  bool creating = message == WM_NCCREATE || message == WM_CREATE;
  // lParam is dereferenced for the two creation messages only, since in others it need not be a
  // pointer. The copy keeps the fields readable after CreateWindowExW has returned.
  g_seen.push_back({hwnd, message, create, creating ? *create : CREATESTRUCTW{}});
  if (message == WM_NCCREATE) return g_ncCreateAnswer;
  if (message == WM_CREATE) return g_createAnswer;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK AnswersSeven(HWND, UINT, WPARAM, LPARAM) { return 7; }

std::vector<UINT> SeenMessages() {
  std::vector<UINT> messages;
  for (const Seen &seen : g_seen) messages.push_back(seen.message);
  return messages;
}

// Returns 0 when registration is refused. A class outlives the test that registered it, so each
// test picks a name of its own.
ATOM Register(const wchar_t *name, WNDPROC proc = RecordingProc) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = proc;
  windowClass.lpszClassName = name;
  return RegisterClassExW(&windowClass);
}

// The default style has neither WS_POPUP nor WS_CHILD, which makes the window an overlapped one
// that is given a caption.
HWND Create(const wchar_t *className, DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
            HWND parent = nullptr, void *param = nullptr) {
  return CreateWindowExW(0, className, L"title", style, 0, 0, 10, 10, parent, nullptr, nullptr,
                         param);
}

TEST(Windows, ClassRegistrationRefusals) {
  WNDCLASSEXW wrongSize{};
  wrongSize.cbSize = sizeof wrongSize - 1;
  wrongSize.lpfnWndProc = RecordingProc;
  wrongSize.lpszClassName = L"Wrong Size";
  // Cleared before the call so that a code left by an earlier failure cannot satisfy the check.
  SetLastError(0);
  EXPECT_EQ(RegisterClassExW(nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(RegisterClassExW(&wrongSize), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  ATOM atom = Register(L"Twice Registered");
  ASSERT_NE(atom, 0);
  SetLastError(0);
  // Class names are compared without regard to case, so this counts as the same name.
  EXPECT_EQ(Register(L"TWICE registered"), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));

  // The class registered first serves both windows, also when named by atom.
  HWND first = Create(L"Twice Registered");
  HWND second = Create(MAKEINTATOM(atom));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);

  SetLastError(0);
  // A class cannot go while windows of it exist; once both are destroyed, the same call succeeds
  // and the name is free again.
  EXPECT_FALSE(UnregisterClassW(L"Twice Registered", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(first);
  DestroyWindow(second);
  EXPECT_TRUE(UnregisterClassW(L"Twice Registered", nullptr));
  EXPECT_NE(Register(L"Twice Registered"), 0);
}

TEST(Windows, UnknownClassCreatesNothing) {
  SetLastError(0);
  EXPECT_EQ(Create(L"Never Registered"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST(Windows, CreationAndDestructionMessagesInOrder) {
  ASSERT_NE(Register(L"Lifecycle"), 0);
  int param = 0;
  g_seen.clear();
  HWND hwnd = Create(L"Lifecycle", WS_POPUP, nullptr, &param);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsWindow(hwnd));
  ASSERT_EQ(SeenMessages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  for (const Seen &seen : g_seen) {
    EXPECT_EQ(seen.hwnd, hwnd);
    EXPECT_EQ(seen.created.lpCreateParams, &param);
    EXPECT_EQ(seen.created.cx, 10);
    // Both messages carry the same structure. Only addresses are compared, as the pointer must not
    // be followed any more.
    EXPECT_EQ(seen.create, g_seen.front().create);
  }
  // The creation parameter reaches the procedure through lpCreateParams but is not stored as user
  // data.
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);

  g_seen.clear();
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(hwnd));

  // The handle stays invalid: no window later gets it again.
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(hwnd));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
  EXPECT_NE(Create(L"Lifecycle"), hwnd);
}

TEST(Windows, RefusedCreationDestroysTheWindow) {
  ASSERT_NE(Register(L"Refusing"), 0);
  // WM_NCCREATE refuses with FALSE, so WM_CREATE is never sent; WM_CREATE refuses with -1. Either
  // way WM_NCDESTROY follows without a WM_DESTROY.
  struct Case {
    LRESULT ncCreate, create;
    std::vector<UINT> messages;
  } cases[] = {
      {FALSE, 0, {WM_NCCREATE, WM_NCDESTROY}},
      {TRUE, -1, {WM_NCCREATE, WM_CREATE, WM_NCDESTROY}},
  };
  for (const Case &c : cases) {
    g_ncCreateAnswer = c.ncCreate;
    g_createAnswer = c.create;
    g_seen.clear();
    EXPECT_EQ(Create(L"Refusing"), nullptr);
    EXPECT_EQ(SeenMessages(), c.messages);
    ASSERT_FALSE(g_seen.empty());
    // Create returned null, so the handle of the abandoned window is known only from the recorded
    // messages.
    EXPECT_FALSE(IsWindow(g_seen.front().hwnd));
  }
  // Back to the accepting answers, because later tests create windows with the same procedure.
  g_ncCreateAnswer = TRUE;
  g_createAnswer = 0;
}

TEST(Windows, DefaultWindowProcedureAnswers) {
  EXPECT_EQ(DefWindowProcW(nullptr, WM_NCCREATE, 0, 0), TRUE);
  for (UINT message : {UINT(WM_CREATE), UINT(WM_DESTROY), UINT(WM_NCDESTROY), UINT(WM_USER + 1)})
    EXPECT_EQ(DefWindowProcW(nullptr, message, 1, 2), 0) << message;
}

TEST(Windows, OverlappedWindowsGetACaption) {
  ASSERT_NE(Register(L"Styles"), 0);
  HWND parent = Create(L"Styles", WS_POPUP);
  // A caption is added when neither WS_POPUP nor WS_CHILD is requested. WS_OVERLAPPED is 0, so
  // that request comes back as WS_CLIPSIBLINGS and WS_CAPTION alone, while the popup and child
  // styles come back unchanged.
  struct Case {
    DWORD requested;
    HWND parent;
    DWORD expected;
  } cases[] = {
      {WS_CLIPSIBLINGS | WS_CLIPCHILDREN, nullptr, WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION},
      {WS_OVERLAPPED, nullptr, WS_CLIPSIBLINGS | WS_CAPTION},
      {WS_POPUP, nullptr, DWORD(WS_POPUP)},
      {WS_CHILD, parent, DWORD(WS_CHILD)},
  };
  for (const Case &c : cases) {
    HWND hwnd = Create(L"Styles", c.requested, c.parent);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(DWORD(GetWindowLongW(hwnd, GWL_STYLE)), c.expected) << std::hex << c.requested;
  }
  // What the callback window does: clear the caption again.
  HWND hwnd = Create(L"Styles");
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  // The setter returns the previous style, here still with the caption that creation added.
  EXPECT_EQ(SetWindowLongW(hwnd, GWL_STYLE, style & ~WS_CAPTION), style);
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE), LONG(WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
}

TEST(Windows, WindowDataAtFullPointerWidth) {
  ASSERT_NE(Register(L"Data"), 0);
  HWND hwnd = Create(L"Data");
  // The halves differ, 0x7FEDCBA9 above 0x87654321, so a value cut to 32 bits would show. The low
  // half has its top bit set and reads as a negative LONG.
  const LONG_PTR wide = static_cast<LONG_PTR>(0x7FEDCBA987654321LL);
  EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, wide), 0);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), wide);
  // The 32-bit form sees and returns only the low half.
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_USERDATA), LONG(0x87654321));
  // Writing through the 32-bit form replaces the whole value: the next read gives 5, with nothing
  // left of the old high half.
  EXPECT_EQ(SetWindowLongW(hwnd, GWL_USERDATA, 5), LONG(0x87654321));
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 5);

  // Replacing the procedure routes later messages to the new one.
  LONG_PTR previous = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, LONG_PTR(&AnswersSeven));
  EXPECT_EQ(previous, LONG_PTR(&RecordingProc));
  // DefWindowProcW would answer 0 here, so 7 can only come from the new procedure.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 7);

  SetLastError(0);
  // A procedure address does not fit the 32-bit form, so this index is refused instead of
  // returning half a pointer.
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_WNDPROC), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  SetLastError(0);
  // Zero is also a valid stored value, as a new window shows, so only the last error tells a
  // failure apart.
  EXPECT_EQ(GetWindowLongPtrW(nullptr, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Windows, StockNullBrushOnly) {
  HGDIOBJ brush = GetStockObject(NULL_BRUSH);
  EXPECT_NE(brush, nullptr);
  // Asking again yields the same handle, not a new brush.
  EXPECT_EQ(GetStockObject(NULL_BRUSH), brush);
  EXPECT_EQ(GetStockObject(0), nullptr);  // WHITE_BRUSH
}

}  // namespace
