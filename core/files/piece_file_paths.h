// The names of the piece files: directory + "/" + a name made from a template, by default the
// name start, the number and the name end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace varkello {

// A file name as parts: literal text, the file's number, the piece's title.
struct NameTemplate {
  struct Part {
    enum class Kind { text, number, title, key };
    Kind kind = Kind::text;
    std::string text;  // for text
  };
  std::vector<Part> parts;

  // name start, number, name end: the names a run gives unless told otherwise.
  static NameTemplate Numbered(std::string_view nameStart, std::string_view nameEnd);
  bool Titled() const;
  bool Keyed() const;
  // For a name of one number between two texts: those texts.
  bool IsNumbered(std::string& nameStart, std::string& nameEnd) const;
};

// The template of a --name: text with {n} for the number, {title} for the title, {key} for a
// file's key, {{ and }} for braces. Fails on one with neither {n} nor {title} (every file would get the same name), on one
// with a slash (names from a template stay in the directory), and on any other brace.
NameTemplate ParseNameTemplate(std::string_view text);

// Literal text as a template writes it: each brace doubled.
std::string TemplateText(std::string_view literal);

// A title made fit for a file name within room bytes: "/", NUL and control characters become
// "_", leading dots and spaces and trailing spaces go, and it is cut at a character boundary;
// what is left empty becomes "_".
std::string SafeTitle(std::string_view title, std::size_t room);

// Builds the path of the k-th file of a run (k counted from 1) in one buffer reused from file to
// file. The "/" is always put in, also after a directory that ends in one. The number is
// firstNumber + k - 1 in decimal, zero-padded to at least `digits` digits.
class PieceFilePaths {
 public:
  PieceFilePaths(std::string_view directory, NameTemplate names, std::int64_t firstNumber = 1,
                 int digits = 0);
  PieceFilePaths(std::string_view directory, std::string_view nameStart, std::string_view nameEnd,
                 std::int64_t firstNumber = 1, int digits = 0);

  // The full path of the k-th file, with the title named last (see NameTitled); valid until the
  // next call.
  const std::string& PathOf(std::int64_t k);
  // For a template with {title}: names the k-th file with its title made safe, so that the whole
  // name fits a file system's limit, and with "-2", "-3", … before the text after the last
  // placeholder where a file named earlier got the same name (which a number that reads back from
  // every name rules out, as in "{n}-{title}"). Each file is named once, in order.
  const std::string& NameTitled(std::int64_t k, std::string_view title);
  // The k-th file as messages name it while its title is still unknown: its title a placeholder
  // ("o/{title}.txt"); valid until the next call.
  const std::string& NameUntitled(std::int64_t k);
  bool Titled() const { return titled_; }
  const NameTemplate& Names() const { return names_; }
  // Whether the names are the name start, the number and the name end.
  bool StartNumberEnd() const { return startNumberEnd_; }
  // The same file named relative to the directory, for openat: the part after the directory and
  // its separator, without the slashes that would make it absolute.
  const char* NameInDirectory() const;

 private:
  void Render(std::int64_t k, std::string_view title, std::int64_t collision);

  std::string path_;
  std::size_t directoryPrefixLength_;
  NameTemplate names_;
  bool titled_;
  // Titles may give two files the same name; else no name need be kept to tell.
  bool namesMayCollide_;
  bool startNumberEnd_;  // the template is text, number, text: the fast way
  std::int64_t firstNumber_;
  int digits_;
  std::string title_;             // the title named last, made safe
  std::int64_t collision_ = 1;    // its mark: 1 for none
  std::unordered_set<std::string> named_;  // every titled name given so far
  std::unordered_map<std::string, std::int64_t> marks_;  // by title: the next mark to try
};

// number in decimal, zero-padded to at least digits digits.
std::string NumberText(std::int64_t number, int digits);
// The number that digitsText stands for, in any width ("007" is 7): nothing unless it is 1 to 18
// decimal digits.
std::optional<std::int64_t> NumberOfAnyWidth(std::string_view digitsText);

}  // namespace varkello
