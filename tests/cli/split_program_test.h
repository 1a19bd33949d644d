// The fixture of tests that run varkello-split as a script does: a real process in a temporary
// directory of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/process_runner.h"
#include "tests/support/temp_directory.h"

namespace varkello::testing {

class SplitProgramTest : public ::testing::Test {
 protected:
  // Runs varkello-split with args, in the test's directory.
  ProcessResult Run(std::vector<std::string> args, ProcessOptions options = {}) {
    args.insert(args.begin(), VARKELLO_SPLIT);
    options.workingDirectory = root.Path();
    return RunProcess(args, options);
  }
  // The same with text as its standard input, through a pipe.
  ProcessResult RunOnPipe(std::vector<std::string> args, std::string text) {
    ProcessOptions options;
    options.standardInput = std::move(text);
    return Run(std::move(args), options);
  }

  TempDirectory root;
};

}  // namespace varkello::testing
