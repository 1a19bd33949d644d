// Parsing varkello-split's command line.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace varkello::cli {
namespace {

// Turns a list of words into an argv, gives it to ParseCommandLine and lets each test inspect the
// returned variant: Options when the words parse, ShowHelp or ShowVersion when asked for,
// UsageError with its message otherwise. The program name goes in front, so the cases list just
// the arguments. The pointers aim into the strings of words, so they are taken after the
// insertion, which may move those strings; the closing null pointer is not part of argc. The
// strings are gone when a test reads the result, so the result must own its texts.
ParsedCommandLine Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "varkello-split");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

TEST(ParseCommandLine, DefaultsAreTheWindowsInitialFields) {
  const Options options = std::get<Options>(Parse({}));
  EXPECT_EQ(options.delimiter, ".");
  EXPECT_EQ(options.directory, "./ausgabe");
  EXPECT_EQ(options.prefix, "datei");
  EXPECT_EQ(options.suffix, "");
  EXPECT_EQ(options.input, "-");
}

TEST(ParseCommandLine, ShortAndLongFormsSetTheSameFields) {
  // The third form puts the file first and joins each value to its letter, so options must still
  // be read after an operand.
  const std::vector<std::vector<std::string>> forms = {
      {"-d", ",", "-o", "out", "-p", "teil", "-s", ".txt", "in.txt"},
      {"--delimiter=,", "--directory", "out", "--prefix=teil", "--suffix=.txt", "in.txt"},
      {"in.txt", "-d,", "-oout", "-pteil", "-s.txt"},
      {"-d", ",", "-o", "out", "-p", "teil", "-s", ".txt", "--", "in.txt"},
  };
  for (const auto& form : forms) {
    const Options options = std::get<Options>(Parse(form));
    EXPECT_EQ(options.delimiter, ",");
    EXPECT_EQ(options.directory, "out");
    EXPECT_EQ(options.prefix, "teil");
    EXPECT_EQ(options.suffix, ".txt");
    EXPECT_EQ(options.input, "in.txt");
  }
}

TEST(ParseCommandLine, EmptyValuesAndDashesAreKept) {
  // The word after -o is its value even with a dash in front, so "-x" becomes the directory and
  // not an unknown option.
  const Options options = std::get<Options>(Parse({"-s", "", "-p", "", "-o", "-x", "-"}));
  EXPECT_EQ(options.suffix, "");
  EXPECT_EQ(options.prefix, "");
  EXPECT_EQ(options.directory, "-x");
  EXPECT_EQ(options.input, "-");
}

TEST(ParseCommandLine, HelpAndVersion) {
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(Parse({"--help"})));
  EXPECT_TRUE(std::holds_alternative<ShowVersion>(Parse({"-d", ",", "--version"})));
}

TEST(ParseCommandLine, WrongUsageSaysWhatIsWrong) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-x"}, "unknown option: -x"},
      {{"-dx", "-q"}, "unknown option: -q"},
      {{"--prefix=a", "-xd", ",", "in.txt"}, "unknown option: -x"},
      {{"-o", "out", "-pa", "-sd", "-qd", ","}, "unknown option: -q"},
      {{"--prefix=a", "--nope=1"}, "unknown option: --nope"},
      {{"-d", ""}, "the delimiter must not be empty"},
      {{"--delimiter="}, "the delimiter must not be empty"},
      {{"--nope"}, "unknown option: --nope"},
      {{"-d"}, "option requires an argument: -d"},
      {{"--directory"}, "option requires an argument: --directory"},
      {{"a", "b"}, "more than one FILE given"},
      {{"--compress=lz4"}, "invalid value for --compress: \"lz4\""},
      {{"--output-encoding=nope"}, "unknown encoding: nope"},
  };
  for (const auto& [words, message] : cases) {
    const ParsedCommandLine parsed = Parse(words);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << words[0];
    EXPECT_EQ(std::get<UsageError>(parsed).message, message);
  }
}

}  // namespace
}  // namespace varkello::cli
