// A uniquely named LTTng user-space recording session for the events of the
// provider "scrivant_etw", each with the process id of its writer, kept in a
// fresh temporary folder. A session daemon is started when none runs.
#pragma once

#include <string>
#include <vector>

class LttngSession {
 public:
  LttngSession();
  ~LttngSession();
  LttngSession(const LttngSession &) = delete;
  LttngSession &operator=(const LttngSession &) = delete;

  // Creates and starts the session: empty on success, else what failed.
  std::string Start();
  // Stops and destroys the session, then reads what it recorded.
  // Each event as "name: fields" for the events written by process `pid`,
  // e.g. "unregister: handle = 1".
  std::vector<std::string> StopAndRead(int pid);
  // The session's temporary folder, for the test's other files.
  const std::string &folder() const { return m_folder; }

 private:
  std::string m_name;
  std::string m_folder;
  bool m_created = false;
};
