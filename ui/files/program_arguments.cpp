// The window program's arguments, read by hand: there are only two options of its own, and the
// toolkit has already taken out the ones that are its.
#include "ui/files/program_arguments.h"

#include <string_view>

namespace varkello::ui {

const char* const kProgramUsage = "Usage: varkello [FILE...]";

const char* const kProgramHelp =
    "Usage: varkello [FILE...]\n"
    "Open the window that splits a text at a delimiter and saves every piece as its own\n"
    "numbered text file. The texts of the FILEs, if given, start in the text area, as when\n"
    "they are dropped on it.\n"
    "\n"
    "      --help       show this help and exit\n"
    "      --version    show the version and exit\n"
    "  The toolkit's options, such as --display=DISPLAY, are taken as well.\n"
    "\n"
    "varkello-split splits a text from the command line.\n";

ProgramArguments ParseProgramArguments(int argc, char** argv) {
  OpenFiles open;
  bool options = true;
  for (int k = 1; k < argc; ++k) {
    const std::string_view word = argv[k];
    if (options && word == "--") {
      options = false;
    } else if (options && word == "--help") {
      return ShowProgramHelp{};
    } else if (options && word == "--version") {
      return ShowProgramVersion{};
    } else if (options && word.size() > 1 && word[0] == '-') {
      return ProgramUsageError{"unknown option: " + std::string(word.substr(0, word.find('=')))};
    } else {
      open.files.emplace_back(word);
    }
  }
  return open;
}

}  // namespace varkello::ui
