// The rows of the option table.
#include "core/rules/option_table.h"

#include <stdexcept>

#include "core/base/message_catalogue.h"

namespace varkello {
namespace {

// clang-format off
constexpr OptionDescriptor kOptions[] = {
    {OptionId::delimiter, "delimiter", 'd', "TEXT",
     "cut at the first character of TEXT (default \".\")"},
    {OptionId::delimiterString, "delimiter-string", 0, "TEXT",
     "cut at the whole TEXT; a line break in TEXT matches\n"
     "LF, CR LF and CR alike (not together with -d)",
     &SplitRules::wholeDelimiter, N_("Ganze Zeichenfolge trennt"),
     N_("ganze Zeichenfolge trennt")},
    {OptionId::splitBefore, "split-before", 0, "REGEX",
     "start a new piece at every line that matches REGEX\n"
     "(PCRE2 syntax, which takes what grep -E takes); a\n"
     "line is matched without its line break"},
    {OptionId::splitAfter, "split-after", 0, "REGEX",
     "end a piece after every line that matches REGEX"},
    {OptionId::quotes, "quotes", 0, "RULE",
     "where a double quote protects delimiters: start (a\n"
     "piece that starts with one runs to its closing quote,\n"
     "which goes; the default), csv (a quote anywhere opens\n"
     "a stretch the next one closes, and stays, as CSV has\n"
     "it), off (a quote is an ordinary character)"},
    {OptionId::noQuotes, "no-quotes", 0, nullptr, "the same as --quotes=off"},
    {OptionId::trim, "trim", 0, nullptr,
     "remove spaces, tabs and line breaks at both ends of\n"
     "every piece",
     &SplitRules::trim, N_("Leerraum am Rand entfernen"), N_("Leerraum am Rand entfernt")},
    {OptionId::elideEmptyFiles, "elide-empty-files", 0, nullptr,
     "write no file for an empty piece; the numbers stay\n"
     "without gaps",
     &SplitRules::skipEmpty, N_("Leere Stücke überspringen"), N_("leere Stücke übersprungen")},
    {OptionId::start, "start", 0, "N", "number the files from N (default 1; 0 allowed)"},
    {OptionId::digits, "digits", 0, "N", "zero-pad the numbers to at least N digits (1 to 18)"},
    {OptionId::digits, "digits", 0, "auto",
     "zero-pad the numbers to the width of the last one, so\n"
     "that the names sort in any listing"},
    {OptionId::maxFiles, "max-files", 0, "N",
     "write nothing when the run would write more than N files"},
    {OptionId::piecesPerFile, "pieces-per-file", 0, "N",
     "N pieces a file (the last file fewer), each as it stands\n"
     "in the text with the delimiter that ended it"},
    {OptionId::bytesPerFile, "bytes-per-file", 0, "SIZE",
     "as many whole pieces a file as keep it within SIZE bytes\n"
     "(K, M, G: powers of 1024; KB, MB, GB: of 1000); a piece\n"
     "larger than that gets a file of its own"},
    {OptionId::header, "header", 0, nullptr, "the first piece is a header, and starts every file"},
    {OptionId::equalFiles, "files", 0, "N",
     "N files of as equal size as whole pieces allow, in the\n"
     "order of the text, each piece as it stands in it, the\n"
     "header in each; fewer pieces give fewer files"},
    {OptionId::roundRobin, "round-robin", 0, "N",
     "N files in turn: piece k goes to file ((k - 1) mod N) + 1,\n"
     "each piece as it stands in the text, the header in each"},
    {OptionId::key, "key", 0, "FIELD",
     "one file per key: the records whose field FIELD holds\n"
     "the same value (FIELD a number, 1 the first, or with\n"
     "--header a name in it) go to one file, named PREFIX,\n"
     "the key, SUFFIX (with a cap, \"-\" and the file's number\n"
     "within the key before SUFFIX), or by --name with {key}"},
    {OptionId::keyPattern, "key-pattern", 0, "REGEX",
     "one file per key, the key the first group of REGEX's\n"
     "first match in the record (the whole match without one)"},
    {OptionId::fieldSeparator, "field-separator", 0, "CHAR",
     "what separates the fields of --key (default: the one of\n"
     "comma, semicolon, tab and | the first piece holds most)"},
    {OptionId::encoding, "encoding", 0, "NAME",
     "read the text as NAME (any name iconv knows, such as\n"
     "windows-1252) and write it as UTF-8"},
    {OptionId::outputEncoding, "output-encoding", 0, "NAME",
     "write the files in NAME: utf-8 (the default), input (the\n"
     "text's own encoding, UTF-16 and UTF-8 with their byte-\n"
     "order mark first in every file), or any name iconv knows"},
    {OptionId::compress, "compress", 0, "FORMAT",
     "write every file compressed, gzip or zstd, optionally\n"
     "with :LEVEL (gzip:9, zstd:19); the names end in .gz or\n"
     ".zst after the name end; --bytes-per-file counts the\n"
     "bytes before compression"},
    {OptionId::filter, "filter", 0, "COMMAND",
     "write no file: give each file's bytes to COMMAND, run\n"
     "by /bin/sh, on its standard input, with FILE set to\n"
     "the file's path in its environment (such as\n"
     "'xz > \"$FILE.xz\"'); a command that fails fails the run"},
    {OptionId::jobs, "jobs", 0, "N", "run up to N commands of --filter at once (default 1)"},
    {OptionId::directory, "directory", 'o', "DIR",
     "save into DIR, created when missing (default \"./ausgabe\")"},
    {OptionId::prefix, "prefix", 'p', "TEXT", "start of every file name (default \"datei\")"},
    {OptionId::suffix, "suffix", 's', "TEXT", "end of every file name (default none)"},
    {OptionId::name, "name", 0, "TEMPLATE",
     "name the files by TEMPLATE instead: {n} the number,\n"
     "{title} the pattern's first group in the line that\n"
     "cut, or the piece's first line that is not blank;\n"
     "{key} the key; {{ and }} for braces (not with -p or -s)"},
    {OptionId::dryRun, "dry-run", 'n', nullptr,
     "write nothing; tell how many files the run would write,\n"
     "which, and what it would replace or leave in DIR"},
    {OptionId::verbose, "verbose", 0, nullptr, "print every file's path as it is written"},
    {OptionId::help, "help", 0, nullptr, "show this help and exit"},
    {OptionId::version, "version", 0, nullptr, "show the version and exit"},
};
// clang-format on

}  // namespace

std::span<const OptionDescriptor> OptionTable() { return kOptions; }

const OptionDescriptor& OptionOf(OptionId id) {
  for (const OptionDescriptor& row : kOptions) {
    if (row.id == id) return row;
  }
  throw std::logic_error("an option without a row");
}

}  // namespace varkello
