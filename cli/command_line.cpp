// Argument parsing with getopt_long, so that options and their forms behave as in other tools.
#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/files/file_encoding.h"
#include "core/files/piece_file_paths.h"
#include "core/rules/byte_size.h"
#include "core/rules/option_table.h"
#include "core/text/decoded_text.h"

namespace varkello::cli {

// Turns the argument vector into one of four results: filled options, a request for help, a
// request for the version, or a usage error with its message. The option table drives both the
// help text and getopt's tables, so one row there serves printing and parsing. Values are checked
// as their option is read, while conflicts between options are mostly judged after the scan, when
// order no longer matters. The scan runs on getopt's global variables, so two parses must not
// overlap.
const char* const kUsageLine = "Usage: varkello-split [OPTION]... [FILE]";

namespace {

// Ends in an empty line, so that the option rows added by HelpText stand apart from it.
constexpr const char* kHelpStart =
    "Usage: varkello-split [OPTION]... [FILE]\n"
    "Split a text at a delimiter and save every piece as its own numbered text file,\n"
    "DIR/PREFIX1SUFFIX, DIR/PREFIX2SUFFIX, ...\n"
    "\n";

// Some of these sentences describe refusals made in ParseCommandLine, such as --trim beside
// --header; change both together.
constexpr const char* kHelpEnd =
    "\n"
    "The text is read from FILE, or from standard input when FILE is missing or \"-\".\n"
    "A UTF-8 byte-order mark at the start is dropped, and UTF-16 with its byte-order mark\n"
    "is read as text; any other bytes stay as they are.\n"
    "A piece that starts with a double quote runs to its closing quote; a doubled quote\n"
    "in it stands for one. Line breaks are written as LF. A delimiter of one line feed\n"
    "takes a CR before it along. With --pieces-per-file, --bytes-per-file or --header,\n"
    "files hold the text's bytes unchanged: joined, every header after the first left\n"
    "out, they give the text back; --trim does not go with them. --digits=auto and\n"
    "--max-files count the files first: a file is read twice, standard input kept in a\n"
    "temporary file. With --split-before or --split-after a piece keeps its lines whole,\n"
    "breaks included, and a double quote is an ordinary character unless --quotes=csv\n"
    "(then a line break inside quotes ends no line). Exit status: 0 on success, 1 when\n"
    "the text could not be read or a file not written, 2 on wrong usage.\n";

// Where an option's description starts in --help, and every further line of it.
constexpr std::size_t kHelpColumn = 30;

}  // namespace

// Each table row gives its name column and then its help text, one output line for each line of
// that text. A row with an empty help text prints nothing, not even its name, because the name is
// written with the first help line.
std::string HelpText() {
  std::string text = kHelpStart;
  for (const OptionDescriptor& row : OptionTable()) {
    // Six spaces take the place of "  -x, ", so long names line up whether or not a row has a
    // letter.
    std::string name = row.shortName != 0 ? std::string("  -") + row.shortName + ", " : "      ";
    name += std::string("--") + row.longName;
    if (row.argument != nullptr) (name += '=') += row.argument;
    // At least one space always follows the name: one of 12 characters is padded to 30, one of 34
    // grows to 35 and pushes its first help line to the right.
    name.resize(std::max(kHelpColumn, name.size() + 1), ' ');
    std::string_view help = row.help;
    for (bool first = true; !help.empty(); first = false) {
      // The last line has no line feed, so find gives npos and the minimum turns that into the end
      // of the text.
      const std::size_t lineEnd = std::min(help.find('\n'), help.size());
      text += first ? name : std::string(kHelpColumn, ' ');
      (text += help.substr(0, lineEnd)) += '\n';
      // Skips the line feed too, but not past the end, which remove_prefix does not allow.
      help.remove_prefix(std::min(lineEnd + 1, help.size()));
    }
  }
  return text + kHelpEnd;
}

namespace {

constexpr const char* kDelimiterTwice = "-d and --delimiter-string exclude each other";
constexpr const char* kLinesTwice = "only one --split-before or --split-after can be given";
constexpr const char* kKeyTwice = "only one --key or --key-pattern can be given";
// Numbers stay far from the end of the 64-bit range, where counting on from them would overflow.
constexpr std::int64_t kLargestStart = 999'999'999'999'999;

// The option getopt_long stopped at: a long one as written, a short one by its letter. A short
// one may stand in a group such as "-xd", where optind still points at the group and the word
// before it is some earlier argument: getopt sets optopt to the letter for a short option and to
// 0 for an unknown long one.
std::string OptionName(char** argv, bool missingArgument) {
  const std::string word = argv[optind - 1];
  // An optopt above 0xff is the value of a long-only option, which getopt reports as '?' when it
  // is given a value it does not take.
  const bool longOption = missingArgument ? word.starts_with("--") : optopt == 0 || optopt > 0xff;
  // Leaves out a value written with the option: "--foo=bar" is reported as "--foo".
  if (longOption) return word.substr(0, word.find('='));
  return std::string("-") + static_cast<char>(optopt);
}

// A whole number from least to most, written in plain decimal digits.
std::optional<std::int64_t> WholeNumber(const char* text, std::int64_t least, std::int64_t most) {
  std::int64_t number = 0;
  const char* at = text;
  if (*at == '\0') return std::nullopt;
  for (; *at != '\0'; ++at) {
    // Checks before multiplying, so number never exceeds most and cannot overflow. With most 18,
    // "18" passes as 1 > (18 - 8) / 10 is false, and "19" fails as 1 > (18 - 9) / 10 is true.
    if (*at < '0' || *at > '9' || number > (most - (*at - '0')) / 10) return std::nullopt;
    number = number * 10 + (*at - '0');
  }
  if (number < least) return std::nullopt;
  return number;
}

// Callers pass the long name, so the message shows that form even when the short one was typed.
UsageError WrongValue(const char* option, const char* value) {
  return UsageError{std::string("invalid value for ") + option + ": " + QuotedName(value)};
}

}  // namespace

namespace {

// getopt_long's tables, made from the option table: a short option is known by its letter, a
// long-only one by 256 and its id.
struct GetoptTables {
  std::vector<option> longOptions;
  std::string shortOptions = ":";  // a missing argument is told apart from an unknown option
};

// Built on the first call and kept for the life of the process, so the pointers handed to
// getopt_long stay valid during a scan.
const GetoptTables& Getopt() {
  static const GetoptTables tables = [] {
    GetoptTables made;
    for (const OptionDescriptor& row : OptionTable()) {
      // Compares with the last entry only, so the forms of one option must be neighbours in the
      // option table.
      if (!made.longOptions.empty() &&
          std::string_view(made.longOptions.back().name) == row.longName) {
        continue;  // a second form of the same option, in --help only
      }
      const int argument = row.argument != nullptr ? required_argument : no_argument;
      // Letters lie below 256, so the two kinds of value cannot collide and IdOf can tell them
      // apart.
      const int value = row.shortName != 0 ? row.shortName : 256 + static_cast<int>(row.id);
      made.longOptions.push_back({row.longName, argument, nullptr, value});
      if (row.shortName != 0) {
        made.shortOptions += row.shortName;
        // A colon after a letter tells getopt that the option needs an argument.
        if (argument == required_argument) made.shortOptions += ':';
      }
    }
    // getopt_long finds the end of the array by this entry of zeros.
    made.longOptions.push_back({nullptr, 0, nullptr, 0});
    return made;
  }();
  return tables;
}

// The option getopt_long gave back.
OptionId IdOf(int value) {
  if (value >= 256) return static_cast<OptionId>(value - 256);
  for (const OptionDescriptor& row : OptionTable()) {
    if (row.shortName == value) return row.id;
  }
  throw std::logic_error("getopt gave an option of no row");
}

}  // namespace

// A count of the chunk rules (pieces a file, files in turn, equal parts): a whole number from 1
// on; false for any other value.
bool SetChunkCount(Options& options, std::int64_t Chunking::*count, const char* value) {
  const auto number = WholeNumber(value, 1, kLargestStart);
  if (!number) return false;
  options.rules.chunks = options.rules.chunks.value_or(Chunking{});
  (*options.rules.chunks).*count = *number;
  return true;
}

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  Options options;
  bool prefixOrSuffix = false;
  char separator = 0;  // --field-separator, for the key
  bool jobsGiven = false;
  optind = 0;  // a fresh scan, also when parsing twice in one process
  opterr = 0;  // the caller reports usage errors
  const GetoptTables& tables = Getopt();
  int option;
  while ((option = getopt_long(argc, argv, tables.shortOptions.c_str(), tables.longOptions.data(),
                               nullptr)) != -1) {
    if (option == ':') {
      return UsageError{"option requires an argument: " + OptionName(argv, true)};
    }
    if (option == '?') return UsageError{"unknown option: " + OptionName(argv, false)};
    switch (IdOf(option)) {
      case OptionId::delimiter:
        // An empty delimiter can cut nothing: wrong usage, refused before anything is made.
        if (*optarg == '\0') return UsageError{"the delimiter must not be empty"};
        if (options.rules.wholeDelimiter) return UsageError{kDelimiterTwice};
        options.delimiter = optarg;
        options.delimiterGiven = true;
        break;
      case OptionId::delimiterString:
        if (*optarg == '\0') return UsageError{"the delimiter must not be empty"};
        if (options.delimiterGiven) return UsageError{kDelimiterTwice};
        options.delimiter = optarg;
        options.rules.wholeDelimiter = true;
        break;
      case OptionId::splitBefore:
      case OptionId::splitAfter: {
        if (options.rules.lines) return UsageError{kLinesTwice};
        const bool after = IdOf(option) == OptionId::splitAfter;
        options.rules.lines =
            LineRule{optarg, after ? LineRule::Where::after : LineRule::Where::before};
        break;
      }
      case OptionId::name:
        options.rules.names = optarg;
        break;
      case OptionId::noQuotes:
        options.rules.quotes = QuoteRule::Off;
        break;
      case OptionId::quotes: {
        const std::string_view rule = optarg;
        if (rule == "start") {
          options.rules.quotes = QuoteRule::Start;
        } else if (rule == "csv") {
          options.rules.quotes = QuoteRule::Csv;
        } else if (rule == "off") {
          options.rules.quotes = QuoteRule::Off;
        } else {
          return WrongValue("--quotes", optarg);
        }
        break;
      }
      case OptionId::piecesPerFile:
        if (!SetChunkCount(options, &Chunking::piecesPerFile, optarg)) {
          return WrongValue("--pieces-per-file", optarg);
        }
        break;
      case OptionId::bytesPerFile: {
        const auto bytes = ParseByteSize(optarg);
        if (!bytes) {
          return UsageError{WrongValue("--bytes-per-file", optarg).message +
                            " (a whole number of bytes, without a space before K, M, G or T "
                            "for powers of 1024, or KB, MB, GB, TB for powers of 1000: 500K, "
                            "50M, 10MB)"};
        }
        options.rules.chunks = options.rules.chunks.value_or(Chunking{});
        options.rules.chunks->bytesPerFile = *bytes;
        break;
      }
      case OptionId::key: {
        if (options.rules.keys) return UsageError{kKeyTwice};
        KeyRule& key = options.rules.keys.emplace();
        if (const auto field = WholeNumber(optarg, 1, kLargestStart)) {
          key.field = *field;
        } else if (*optarg != '\0') {
          key.fieldName = optarg;
        } else {
          return WrongValue("--key", optarg);
        }
        break;
      }
      case OptionId::keyPattern:
        if (options.rules.keys) return UsageError{kKeyTwice};
        if (*optarg == '\0') return WrongValue("--key-pattern", optarg);
        options.rules.keys.emplace().pattern = optarg;
        break;
      case OptionId::fieldSeparator:
        if (std::strlen(optarg) != 1) return WrongValue("--field-separator", optarg);
        separator = *optarg;
        break;
      case OptionId::equalFiles:
        if (!SetChunkCount(options, &Chunking::equalFiles, optarg)) {
          return WrongValue("--files", optarg);
        }
        break;
      case OptionId::roundRobin:
        if (!SetChunkCount(options, &Chunking::roundRobin, optarg)) {
          return WrongValue("--round-robin", optarg);
        }
        break;
      case OptionId::header:
        options.rules.chunks = options.rules.chunks.value_or(Chunking{});
        options.rules.chunks->header = true;
        break;
      case OptionId::trim:
        options.rules.trim = true;
        break;
      case OptionId::elideEmptyFiles:
        options.rules.skipEmpty = true;
        break;
      case OptionId::start: {
        const auto number = WholeNumber(optarg, 0, kLargestStart);
        if (!number) return WrongValue("--start", optarg);
        options.rules.firstNumber = *number;
        break;
      }
      case OptionId::digits: {
        if (std::string_view(optarg) == "auto") {
          options.rules.width = {NumberWidth::Kind::Auto, 0};
          break;
        }
        const auto digits = WholeNumber(optarg, 1, 18);
        if (!digits) return WrongValue("--digits", optarg);
        options.rules.width = {NumberWidth::Kind::Fixed, static_cast<int>(*digits)};
        break;
      }
      case OptionId::maxFiles: {
        const auto most = WholeNumber(optarg, 0, kLargestStart);
        if (!most) return WrongValue("--max-files", optarg);
        options.maxFiles = most;
        break;
      }
      case OptionId::verbose:
        options.verbose = true;
        break;
      case OptionId::encoding:
        if (!EncodingKnown(optarg)) return UsageError{std::string("unknown encoding: ") + optarg};
        options.encoding = optarg;
        break;
      case OptionId::outputEncoding:
        options.rules.outputEncoding = ParseOutputEncoding(optarg);
        if (options.rules.outputEncoding.kind == OutputEncoding::Kind::named &&
            !OutputEncodingKnown(options.rules.outputEncoding.name)) {
          return UsageError{std::string("unknown encoding: ") + optarg};
        }
        break;
      case OptionId::compress: {
        const std::optional<Compression> compression = ParseCompression(optarg);
        if (!compression) return WrongValue("--compress", optarg);
        options.rules.compression = *compression;
        break;
      }
      case OptionId::filter:
        if (*optarg == '\0') return UsageError{"the command of --filter must not be empty"};
        options.rules.filter = optarg;
        break;
      case OptionId::jobs: {
        const auto number = WholeNumber(optarg, 1, 1024);
        if (!number) return WrongValue("--jobs", optarg);
        options.rules.filterJobs = static_cast<int>(*number);
        jobsGiven = true;
        break;
      }
      case OptionId::directory:
        options.directory = optarg;
        break;
      case OptionId::prefix:
        options.prefix = optarg;
        prefixOrSuffix = true;
        break;
      case OptionId::suffix:
        options.suffix = optarg;
        prefixOrSuffix = true;
        break;
      case OptionId::dryRun:
        options.dryRun = true;
        break;
      case OptionId::help:
        return ShowHelp{};
      case OptionId::version:
        return ShowVersion{};
    }
  }
  if (argc - optind > 1) return UsageError{"more than one FILE given"};
  if (separator != 0) {
    if (!options.rules.keys || !options.rules.keys->pattern.empty()) {
      return UsageError{"--field-separator separates the fields of --key"};
    }
    options.rules.keys->separator = separator;
  }
  if (options.rules.lines && (options.delimiterGiven || options.rules.wholeDelimiter)) {
    return UsageError{"--split-before and --split-after cut at lines, not with -d or "
                      "--delimiter-string"};
  }
  if (!options.rules.names.empty() && prefixOrSuffix) {
    return UsageError{"--name names the files whole and does not go with -p or -s"};
  }
  if (jobsGiven && options.rules.filter.empty()) {
    return UsageError{"--jobs runs the commands of --filter, which it needs"};
  }
  if (argc - optind == 1) options.input = argv[optind];
  return options;
}

}  // namespace varkello::cli
