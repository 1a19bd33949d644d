// Running a program of ours as a user or a script would, and collecting what it said.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace varkello::testing {

struct ProcessResult {
  int exitStatus = -1;  // -1 when a signal ended it
  int signal = 0;       // the signal that ended it, or 0 when it exited
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::filesystem::path workingDirectory = ".";
  std::string standardInput;             // fed through a pipe
  std::string standardInputFile;         // or opened as the file, when given
  bool standardInputClosed = false;      // or the program starts with standard input closed
  std::vector<std::size_t> inputWrites;  // sizes of the writes that feed the pipe, repeated
  std::string standardOutputFile;        // standard output goes to this file, when given
  bool standardOutputClosed = false;     // the program starts with standard output closed
  bool standardErrorIsTerminal = false;  // standard error on a pseudo-terminal
  std::vector<std::string> environment;  // "NAME=VALUE" set for the program, the rest inherited
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// "exit N" or "signal N" for a status from waitpid, so that a test tells the two apart.
std::string HowItEnded(int waitStatus);

// Waits until process pid has set a handler for signal number, as /proc shows it. False when that
// has not happened within patience.
bool WaitUntilSignalCaught(pid_t pid, int number, std::chrono::milliseconds patience);
// Waits until process pid has run its handler for signal number, which then gives the signal back
// its default action: the handler's state as /proc shows it, not a guess at how long it takes.
// False when that has not happened within patience.
bool WaitUntilSignalHandled(pid_t pid, int number, std::chrono::milliseconds patience);

}  // namespace varkello::testing
