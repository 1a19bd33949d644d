// The command line of varkello-split.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/rules/operation_defaults.h"
#include "core/rules/split_rules.h"

namespace varkello::cli {

// The five texts of the operation, as the window's fields hold them, and where the text comes from.
struct Options {
  std::string delimiter{kInitialDelimiter};
  std::string directory{kInitialDirectory};
  std::string prefix{kInitialNameStart};
  std::string suffix{kInitialNameEnd};
  std::string input = "-";               // "-" is standard input
  bool dryRun = false;                   // tell what the run would do, and do nothing
  SplitRules rules;                      // cut, trimming, skipping and numbers
  bool delimiterGiven = false;           // -d was given (not the default)
  std::optional<std::int64_t> maxFiles;  // refuse a run that would write more files
  bool verbose = false;                  // name every file as it is written
  std::string encoding;                  // the text's encoding, when not told by a byte-order mark
};

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
  std::string message;
};

using ParsedCommandLine = std::variant<Options, ShowHelp, ShowVersion, UsageError>;

// Parses varkello-split [OPTION]... [FILE], long forms included.
ParsedCommandLine ParseCommandLine(int argc, char** argv);

extern const char* const kUsageLine;
// The text of --help: its options from the option table.
std::string HelpText();

}  // namespace varkello::cli
