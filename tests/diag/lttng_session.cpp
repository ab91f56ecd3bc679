#include "tests/diag/lttng_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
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

}  // namespace

LttngSession::LttngSession() {
  std::string pattern = (std::filesystem::temp_directory_path() / "diag-lttng-XXXXXX").string();
  if (mkdtemp(pattern.data())) m_folder = pattern;
  // The folder's name is unique on this machine, and so is the session's.
  m_name = "scrivant-" + std::filesystem::path(m_folder).filename().string();
}

LttngSession::~LttngSession() {
  if (m_created) Run("lttng destroy " + Quoted(m_name));
  if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
}

std::string LttngSession::Start() {
  if (m_folder.empty()) return "cannot create a temporary folder";
  if (Run("command -v lttng && command -v lttng-sessiond && command -v babeltrace2") != 0)
    return "lttng, lttng-sessiond and babeltrace2 are needed: scripts/install-deps.sh installs "
           "lttng-tools and babeltrace2";
  // Another test may start a daemon at the same moment; one of them wins.
  if (Run("lttng list") != 0) Run("lttng-sessiond --daemonize");
  const std::string session = " --session=" + Quoted(m_name);
  const std::string steps[] = {
      "lttng create " + Quoted(m_name) + " --output=" + Quoted(m_folder + "/trace"),
      "lttng enable-event --userspace 'scrivant_etw:*'" + session,
      "lttng add-context --userspace --type=vpid" + session,
      "lttng start " + Quoted(m_name),
  };
  for (const std::string &step : steps) {
    std::string output;
    if (Run(step, &output) != 0) return step + " failed: " + output;
    m_created = true;
  }
  return "";
}

std::vector<std::string> LttngSession::StopAndRead(int pid) {
  Run("lttng stop " + Quoted(m_name));
  Run("lttng destroy " + Quoted(m_name));
  m_created = false;
  std::string text;
  Run("babeltrace2 " + Quoted(m_folder + "/trace"), &text);
  std::vector<std::string> events;
  std::istringstream lines(text);
  for (std::string line, event; std::getline(lines, line);)
    if (ParseEvent(line, pid, &event)) events.push_back(event);
  return events;
}
