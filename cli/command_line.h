// The command line of varkello-split.
#pragma once

#include <string>
#include <variant>

#include "core/operation_defaults.h"

namespace varkello::cli {

// The five texts of the operation, as the window's fields hold them, and where the text comes from.
struct Options {
  std::string delimiter{kInitialDelimiter};
  std::string directory{kInitialDirectory};
  std::string prefix{kInitialNameStart};
  std::string suffix{kInitialNameEnd};
  std::string input = "-";  // "-" is standard input
  bool dryRun = false;      // tell what the run would do, and do nothing
};

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
  std::string message;
};

using ParsedCommandLine = std::variant<Options, ShowHelp, ShowVersion, UsageError>;

// Parses varkello-split [-n] [-d TEXT] [-o DIR] [-p TEXT] [-s TEXT] [FILE], long forms included.
ParsedCommandLine ParseCommandLine(int argc, char** argv);

extern const char* const kUsageLine;
extern const char* const kHelpText;

}  // namespace varkello::cli
