// Each file's bytes given to a command instead of written to the file: /bin/sh -c COMMAND, its
// standard input the bytes, FILE in its environment the path the file would have.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <deque>
#include <string>

#include "core/base/file_descriptor.h"

namespace varkello {

// The commands of one run, at most mostRunning at once, each started when its file begins. The
// path is never part of the command's text: it reaches the command only as FILE. A command that
// exits with a status other than 0, or that a signal ends, fails the run naming its file. Whatever
// still runs when this ends (a stop, a failure) is ended with SIGTERM and waited for.
class FilterCommands {
 public:
  FilterCommands(std::string command, int mostRunning, const std::atomic<bool>* stop);
  ~FilterCommands();
  FilterCommands(const FilterCommands&) = delete;
  FilterCommands& operator=(const FilterCommands&) = delete;

  // Starts the command for the file at path; gives back its standard input, which the caller
  // writes and closes. Fails with "Unable to run the command for "<path>": <reason>".
  FileDescriptor Start(const std::string& path);
  // The input of the command started last is complete and closed: waits until fewer than
  // mostRunning commands run, so that the next may start.
  void InputEnded();
  // Waits for every command; fails naming the first whose file failed.
  void WaitForAll();
  // Ends every command still running (SIGTERM) and waits for it; nothing raised.
  void EndAll() noexcept;

 private:
  struct Running {
    pid_t pid;
    std::string path;
  };
  // Waits for the oldest command; a stop meanwhile ends it. Fails as WaitForAll does.
  void WaitForOldest();

  std::string command_;
  std::size_t mostRunning_;
  const std::atomic<bool>* stop_;
  std::deque<Running> running_;
  void (*pipeAction_)(int);  // what SIGPIPE did before: a command that reads nothing is no crash
};

}  // namespace varkello
