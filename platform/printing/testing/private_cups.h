#pragma once
// A private CUPS server for print tests: its own cupsd on a unix socket in a
// temporary folder, queues that write each job to a file in that folder, and
// CUPS_SERVER pointed at it. The system's own print server is never touched.
//
// Start it before anything in the process talks to CUPS (before the
// QGuiApplication and before the first printer query): the client library
// reads CUPS_SERVER once.

#include <memory>
#include <string>

namespace kv::printing::testing {

class PrivateCups {
 public:
  PrivateCups();
  ~PrivateCups();  // stops the server and removes its folder
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Starts cupsd and waits until it answers; false with error() telling why
  // (and the server's log) when it cannot start.
  bool start();
  void stop();
  bool running() const;

  // Adds an enabled queue that writes every job, as the filters leave it (PDF),
  // to output_path(name). Its driver reports the given default resolution.
  bool add_queue(const std::string& name, int dpi = 203);
  bool remove_queue(const std::string& name);
  // The queue refuses new jobs (as a queue an administrator has stopped accepting).
  bool reject_jobs(const std::string& name);
  bool set_default(const std::string& name);
  std::string output_path(const std::string& name) const;
  // Waits until the queue has no job left and its output file is not empty.
  bool wait_until_printed(const std::string& name, int timeout_ms = 60000);
  // Every job the queue has been given since the server started, finished or not
  // (the server keeps their history); -1 when the server cannot be asked.
  int jobs_given(const std::string& name);

  const std::string& folder() const;
  const std::string& socket_path() const;
  const std::string& error() const;
  // The end of the server's error log, for failure messages.
  std::string log_tail() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace kv::printing::testing
