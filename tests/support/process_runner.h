// Running a program of ours as a user or a script would, and collecting what it said.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace varkello::testing {

struct ProcessResult {
  int exitStatus = -1;  // 128 + signal number when it was killed
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::filesystem::path workingDirectory = ".";
  std::string standardInput;             // fed through a pipe
  std::string standardInputFile;         // or opened as the file, when given
  std::vector<std::size_t> inputWrites;  // sizes of the writes that feed the pipe, repeated
  std::string standardOutputFile;        // standard output goes to this file, when given
  bool standardOutputClosed = false;     // the program starts with standard output closed
  bool standardErrorIsTerminal = false;  // standard error on a pseudo-terminal
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace varkello::testing
