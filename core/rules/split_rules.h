// The options of a run: how the text is cut, what becomes of each piece, and how the files are
// numbered. One set of rules for the window, the command line and the forecast of a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/failure.h"
#include "core/text/decoded_text.h"

namespace varkello {

// How wide the numbers in the file names are.
struct NumberWidth {
  enum class Kind {
    Plain,  // as many digits as the number needs: 1, 2, … 10
    Fixed,  // zero-padded to at least `digits`: 01, 02, … 10, … 100
    Auto,   // as wide as the last number of the run, so that all names of a run sort
  };
  Kind kind = Kind::Plain;
  int digits = 0;  // for Fixed

  bool operator==(const NumberWidth&) const = default;
};

// Where a double quote protects delimiters from cutting.
enum class QuoteRule {
  // A piece that starts with a double quote runs to its closing quote, which ends it; the
  // enclosing quotes go and a doubled quote inside stands for one. A rule for fields between
  // one-character delimiters: a whole text as delimiter (paragraphs at a blank line) cuts as with
  // Off, where a quotation opening a paragraph would otherwise end it.
  Start,
  // As CSV has it: a double quote anywhere opens a stretch that the next lone one closes (a
  // doubled quote inside is a quote); no delimiter inside a stretch cuts, and the quotes stay.
  Csv,
  // A double quote is a byte like any other.
  Off,
};

// Files of several pieces each: each file holds slices of the text (a piece from its first byte
// to the end of the delimiter that ended it, bytes unchanged), so that the files joined, every
// header after the first left out, give the text back.
struct Chunking {
  std::int64_t piecesPerFile = 0;  // at most this many slices a file; 0: no limit by count
  std::uint64_t bytesPerFile = 0;  // at most this many bytes a file, header included; 0: none
  bool header = false;             // the first slice starts every file and is no piece of its own
  // N files in turn: slice k goes to file ((k - 1) mod N) + 1; 0: none.
  std::int64_t roundRobin = 0;
  // N files of as equal size as whole slices allow, in the order of the text; 0: none.
  std::int64_t equalFiles = 0;

  bool operator==(const Chunking&) const = default;
};

// A cut where a line of the text matches a pattern, instead of at a delimiter.
struct LineRule {
  std::string pattern;  // matched against each line without its line break
  // A new piece begins at every matching line, or a piece ends after every matching line.
  enum class Where { before, after };
  Where where = Where::before;

  bool operator==(const LineRule&) const = default;
};

// One file per key: the key of each piece (a record) picks its file.
struct KeyRule {
  // The key is field `field` of the piece (1 is the first), or the field the header names
  // `fieldName`; or, with a pattern, the first group of its first match in the piece (the whole
  // match where it has no group).
  std::int64_t field = 0;
  std::string fieldName;
  std::string pattern;
  // What separates the fields; 0: the one of , ; TAB | that the first piece holds most often.
  char separator = 0;

  bool operator==(const KeyRule&) const = default;
};

// Every file written compressed, its name ending in the format's ending.
struct Compression {
  enum class Format { none, gzip, zstd };
  Format format = Format::none;
  int level = 0;  // 0: the format's default

  bool operator==(const Compression&) const = default;
};

// The encoding the files are written in.
struct OutputEncoding {
  enum class Kind {
    utf8,   // UTF-8, as the text is read
    input,  // the encoding the text came in, byte-order mark included
    named,  // the encoding name says (any name iconv knows)
  };
  Kind kind = Kind::utf8;
  std::string name;  // for named

  bool operator==(const OutputEncoding&) const = default;
};

// "utf-8" (or "UTF-8", "utf8"), "input", or any other name as an encoding's.
OutputEncoding ParseOutputEncoding(std::string_view text);

// "gzip" or "zstd", with ":LEVEL" (gzip 1 to 9, zstd 1 to 19); none for anything else.
std::optional<Compression> ParseCompression(std::string_view text);
// What a compressed file's name ends in: ".gz", ".zst"; "" for none.
const char* CompressedEnding(Compression::Format format);

struct SplitRules {
  // Cut at every occurrence of the whole delimiter text, where line breaks of any form (LF,
  // CR LF, CR) are alike; otherwise at its first character, byte for byte.
  bool wholeDelimiter = false;
  QuoteRule quotes = QuoteRule::Start;
  // Spaces, tabs, line breaks, vertical tabs and form feeds leave both ends of every piece.
  bool trim = false;
  // A piece that is empty (after trimming) writes no file and takes no number.
  bool skipEmpty = false;
  std::int64_t firstNumber = 1;
  NumberWidth width;
  // Several pieces a file, as slices of the text; none: one piece a file, by the line rule.
  std::optional<Chunking> chunks;
  // Cut at lines that match a pattern; the delimiter is then not used.
  std::optional<LineRule> lines;
  // The files' names as a template of {n} (the number) and {title} (the piece's title), or, for
  // one file per key, of {key} and {n} (the number within the key); empty: the name start, the
  // number (the key) and the name end.
  std::string names;
  // One file per key, of slices; chunks then only say the header and each key's caps.
  std::optional<KeyRule> keys;
  // Every file compressed; the bytes within are those the file holds without it.
  Compression compression;
  // The files' encoding; pieces are cut from the text as UTF-8, and written in it.
  OutputEncoding outputEncoding;
  // Each file's bytes go to this shell command's standard input instead of the file, FILE set
  // to the file's path in its environment; at most filterJobs commands run at once.
  std::string filter;
  int filterJobs = 1;

  // Whether the pieces go to files by a key: their own (keys), or their turn (round robin).
  bool Keyed() const {
    return keys || (chunks && (chunks->roundRobin > 0 || chunks->equalFiles > 0));
  }
  // Whether the number of files must be known before the first one is written.
  bool NeedsCountFirst() const { return width.kind == NumberWidth::Kind::Auto; }

  bool operator==(const SplitRules&) const = default;
};

inline constexpr const char* kQuoteInCsvDelimiter =
    "a delimiter with a double quote does not go with --quotes=csv";
inline constexpr const char* kTrimInChunks =
    "--trim changes bytes and does not go with --pieces-per-file, --bytes-per-file or --header";
inline constexpr const char* kKeyWithLines =
    "--key and --key-pattern do not go with --split-before or --split-after";
inline constexpr const char* kKeyWithTrim =
    "--trim changes bytes and does not go with --key or --key-pattern";
inline constexpr const char* kKeyWithTitle =
    "{title} does not go with --key or --key-pattern: the files are named by their keys";
inline constexpr const char* kKeyNameWithoutHeader =
    "--key names a field by the header, which needs --header";
inline constexpr const char* kKeyNamesWithoutKey =
    "{key} names files by their keys, which needs --key or --key-pattern";
inline constexpr const char* kRoundRobinWithOthers =
    "--files and --round-robin do not go with --pieces-per-file, --bytes-per-file, --key, "
    "--key-pattern, --split-before, --split-after, {title} or each other";
inline constexpr const char* kFilterWithOthers =
    "--filter gives one file at a time to its command and does not go with --compress, --key, "
    "--key-pattern, --files, --round-robin or {title}";
inline constexpr const char* kTitleInChunks =
    "{title} names one piece a file and does not go with --pieces-per-file, --bytes-per-file or "
    "--header";

// Two rules that do not go together. Its message is the command line's, in the options' words
// (the parser refuses them with it); the kind lets a front end with other names for the rules
// say it in its own.
class RuleConflict : public Failure {
 public:
  enum class Kind {
    quoteInCsvDelimiter,
    trimInChunks,
    titleInChunks,
    keyWithLines,
    keyWithTrim,
    keyWithTitle,
    keyNameWithoutHeader,
    keyNamesWithoutKey,
    roundRobinWithOthers,
    filterWithOthers,
  };
  explicit RuleConflict(Kind kind);
  Kind Which() const { return kind_; }

 private:
  Kind kind_;
};

// One rule refused as it stands, before anything is read: the delimiter (none given), the line
// pattern or the names' template. Its message is the rule's own ("Bad pattern at character 4:
// …"); the kind lets a front end say which of its fields or options it was.
class RefusedRule : public Failure {
 public:
  enum class Which { delimiter, linePattern, names, keyPattern, keyField };
  RefusedRule(Which which, const Failure& why) : Failure(why.what(), why.Detail()), which_(which) {}
  Which Rule() const { return which_; }

 private:
  Which which_;
};

// What becomes of a UTF-8 byte-order mark under rules: files of several pieces keep the text's
// bytes as they are, the mark before the first header included; otherwise it goes, as editors
// read text. Files written in the text's own encoding (or another) get their marks anew.
inline Utf8Mark Utf8MarkUnder(const SplitRules& rules) {
  // Files in another encoding than the text's UTF-8 get their mark from the writer, every one.
  if (rules.outputEncoding.kind != OutputEncoding::Kind::utf8) return Utf8Mark::drop;
  return rules.chunks || rules.Keyed() ? Utf8Mark::keep : Utf8Mark::drop;
}

// How many digits the numbers of a run of `files` files are padded to (0: none).
int PaddedDigits(const SplitRules& rules, std::int64_t files);

// Whether c is one of the bytes trimming removes: space, tab, LF, VT, FF, CR.
inline bool IsTrimmedSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace varkello
