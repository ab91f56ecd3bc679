// The channel's messages as a real LTTng session records them. The traced
// code runs in a child process started after the session, so that its
// tracer registers with a session that is already recording.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/diag/lttng_session.h"
#include "tests/diag/switch_registry.h"

extern char **environ;

namespace {

using ::testing::ElementsAre;

struct ChildRun {
  int pid = -1;
  int status = -1;
  std::string stderrText;
};

// Runs the traced program with its standard error in a file of `folder`.
ChildRun RunTracedChild(const std::string &folder) {
  ChildRun run;
  const std::string errPath = folder + "/child.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  char *argv[] = {const_cast<char *>(DIAG_TRACE_CHILD), nullptr};
  if (posix_spawn(&run.pid, DIAG_TRACE_CHILD, &actions, nullptr, argv, environ) == 0)
    waitpid(run.pid, &run.status, 0);
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream err(errPath);
  run.stderrText.assign(std::istreambuf_iterator<char>(err), {});
  return run;
}

// With both switches on, the traced child's registrations and messages
// arrive in the session in their order.
void ExpectEventsOfTheTracedChild(LttngSession &session) {
  // The tracer waits for the session daemon before the first event.
  setenv("LTTNG_UST_REGISTER_TIMEOUT", "10000", 1);
  const ChildRun child = RunTracedChild(session.folder());
  ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.status;
  EXPECT_EQ(child.stderrText, "");

  const std::string guid = "guid = \"{9AD3F8FA-B0D3-45A2-8E95-5D1899E0AD05}\"";
  const std::string string2 = "string: " + guid + ", handle = 2, level = 5, keyword = 0, ";
  EXPECT_THAT(session.StopAndRead(child.pid),
              ElementsAre("register: " + guid + ", handle = 1",  //
                          "unregister: handle = 1",              //
                          "register: " + guid + ", handle = 2",
                          string2 + "message = \"[Scrivant] narrow 1\\n\"",
                          string2 + "message = \"[Scrivant] wide caf\u00e9 \U0001D11E\\n\"",
                          "unregister: handle = 2"));
}

TEST(DebugMsgTraceTest, BothSwitchesOnWriteProviderEventsToTheSession) {
  SwitchRegistry registry;
  registry.WriteSwitches(1, 1);
  pid_t daemon = -1;
  {
    LttngSession session;
    const std::string failure = session.Start();
    daemon = session.daemon();
    ASSERT_EQ(failure, "");
    ExpectEventsOfTheTracedChild(session);
  }
  // A session daemon that the session had to start is gone with it.
  if (daemon > 0) {
    EXPECT_EQ(kill(daemon, 0), -1);
    EXPECT_EQ(errno, ESRCH);
  }
}

}  // namespace
