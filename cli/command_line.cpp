// Argument parsing with getopt_long, so that options and their forms behave as in other tools.
#include "cli/command_line.h"

#include <getopt.h>

namespace varkello::cli {

const char* const kUsageLine =
    "Usage: varkello-split [-n] [-d TEXT] [-o DIR] [-p TEXT] [-s TEXT] [FILE]";

const char* const kHelpText =
    "Usage: varkello-split [-n] [-d TEXT] [-o DIR] [-p TEXT] [-s TEXT] [FILE]\n"
    "Split a text at a delimiter and save every piece as its own numbered text file,\n"
    "DIR/PREFIX1SUFFIX, DIR/PREFIX2SUFFIX, ...\n"
    "\n"
    "  -d, --delimiter=TEXT  cut at the first character of TEXT (default \".\")\n"
    "  -o, --directory=DIR   save into DIR, created when missing (default \"./ausgabe\")\n"
    "  -p, --prefix=TEXT     start of every file name (default \"datei\")\n"
    "  -s, --suffix=TEXT     end of every file name (default none)\n"
    "  -n, --dry-run         write nothing; tell how many files the run would write,\n"
    "                        which, and what it would replace or leave in DIR\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "The text is read from FILE, or from standard input when FILE is missing or \"-\".\n"
    "A piece that starts with a double quote runs to its closing quote; a doubled quote\n"
    "in it stands for one. Line breaks are written as LF. Exit status: 0 on success,\n"
    "1 when the text could not be read or a file not written, 2 on wrong usage.\n";

namespace {

// The option getopt_long stopped at: a long one as written, a short one by its letter. A short
// one may stand in a group such as "-xd", where optind still points at the group and the word
// before it is some earlier argument: getopt sets optopt to the letter for a short option and to
// 0 for an unknown long one.
std::string OptionName(char** argv, bool missingArgument) {
  const std::string word = argv[optind - 1];
  const bool longOption = missingArgument ? word.starts_with("--") : optopt == 0 || optopt > 0xff;
  if (longOption) return word.substr(0, word.find('='));
  return std::string("-") + static_cast<char>(optopt);
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  enum { kHelp = 256, kVersion };
  static const option kLongOptions[] = {
      {"delimiter", required_argument, nullptr, 'd'},
      {"directory", required_argument, nullptr, 'o'},
      {"prefix", required_argument, nullptr, 'p'},
      {"suffix", required_argument, nullptr, 's'},
      {"dry-run", no_argument, nullptr, 'n'},
      {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  Options options;
  optind = 0;  // a fresh scan, also when parsing twice in one process
  opterr = 0;  // the caller reports usage errors
  int option;
  while ((option = getopt_long(argc, argv, ":d:o:p:s:n", kLongOptions, nullptr)) != -1) {
    switch (option) {
      case 'd':
        // An empty delimiter can cut nothing: wrong usage, refused before anything is made.
        if (*optarg == '\0') return UsageError{"the delimiter must not be empty"};
        options.delimiter = optarg;
        break;
      case 'o':
        options.directory = optarg;
        break;
      case 'p':
        options.prefix = optarg;
        break;
      case 's':
        options.suffix = optarg;
        break;
      case 'n':
        options.dryRun = true;
        break;
      case kHelp:
        return ShowHelp{};
      case kVersion:
        return ShowVersion{};
      case ':':
        return UsageError{"option requires an argument: " + OptionName(argv, true)};
      default:
        return UsageError{"unknown option: " + OptionName(argv, false)};
    }
  }
  if (argc - optind > 1) return UsageError{"more than one FILE given"};
  if (argc - optind == 1) options.input = argv[optind];
  return options;
}

}  // namespace varkello::cli
