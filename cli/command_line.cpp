// Argument parsing with getopt_long, so that options and their forms behave as in other tools.
#include "cli/command_line.h"

#include <getopt.h>

#include <string_view>

#include "core/byte_size.h"
#include "core/decoded_text.h"
#include "core/delimiter.h"
#include "core/quoted_name.h"

namespace varkello::cli {

const char* const kUsageLine = "Usage: varkello-split [OPTION]... [FILE]";

const char* const kHelpText =
    "Usage: varkello-split [OPTION]... [FILE]\n"
    "Split a text at a delimiter and save every piece as its own numbered text file,\n"
    "DIR/PREFIX1SUFFIX, DIR/PREFIX2SUFFIX, ...\n"
    "\n"
    "  -d, --delimiter=TEXT        cut at the first character of TEXT (default \".\")\n"
    "      --delimiter-string=TEXT cut at the whole TEXT; a line break in TEXT matches\n"
    "                              LF, CR LF and CR alike (not together with -d)\n"
    "      --quotes=RULE           where a double quote protects delimiters: start (a\n"
    "                              piece that starts with one runs to its closing quote,\n"
    "                              which goes; the default), csv (a quote anywhere opens\n"
    "                              a stretch the next one closes, and stays, as CSV has\n"
    "                              it), off (a quote is an ordinary character)\n"
    "      --no-quotes             the same as --quotes=off\n"
    "      --trim                  remove spaces, tabs and line breaks at both ends of\n"
    "                              every piece\n"
    "      --elide-empty-files     write no file for an empty piece; the numbers stay\n"
    "                              without gaps\n"
    "      --start=N               number the files from N (default 1; 0 allowed)\n"
    "      --digits=N              zero-pad the numbers to at least N digits (1 to 18)\n"
    "      --digits=auto           zero-pad the numbers to the width of the last one, so\n"
    "                              that the names sort in any listing\n"
    "      --max-files=N           write nothing when the run would write more than N files\n"
    "      --pieces-per-file=N     N pieces a file (the last file fewer), each as it stands\n"
    "                              in the text with the delimiter that ended it\n"
    "      --bytes-per-file=SIZE   as many whole pieces a file as keep it within SIZE bytes\n"
    "                              (K, M, G: powers of 1024; KB, MB, GB: of 1000); a piece\n"
    "                              larger than that gets a file of its own\n"
    "      --header                the first piece is a header, and starts every file\n"
    "      --encoding=NAME         read the text as NAME (any name iconv knows, such as\n"
    "                              windows-1252) and write it as UTF-8\n"
    "  -o, --directory=DIR         save into DIR, created when missing (default \"./ausgabe\")\n"
    "  -p, --prefix=TEXT           start of every file name (default \"datei\")\n"
    "  -s, --suffix=TEXT           end of every file name (default none)\n"
    "  -n, --dry-run               write nothing; tell how many files the run would write,\n"
    "                              which, and what it would replace or leave in DIR\n"
    "      --verbose               print every file's path as it is written\n"
    "      --help                  show this help and exit\n"
    "      --version               show the version and exit\n"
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
    "temporary file. Exit status: 0 on success, 1 when the text could not be read or a\n"
    "file not written, 2 on wrong usage.\n";

namespace {

constexpr const char* kDelimiterTwice = "-d and --delimiter-string exclude each other";
// Numbers stay far from the end of the 64-bit range, where counting on from them would overflow.
constexpr std::int64_t kLargestStart = 999'999'999'999'999;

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

// A whole number from least to most, written in plain decimal digits.
std::optional<std::int64_t> WholeNumber(const char* text, std::int64_t least, std::int64_t most) {
  std::int64_t number = 0;
  const char* at = text;
  if (*at == '\0') return std::nullopt;
  for (; *at != '\0'; ++at) {
    if (*at < '0' || *at > '9' || number > (most - (*at - '0')) / 10) return std::nullopt;
    number = number * 10 + (*at - '0');
  }
  if (number < least) return std::nullopt;
  return number;
}

UsageError WrongValue(const char* option, const char* value) {
  return UsageError{std::string("invalid value for ") + option + ": " + QuotedName(value)};
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  enum {
    kHelp = 256,
    kVersion,
    kDelimiterString,
    kNoQuotes,
    kTrim,
    kElideEmptyFiles,
    kStart,
    kDigits,
    kMaxFiles,
    kVerbose,
    kEncoding,
    kQuotes,
    kPiecesPerFile,
    kBytesPerFile,
    kHeader,
  };
  static const option kLongOptions[] = {
      {"delimiter", required_argument, nullptr, 'd'},
      {"delimiter-string", required_argument, nullptr, kDelimiterString},
      {"no-quotes", no_argument, nullptr, kNoQuotes},
      {"quotes", required_argument, nullptr, kQuotes},
      {"pieces-per-file", required_argument, nullptr, kPiecesPerFile},
      {"bytes-per-file", required_argument, nullptr, kBytesPerFile},
      {"header", no_argument, nullptr, kHeader},
      {"trim", no_argument, nullptr, kTrim},
      {"elide-empty-files", no_argument, nullptr, kElideEmptyFiles},
      {"start", required_argument, nullptr, kStart},
      {"digits", required_argument, nullptr, kDigits},
      {"max-files", required_argument, nullptr, kMaxFiles},
      {"verbose", no_argument, nullptr, kVerbose},
      {"encoding", required_argument, nullptr, kEncoding},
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
        if (options.rules.wholeDelimiter) return UsageError{kDelimiterTwice};
        options.delimiter = optarg;
        options.delimiterGiven = true;
        break;
      case kDelimiterString:
        if (*optarg == '\0') return UsageError{"the delimiter must not be empty"};
        if (options.delimiterGiven) return UsageError{kDelimiterTwice};
        options.delimiter = optarg;
        options.rules.wholeDelimiter = true;
        break;
      case kNoQuotes:
        options.rules.quotes = QuoteRule::Off;
        break;
      case kQuotes: {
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
      case kPiecesPerFile: {
        const auto pieces = WholeNumber(optarg, 1, kLargestStart);
        if (!pieces) return WrongValue("--pieces-per-file", optarg);
        options.rules.chunks = options.rules.chunks.value_or(Chunking{});
        options.rules.chunks->piecesPerFile = *pieces;
        break;
      }
      case kBytesPerFile: {
        const auto bytes = ParseByteSize(optarg);
        if (!bytes) return WrongValue("--bytes-per-file", optarg);
        options.rules.chunks = options.rules.chunks.value_or(Chunking{});
        options.rules.chunks->bytesPerFile = *bytes;
        break;
      }
      case kHeader:
        options.rules.chunks = options.rules.chunks.value_or(Chunking{});
        options.rules.chunks->header = true;
        break;
      case kTrim:
        options.rules.trim = true;
        break;
      case kElideEmptyFiles:
        options.rules.skipEmpty = true;
        break;
      case kStart: {
        const auto number = WholeNumber(optarg, 0, kLargestStart);
        if (!number) return WrongValue("--start", optarg);
        options.rules.firstNumber = *number;
        break;
      }
      case kDigits: {
        if (std::string_view(optarg) == "auto") {
          options.rules.width = {NumberWidth::Kind::Auto, 0};
          break;
        }
        const auto digits = WholeNumber(optarg, 1, 18);
        if (!digits) return WrongValue("--digits", optarg);
        options.rules.width = {NumberWidth::Kind::Fixed, static_cast<int>(*digits)};
        break;
      }
      case kMaxFiles: {
        const auto most = WholeNumber(optarg, 0, kLargestStart);
        if (!most) return WrongValue("--max-files", optarg);
        options.maxFiles = most;
        break;
      }
      case kVerbose:
        options.verbose = true;
        break;
      case kEncoding:
        if (!EncodingKnown(optarg)) return UsageError{std::string("unknown encoding: ") + optarg};
        options.encoding = optarg;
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
  if (options.rules.chunks && options.rules.trim) {
    return UsageError{
        "--trim changes bytes and does not go with --pieces-per-file, "
        "--bytes-per-file or --header"};
  }
  if (options.rules.quotes == QuoteRule::Csv &&
      (options.rules.wholeDelimiter ? std::string_view(options.delimiter)
                                    : FirstCharacter(options.delimiter))
              .find(kQuote) != std::string_view::npos) {
    return UsageError{"a delimiter with a double quote does not go with --quotes=csv"};
  }
  if (argc - optind == 1) options.input = argv[optind];
  return options;
}

}  // namespace varkello::cli
