// A uniquely named LTTng user-space recording session for the events of the
// provider "scrivant_etw", each with the process id of its writer, kept in a
// fresh temporary folder.
//
// The session daemon is shared by everything on the machine that traces (for
// root it is the system-wide one). When none answers, the session starts one
// of its own, as its child, and stops it again when it ends, so a test leaves
// no daemon running that it started. Sessions of these tests hold a lock file
// of the temporary folder from Start to the end, in every process on the
// machine, so that none stops a daemon that another one is recording with.
#pragma once

#include <sys/types.h>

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
  // The session daemon that this session started, or -1.
  pid_t daemon() const { return m_daemon; }

 private:
  std::string StartDaemon();
  void StopDaemon();

  std::string m_name;
  std::string m_folder;
  bool m_created = false;
  int m_lock = -1;
  pid_t m_daemon = -1;
};
