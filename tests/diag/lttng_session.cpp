// Starting, stopping and reading back an LTTng session for one test.
#include "tests/diag/lttng_session.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Runs a shell command; its exit status, with what it printed in `output`.
int Run(const std::string &command, std::string *output = nullptr) {
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  return status;
}

std::string Quoted(const std::string &text) { return "'" + text + "'"; }

// Every lttng command is told not to spawn a daemon by itself: only
// StartDaemon starts one, and only one that it can stop.
std::string Lttng(const std::string &arguments) { return "lttng --no-sessiond " + arguments; }

bool DaemonAnswers() { return Run(Lttng("list")) == 0; }

// "... scrivant_etw:NAME: { cpu_id = 1 }, { vpid = PID }, { FIELDS }" ->
// "NAME: FIELDS" when PID is `pid`.
bool ParseEvent(const std::string &line, int pid, std::string *event) {
  const std::string provider = "scrivant_etw:";
  const size_t name = line.find(provider);
  if (name == std::string::npos) return false;
  if (line.find("{ vpid = " + std::to_string(pid) + " }") == std::string::npos) return false;
  const size_t nameEnd = line.find(": {", name);
  const size_t fields = line.rfind("}, { ");
  if (nameEnd == std::string::npos || fields == std::string::npos) return false;
  const size_t first = name + provider.size();
  const std::string body = line.substr(fields + 5, line.size() - fields - 5 - 2);
  *event = line.substr(first, nameEnd - first) + ": " + body;
  return true;
}

std::string FileText(const std::string &path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

LttngSession::LttngSession() {
  std::string pattern = (std::filesystem::temp_directory_path() / "diag-lttng-XXXXXX").string();
  if (mkdtemp(pattern.data())) m_folder = pattern;
  // The folder's name is unique on this machine, and so is the session's.
  m_name = "scrivant-" + std::filesystem::path(m_folder).filename().string();
}

LttngSession::~LttngSession() {
  if (m_created) Run(Lttng("destroy " + Quoted(m_name)));
  StopDaemon();
  if (m_lock >= 0) close(m_lock);  // releases the lock
  if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
}

std::string LttngSession::Start() {
  if (m_folder.empty()) return "cannot create a temporary folder";
  if (Run("command -v lttng && command -v lttng-sessiond && command -v babeltrace2") != 0)
    return "lttng, lttng-sessiond and babeltrace2 are needed: scripts/install-deps.sh installs "
           "lttng-tools and babeltrace2";
  const std::string lockPath =
      (std::filesystem::temp_directory_path() / "scrivant-lttng-tests.lock").string();
  m_lock = open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (m_lock < 0) return "cannot open " + lockPath;
  while (flock(m_lock, LOCK_EX) != 0)
    if (errno != EINTR) return "cannot lock " + lockPath;
  if (!DaemonAnswers()) {
    const std::string failure = StartDaemon();
    if (!failure.empty()) return failure;
  }
  const std::string session = " --session=" + Quoted(m_name);
  const std::string steps[] = {
      Lttng("create " + Quoted(m_name) + " --output=" + Quoted(m_folder + "/trace")),
      Lttng("enable-event --userspace 'scrivant_etw:*'" + session),
      Lttng("add-context --userspace --type=vpid" + session),
      Lttng("start " + Quoted(m_name)),
  };
  for (const std::string &step : steps) {
    std::string output;
    if (Run(step, &output) != 0) return step + " failed: " + output;
    m_created = true;
  }
  return "";
}

std::vector<std::string> LttngSession::StopAndRead(int pid) {
  Run(Lttng("stop " + Quoted(m_name)));
  Run(Lttng("destroy " + Quoted(m_name)));
  m_created = false;
  std::string text;
  Run("babeltrace2 " + Quoted(m_folder + "/trace"), &text);
  std::vector<std::string> events;
  std::istringstream lines(text);
  for (std::string line, event; std::getline(lines, line);)
    if (ParseEvent(line, pid, &event)) events.push_back(event);
  return events;
}

// A daemon in the foreground as this process's child, told to stop should
// this process end first; it is ready once lttng reaches it.
std::string LttngSession::StartDaemon() {
  std::string program;
  Run("command -v lttng-sessiond", &program);
  while (!program.empty() && (program.back() == '\n' || program.back() == ' ')) program.pop_back();
  const std::string logPath = m_folder + "/sessiond.log";
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) return "cannot start lttng-sessiond";
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) {
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
    }
    // The kernel domain is not needed, and loading its modules is slow.
    execl(program.c_str(), program.c_str(), "--no-kernel", static_cast<char *>(nullptr));
    _exit(127);
  }
  m_daemon = child;
  using Clock = std::chrono::steady_clock;
  for (const auto giveUp = Clock::now() + std::chrono::seconds(30); Clock::now() < giveUp;) {
    if (DaemonAnswers()) return "";
    int status;
    if (waitpid(m_daemon, &status, WNOHANG) == m_daemon) {
      // Another daemon may have come up at the same moment and won.
      m_daemon = -1;
      if (DaemonAnswers()) return "";
      return "lttng-sessiond ended at start: " + FileText(logPath);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  StopDaemon();
  return "lttng-sessiond did not answer: " + FileText(logPath);
}

// SIGTERM makes the daemon end its sessions and its consumer daemons first.
void LttngSession::StopDaemon() {
  if (m_daemon < 0) return;
  kill(m_daemon, SIGTERM);
  while (waitpid(m_daemon, nullptr, 0) < 0 && errno == EINTR) {
  }
  m_daemon = -1;
}
