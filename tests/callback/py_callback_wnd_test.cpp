// The hidden callback window: its class and style, and which messages reach
// the object's WindowProc.
#include "callback/py_callback_wnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Builds real windows through PyCallbackWnd and sends them messages, to pin down when a message is
// passed on to the object that owns the window. The listening subclass logs what arrives and
// returns a fixed answer, so a test can check delivery both by the log and by the result of
// SendMessageW. Delivery needs the window's user data and the object's signature both intact;
// clearing either one must stop it.
constexpr LRESULT kAnsweredByObject = 7;

// Records the messages that reach its WindowProc.
class ListeningWindow : public PyCallbackWnd {
 public:
  ListeningWindow() : PyCallbackWnd(nullptr) {}
  LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
    // Messages sent while the base constructor creates the window cannot arrive here, since
    // virtual calls resolve to the base until it finishes; the log therefore starts empty.
    received.push_back(message);
    return kAnsweredByObject;
  }
  HWND handle() const { return m_hWnd; }
  void ClearUserData() { SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0); }
  void ClearSignature() { m_dwSignature = 0; }

  std::vector<UINT> received;
};

TEST(PyCallbackWnd, CreatesHiddenWindowWithoutCaption) {
  ListeningWindow window;
  ASSERT_NE(window.handle(), nullptr);
  EXPECT_TRUE(IsWindow(window.handle()));
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window.handle(), GWL_STYLE));
  EXPECT_EQ(style & WS_CAPTION, 0u);
  EXPECT_EQ(style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN), DWORD{WS_CLIPSIBLINGS | WS_CLIPCHILDREN});
  EXPECT_EQ(style & WS_VISIBLE, 0u);
  // The cast to the base comes first because the base subobject's address is the one compared; a
  // pointer cut to 32 bits would fail in a 64-bit build.
  EXPECT_EQ(GetWindowLongPtrW(window.handle(), GWLP_USERDATA),
            reinterpret_cast<LONG_PTR>(static_cast<PyCallbackWnd *>(&window)))
      << "the user data holds the object's whole address";
}

TEST(PyCallbackWnd, ObjectGetsMessagesOnlyWhileAlive) {
  struct Case {
    const char *name;
    std::function<void(ListeningWindow &)> prepare;
    bool reachesObject;
  };
  const Case cases[] = {
      {"alive", [](ListeningWindow &) {}, true},
      {"user data cleared", [](ListeningWindow &w) { w.ClearUserData(); }, false},
      {"signature cleared", [](ListeningWindow &w) { w.ClearSignature(); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ListeningWindow window;
    c.prepare(window);
    // Sent from the thread that created the window, so the window procedure has run by the time
    // this returns and no message loop is needed.
    const LRESULT answer = SendMessageW(window.handle(), WM_USER, 1, 2);
    EXPECT_EQ(answer == kAnsweredByObject, c.reachesObject);
    EXPECT_EQ(window.received, c.reachesObject ? std::vector<UINT>{WM_USER} : std::vector<UINT>{});
  }
}

TEST(PyCallbackWnd, SecondObjectReusesTheClass) {
  // Declared outside the block so that the handles can still be tested after both objects are
  // destroyed.
  HWND handles[2];
  {
    ListeningWindow first;
    ListeningWindow second;
    handles[0] = first.handle();
    handles[1] = second.handle();
    ASSERT_NE(handles[0], nullptr);
    ASSERT_NE(handles[1], nullptr);
    EXPECT_NE(handles[0], handles[1]);
    SendMessageW(handles[1], WM_USER, 0, 0);
    EXPECT_TRUE(first.received.empty());
    EXPECT_EQ(second.received, std::vector<UINT>{WM_USER});

    WNDCLASSEXW again{};
    again.cbSize = sizeof again;
    again.lpfnWndProc = &PyCallbackWnd::CallbackWndProc;
    again.lpszClassName = L"Callback Window";
    EXPECT_EQ(RegisterClassExW(&again), 0) << "the class is registered already";
  }
  EXPECT_FALSE(IsWindow(handles[0])) << "the destructor destroys the window";
  EXPECT_FALSE(IsWindow(handles[1]));
}

}  // namespace
