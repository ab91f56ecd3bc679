// The diagnostics channel: its switches, where its lines go, their prefix,
// line end and length, and its use of the event-trace library.
#include "diag/debug_msg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/diag/channel_reset.h"
#include "tests/diag/library_call_log.h"
#include "tests/diag/switch_registry.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kRegister[] = "EventRegister({9AD3F8FA-B0D3-45A2-8E95-5D1899E0AD05}) = ";
constexpr char kLoad[] = "LoadLibraryA(advapi32.dll)";

// The library numbers registrations for the whole process, so a case learns
// its handles from the log: those of its registrations, in order.
std::vector<std::string> RegisteredHandles() {
  std::vector<std::string> handles;
  // rfind with position 0 can match only at the start, so this is a prefix test. What follows the
  // prefix is the handle as decimal text: an entry ending in "}) = 5" yields "5".
  for (const std::string &call : CallLog())
    if (call.rfind(kRegister, 0) == 0) handles.push_back(call.substr(std::strlen(kRegister)));
  return handles;
}

std::string Registered(const std::string &handle) { return kRegister + handle; }
std::string Unregistered(const std::string &handle) { return "EventUnregister(" + handle + ")"; }

// What a block writes to standard error, the debugger output here.
std::string StderrOf(const std::function<void()> &block) {
  testing::internal::CaptureStderr();
  block();
  return testing::internal::GetCapturedStderr();
}

void PrintBoth() {
  DebugMsg("[Scrivant][Constructor]");
  DebugMsgW(L"[Scrivant][%ls]", L"Wide");
}

class DebugMsgTest : public testing::Test {
 protected:
  void SetUp() override { ResetChannel(); }

  // Built with the fixture object, so it exists before SetUp runs. GoogleTest makes a new fixture
  // for each case, so no case shares this object with another.
  SwitchRegistry m_registry;
};

// No switches are written here. The prints before the first init, after it and after the second
// must all stay silent, and the empty log shows that init itself does not load the library either.
TEST_F(DebugMsgTest, NoKeyStaysSilentAndNeverLoadsAdvapi) {
  EXPECT_EQ(StderrOf([] {
              PrintBoth();
              DebugMsgInit("Scrivant");
              PrintBoth();
              DebugMsgInit("Scrivant");
              PrintBoth();
            }),
            "");
  EXPECT_THAT(CallLog(), IsEmpty());
}

TEST_F(DebugMsgTest, DumpMsgAloneWritesPrefixedLinesToDebuggerOutput) {
  m_registry.WriteSwitches(1, std::nullopt);
  DebugMsgInit("Scrivant");
  struct Case {
    std::function<void()> print;
    std::string line;
  };
  // A line end is added to every message, even to one that already has its own, which is why two
  // of these expected lines finish with two line ends.
  const Case cases[] = {
      {[] { DebugMsg("[Scrivant][Constructor]"); }, "[Scrivant] [Scrivant][Constructor]\n"},
      {[] { DebugMsg("%s =%d", "size", 0); }, "[Scrivant] size =0\n"},
      {[] { DebugMsg("Null Pointer : pMaskBuffer\n"); },
       "[Scrivant] Null Pointer : pMaskBuffer\n\n"},
      {[] { DebugMsgW(L"[%ls][%d]", L"Wide", 7); }, "[Scrivant] [Wide][7]\n"},
      {[] { DebugMsgW(L"wide end\n"); }, "[Scrivant] wide end\n\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(StderrOf(c.print), c.line);
  EXPECT_THAT(CallLog(), IsEmpty());
}

TEST_F(DebugMsgTest, EtwWithoutDumpMsgPrintsNothingYetRegistersOnEveryInit) {
  m_registry.WriteSwitches(0, 1);
  EXPECT_EQ(StderrOf([] {
              for (int i = 0; i < 3; ++i) {
                DebugMsgInit("Scrivant");
                PrintBoth();
              }
            }),
            "");
  // Loaded once; each registration releases the one before it.
  const std::vector<std::string> handles = RegisteredHandles();
  // An assertion that stops the case, because the indexing below needs three handles.
  ASSERT_EQ(handles.size(), 3u);
  // The old handle is released before the new one is requested, so two registrations never
  // overlap. The third has no unregister entry: it is still held when the case ends.
  EXPECT_THAT(CallLog(), ElementsAre(kLoad, Registered(handles[0]), Unregistered(handles[0]),
                                     Registered(handles[1]), Unregistered(handles[1]),
                                     Registered(handles[2])));
}

TEST_F(DebugMsgTest, BothOnWriteVerboseEventsAndNothingToDebuggerOutput) {
  m_registry.WriteSwitches(1, 1);
  EXPECT_EQ(StderrOf([] {
              DebugMsgInit("Scrivant");
              PrintBoth();
              DebugMsgInit("Scrivant");
              DebugMsg("again %d", 2);
            }),
            "");
  // Each event goes under the registration held at the time, and is taken.
  const std::vector<std::string> handles = RegisteredHandles();
  // Two inits, two registrations; the conversions below rely on both being present.
  ASSERT_EQ(handles.size(), 2u);
  const REGHANDLE first = std::stoull(handles[0]), second = std::stoull(handles[1]);
  // The first init covers both lines of PrintBoth, the second only the last message. The event
  // text carries the same prefix and added line end as the debugger output would.
  const std::pair<REGHANDLE, std::wstring> expected[] = {
      {first, L"[Scrivant] [Scrivant][Constructor]\n"},
      {first, L"[Scrivant] [Scrivant][Wide]\n"},
      {second, L"[Scrivant] again 2\n"},
  };
  ASSERT_EQ(WrittenStrings().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const WrittenString &written = WrittenStrings()[i];
    EXPECT_EQ(written.handle, expected[i].first);
    // Level 5 is the verbose level of Windows event tracing.
    EXPECT_EQ(written.level, 5);
    EXPECT_EQ(written.keyword, 0u);
    EXPECT_EQ(written.text, expected[i].second);
    EXPECT_EQ(written.status, static_cast<ULONG>(ERROR_SUCCESS));
  }
}

TEST_F(DebugMsgTest, AdvapiThatCannotLoadSendsLinesToDebuggerOutput) {
  m_registry.WriteSwitches(1, 1);
  // Has to precede DebugMsgInit, which is where the load is attempted.
  FailLibraryLoads(true);
  EXPECT_EQ(StderrOf([] {
              DebugMsgInit("Scrivant");
              DebugMsg("fallback");
            }),
            "[Scrivant] fallback\n");
  EXPECT_THAT(CallLog(), ElementsAre(kLoad));
}

// An advapi32.dll without EventRegister: nothing is registered, yet the event
// route stays on. Lines go out under the zero handle, or nowhere when
// EventWriteString is missing too; none reaches the debugger output.
void ExpectEventRouteWithout(const std::vector<std::string> &hidden,
                             const std::vector<std::string> &calls) {
  HideEntryPoints(hidden);
  EXPECT_EQ(StderrOf([] {
              DebugMsgInit("Scrivant");
              PrintBoth();
            }),
            "");
  // Compares the whole log, so it also proves that no EventUnregister follows when nothing was
  // registered.
  EXPECT_EQ(CallLog(), calls);
}

TEST_F(DebugMsgTest, AdvapiWithoutEventRegisterWritesUnderTheZeroHandle) {
  m_registry.WriteSwitches(1, 1);
  // One write for each of the two lines of PrintBoth. The platform refuses handle 0 with
  // ERROR_INVALID_HANDLE, yet the channel does not fall back to the debugger output.
  ExpectEventRouteWithout({"EventRegister"}, {kLoad, "EventWriteString(0)", "EventWriteString(0)"});
}

TEST_F(DebugMsgTest, AdvapiWithoutEventRegisterAndEventWriteStringDropsTheLines) {
  m_registry.WriteSwitches(1, 1);
  ExpectEventRouteWithout({"EventRegister", "EventWriteString"}, {kLoad});
}

// Switch values are picked up by DebugMsgInit and not by the prints: after the 0 is written, one
// more line still comes out, and only the next init silences the channel.
TEST_F(DebugMsgTest, SwitchTurnedOffHoldsUntilTheNextInit) {
  m_registry.WriteSwitches(1, std::nullopt);
  DebugMsgInit("Scrivant");
  m_registry.WriteSwitches(0, std::nullopt);
  EXPECT_EQ(StderrOf([] { DebugMsg("still on"); }), "[Scrivant] still on\n");
  DebugMsgInit("Scrivant");
  EXPECT_EQ(StderrOf([] { DebugMsg("now off"); }), "");
}

// A missing key differs from a stored 0: init then leaves both switches as they were. It still
// renews the registration, so the message goes out under the second handle.
TEST_F(DebugMsgTest, KeyDeletedAfterInitKeepsTheSwitchesOn) {
  m_registry.WriteSwitches(1, 1);
  DebugMsgInit("Scrivant");
  m_registry.WriteWithoutKey();
  DebugMsgInit("Scrivant");
  DebugMsg("kept");
  const std::vector<std::string> handles = RegisteredHandles();
  ASSERT_EQ(handles.size(), 2u);
  EXPECT_THAT(CallLog(),
              ElementsAre(kLoad, Registered(handles[0]), Unregistered(handles[0]),
                          Registered(handles[1]), "EventWriteString(" + handles[1] + ")"));
}

// Prints on other threads while the channel is renamed: every line comes out
// whole, under one of the two prefixes. Each rename waits until a print has
// finished since the rename before it, so prints and renames interleave
// however many cores there are.
TEST_F(DebugMsgTest, ConcurrentPrintsStayWholeLinesWhileTheChannelIsRenamed) {
  // Only the debugger output is on, so every line lands in the captured text and the call log is
  // not touched by the printing threads.
  m_registry.WriteSwitches(1, std::nullopt);
  DebugMsgInit("Scrivant");
  constexpr int kPrinters = 4;
  constexpr int kRenames = 200;
  const std::string printed = StderrOf([&] {
    std::atomic<bool> renaming{true};
    std::atomic<int> prints{0};
    std::vector<std::thread> printers;
    for (int t = 0; t < kPrinters; ++t)
      printers.emplace_back([&renaming, &prints, t] {
        while (renaming.load()) {
          DebugMsg("narrow %d", t);
          DebugMsgW(L"wide %d", t);
          // Counted after both prints, so each step of the counter stands for two finished lines.
          prints.fetch_add(1);
          std::this_thread::yield();  // on one core, lets the renames go on
        }
      });
    for (int i = 0; i < kRenames; ++i) {
      // Spins until the counter moves past the value seen on entry; every rename thus uses up at
      // least one new step.
      for (const int seen = prints.load(); prints.load() == seen;) std::this_thread::yield();
      DebugMsgInit(i % 2 ? "Scrivant" : "Another channel");
    }
    // The flag ends the printers' loops. Joining them inside the block keeps the captured locals
    // alive while they are in use and gets their last lines into the capture.
    renaming = false;
    for (std::thread &printer : printers) printer.join();
  });
  // The digit range fits printers 0 to 3 and must follow kPrinters. Two lines run together, or a
  // prefix mixed from both names, would not match.
  const std::regex whole(R"(\[(Scrivant|Another channel)\] (narrow|wide) [0-3])");
  std::istringstream lines(printed);
  int count = 0;
  std::vector<std::string> broken;
  // Counts every line but keeps at most five bad ones, so that a failure message stays short.
  for (std::string line; std::getline(lines, line); ++count)
    if (!std::regex_match(line, whole) && broken.size() < 5) broken.push_back(line);
  // 200 renames each wait for a new counter step, and a step means two lines, so at least 400
  // lines must be there.
  EXPECT_GE(count, 2 * kRenames);
  EXPECT_THAT(broken, IsEmpty());
}

TEST_F(DebugMsgTest, LongMessageIsCutTo1023Characters) {
  const std::string longText(2000, 'x');
  const std::wstring longWide(2000, L'x');
  // The limit applies to the message alone: 11 prefix characters, 1023 of text and the line end
  // make 1035.
  const std::wstring cutLine = L"[Scrivant] " + std::wstring(1023, L'x') + L"\n";
  struct Case {
    DWORD dumpInEtw;
    std::function<void()> print;
    std::wstring line;
  };
  // In the narrow event case the second cut leaves the 11 prefix characters and 1012 of the text,
  // and the line end is lost. The wide event case keeps all 1035.
  const Case cases[] = {
      {0, [&] { DebugMsg("%s", longText.c_str()); }, cutLine},
      {0, [&] { DebugMsgW(L"%ls", longWide.c_str()); }, cutLine},
      // The narrow event route also cuts the converted line to 1023 characters.
      {1, [&] { DebugMsg("%s", longText.c_str()); }, cutLine.substr(0, 1023)},
      {1, [&] { DebugMsgW(L"%ls", longWide.c_str()); }, cutLine},
  };
  for (const Case &c : cases) {
    m_registry.WriteSwitches(1, c.dumpInEtw);
    DebugMsgInit("Scrivant");
    // Without this, the last case would also find the string written by the case before it and the
    // count of 1 would fail.
    ClearCallLog();
    const std::string printed = StderrOf(c.print);
    if (c.dumpInEtw) {
      EXPECT_EQ(printed, "");
      ASSERT_EQ(WrittenStrings().size(), 1u);
      EXPECT_EQ(WrittenStrings()[0].text, c.line);
    } else {
      // Copying character by character is enough here, since the line is plain ASCII.
      EXPECT_EQ(printed, std::string(c.line.begin(), c.line.end()));
    }
  }
}

TEST_F(DebugMsgTest, ChannelNameOfMoreThan60CharactersLeavesThePrefix) {
  const std::string name60(60, 'n');
  const std::string name61(61, 'n');
  m_registry.WriteSwitches(1, std::nullopt);
  struct Case {
    std::string name;
    std::string prefix;
  };
  // The order matters, as each case starts from the prefix the one before it left. The
  // 61-character name is refused twice: first the prefix stays empty, later it stays that of
  // "Scrivant". The 60-character name is accepted and gives a prefix of 63 characters.
  const Case cases[] = {
      {name61, ""},  // the prefix is still empty
      {name60, "[" + name60 + "] "},
      {"Scrivant", "[Scrivant] "},
      {name61, "[Scrivant] "},
  };
  for (const Case &c : cases) {
    DebugMsgInit(c.name.c_str());
    EXPECT_EQ(StderrOf([] { DebugMsg("n"); }), c.prefix + "n\n") << c.name;
    EXPECT_EQ(StderrOf([] { DebugMsgW(L"w"); }), c.prefix + "w\n") << c.name;
  }
}

}  // namespace
