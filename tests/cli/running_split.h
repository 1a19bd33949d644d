// A varkello-split running beside the test, fed through a pipe the test writes to, for stopping
// it, or running a second one, at a moment the test chooses.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkello::testing {

class RunningSplit {
 public:
  // Starts varkello-split with args; its standard input is the pipe, unless inputFile is given,
  // its standard error goes to stderrFile and its standard output to stdoutFile.
  RunningSplit(const std::vector<std::string>& args, const std::filesystem::path& stderrFile,
               const std::string& inputFile = {}, const std::string& stdoutFile = "/dev/null");
  ~RunningSplit();
  RunningSplit(const RunningSplit&) = delete;
  RunningSplit& operator=(const RunningSplit&) = delete;

  pid_t Pid() const { return child_; }
  void Write(std::string_view bytes);
  void CloseInput();
  // Sends the signal and waits until the program's handler has taken it.
  void Stop(int number);
  void Signal(int number);
  // Whether the program has ended, without waiting.
  bool HasEnded();
  // How it ended ("exit N" or "signal N"), or nothing when it still runs after patience; it is
  // then killed.
  std::optional<std::string> WaitAtMost(std::chrono::milliseconds patience);

 private:
  pid_t child_ = -1;
  int input_ = -1;
  std::optional<int> status_;  // from waitpid, once it has ended
};

}  // namespace varkello::testing
