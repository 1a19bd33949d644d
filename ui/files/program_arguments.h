// The window program's own command line: varkello [FILE...], beside the toolkit's options
// (--display and the like), which the toolkit takes out first.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace varkello::ui {

struct OpenFiles {
  std::vector<std::string> files;  // as given: paths or addresses such as file:///…
};
struct ShowProgramHelp {};
struct ShowProgramVersion {};
struct ProgramUsageError {
  std::string message;
};

using ProgramArguments =
    std::variant<OpenFiles, ShowProgramHelp, ShowProgramVersion, ProgramUsageError>;

// The arguments the toolkit left: --help, --version, files; "--" ends the options.
ProgramArguments ParseProgramArguments(int argc, char** argv);

extern const char* const kProgramUsage;
extern const char* const kProgramHelp;

}  // namespace varkello::ui
