// The real program, started as a user starts it, for tests that look at it from outside.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace varkello::testing {

// How long to wait for what usually takes usual: a test run may start the program through a
// launcher such as valgrind (the words of VARKELLO_TEST_LAUNCHER go before the program), and then
// everything may take VARKELLO_TEST_SLOWDOWN times longer.
std::chrono::milliseconds Patience(std::chrono::milliseconds usual);

// The program at path, running in workingDirectory until it exits or the object is destroyed
// (then it is killed).
class RunningProgram {
 public:
  RunningProgram(const std::filesystem::path& program,
                 const std::filesystem::path& workingDirectory,
                 const std::vector<std::string>& arguments = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t Pid() const { return pid_; }

  // The exit status once the program has ended by itself, or -1 after timeout.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

}  // namespace varkello::testing
