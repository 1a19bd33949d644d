// varkello-split's options as a script uses them: what they write, what they refuse, and that the
// dry run tells what the run with the same options then does.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "tests/cli/split_program_test.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::FilesBelow;
using testing::ProcessOptions;
using testing::ProcessResult;
using Files = std::map<std::string, std::string>;

class OptionsTest : public testing::SplitProgramTest {};

// A log split at its line feeds, the way people use it: no empty last file, names that sort.
TEST_F(OptionsTest, SplitsALogIntoNamesThatSort) {
  std::string log;
  for (int line = 1; line <= 12; ++line) log += "Zeile " + std::to_string(line) + "\n";
  testing::WriteFileBytes(root / "log.txt", log);
  for (const char* input : {"log.txt", "-"}) {
    SCOPED_TRACE(input);
    fs::remove_all(root / "o");
    ProcessOptions options;
    if (std::string(input) == "-") options.standardInputFile = root / "log.txt";
    std::vector<std::string> args = {"-d", "\n",       "--elide-empty-files", "--digits=auto", "-o",
                                     "o",  "--verbose"};
    if (std::string(input) != "-") args.push_back(input);
    const ProcessResult result = Run(args, options);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::string listed;
    Files expected;
    for (int line = 1; line <= 12; ++line) {
      const std::string name = (line < 10 ? "datei0" : "datei") + std::to_string(line);
      listed += "o/" + name + "\n";
      expected[name] = "Zeile " + std::to_string(line) + "\n";
    }
    EXPECT_EQ(result.out, listed + "Fertig. Es wurden 12 Textdateien angelegt.\n");
    EXPECT_EQ(FilesBelow(root / "o"), expected);
  }
}

// The same through a pipe, which the numbers of one width make the program keep in a temporary
// file first.
TEST_F(OptionsTest, AutoWidthFromAPipe) {
  std::string text;
  for (int k = 0; k < 100; ++k) text += "t" + std::to_string(k) + ".";
  const ProcessResult result = RunOnPipe({"--digits=auto", "--start=0", "-o", "o"}, text);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Files files = FilesBelow(root / "o");
  ASSERT_EQ(files.size(), 101u);
  EXPECT_EQ(files.begin()->first, "datei000");
  EXPECT_EQ(files.at("datei099"), "t99\n");
  EXPECT_EQ(files.rbegin()->first, "datei100");
}

// More files than allowed: nothing is made, from a file and from a pipe alike; at the limit the
// run goes on.
TEST_F(OptionsTest, MaxFilesRefusesBeforeAnythingIsMade) {
  std::string text;
  for (int k = 0; k < 5000; ++k) text += "z\n";
  testing::WriteFileBytes(root / "in.txt", text);
  const std::string refusal = "varkello-split: would write 5001 files, more than --max-files=100\n";
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "file");
    const std::vector<std::string> args = {"-d", "\n", "--max-files=100", "-o", "made/o"};
    ProcessResult result;
    if (pipe) {
      result = RunOnPipe(args, text);
    } else {
      std::vector<std::string> withFile = args;
      withFile.push_back("in.txt");
      result = Run(withFile);
    }
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, refusal);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(root / "made"));
    const ProcessResult planned =
        Run({"-n", "-d", "\n", "--max-files=100", "-o", "made/o", "in.txt"});
    EXPECT_EQ(planned.exitStatus, 1);
    EXPECT_EQ(planned.err, refusal);
  }
  // The count is refused first, by the dry run as by the run, also where a file could not be
  // written anyway.
  fs::create_directories(root / "made/o1");
  for (const bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "run");
    std::vector<std::string> args = {"-d", "\n", "--max-files=100", "-o", "made/o", "in.txt"};
    if (dry) args.insert(args.begin(), "-n");
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, refusal);
  }
  fs::remove_all(root / "made");
  const ProcessResult atTheLimit =
      Run({"-d", "\n", "--elide-empty-files", "--max-files=5000", "-o", "made/o", "in.txt"});
  EXPECT_EQ(atTheLimit.exitStatus, 0) << atTheLimit.err;
  EXPECT_EQ(atTheLimit.out, "Fertig. Es wurden 5000 Textdateien angelegt.\n");
}

// For every set of options the dry run names the count, the first and the last file that the run
// then writes.
TEST_F(OptionsTest, DryRunTellsWhatTheRunWithTheSameOptionsWrites) {
  testing::WriteFileBytes(root / "in.txt",
                          "\"Eins\", sagte sie. \r\n\r\nZwei.  .\n\nDrei. Vier.. F\u00fcnf.\n");
  const std::vector<std::vector<std::string>> optionSets = {
      {},
      {"--delimiter-string=\n\n"},
      {"--delimiter-string=\n\n", "--trim", "--elide-empty-files"},
      {"--no-quotes", "--trim"},
      {"--elide-empty-files", "--digits=auto"},
      {"--start=0", "--digits=4", "-p", "teil-", "-s", ".txt"},
      {"--start=7", "--digits=auto", "--elide-empty-files", "--trim"},
  };
  for (std::vector<std::string> options : optionSets) {
    std::ostringstream trace;
    for (const std::string& option : options) trace << option << ' ';
    SCOPED_TRACE(trace.str());
    fs::remove_all(root / "o");
    options.insert(options.end(), {"-o", "o", "in.txt"});
    std::vector<std::string> dry = options;
    dry.insert(dry.begin(), "-n");
    const ProcessResult planned = Run(dry);
    ASSERT_EQ(planned.exitStatus, 0) << planned.err;
    const ProcessResult ran = Run(options);
    ASSERT_EQ(ran.exitStatus, 0) << ran.err;
    // The run's files in the order of their numbers: by length of name, then by name.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : FilesBelow(root / "o")) names.push_back("o/" + name);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::string expected =
        "Would write " + std::to_string(names.size()) + (names.size() == 1 ? " file" : " files");
    if (!names.empty()) expected += ": \"" + names.front() + "\"";
    if (names.size() > 1) expected += " to \"" + names.back() + "\"";
    EXPECT_EQ(planned.out.substr(0, planned.out.find('\n')), expected);
  }
}

// -d cuts at one character; more is said once on standard error, and the cut stays as it was.
TEST_F(OptionsTest, DelimiterOfSeveralCharactersIsWarnedAbout) {
  const struct {
    const char* delimiter;
    const char* warning;
  } cases[] = {
      {"\\n",
       "varkello-split: only the first character \"\\\" of the delimiter cuts; "
       "--delimiter-string cuts at the whole text\n"},
      {"ab",
       "varkello-split: only the first character \"a\" of the delimiter cuts; "
       "--delimiter-string cuts at the whole text\n"},
      {"\u00e4", ""},
      {",", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delimiter);
    fs::remove_all(root / "o");
    const ProcessResult result = RunOnPipe({"-d", c.delimiter, "-o", "o"}, "x\\n,y");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, c.warning);
  }
  const ProcessResult quiet = RunOnPipe({"-o", "o"}, "x");
  EXPECT_EQ(quiet.err, "");
}

// Prose that opens paragraphs with a quotation: cut at blank lines as a whole text, the first quote
// rule cuts as if quotes were off; under a one-character delimiter, the run and the dry run say in
// a line how many pieces a quote ended, and the files are as before.
TEST_F(OptionsTest, PiecesThatAQuoteEndedAreTold) {
  const std::string prose =
      "\"Komm\", sagte sie.\n\nEr kam.\n\n\"Gut\", sagte sie, \"sehr gut.\"\n";
  testing::WriteFileBytes(root / "prose.txt", prose);
  const std::string told =
      "varkello-split: 2 pieces began with a double quote and ended at the closing one, without "
      "the quotes; --quotes=off cuts them at the delimiter as it stands\n";
  const struct {
    std::vector<std::string> options;
    std::string err;
    Files files;
  } cases[] = {
      {{"--delimiter-string=\n\n"},
       "",
       {{"1", "\"Komm\", sagte sie.\n"},
        {"2", "Er kam.\n"},
        {"3", "\"Gut\", sagte sie, \"sehr gut.\"\n"}}},
      {{"-d", "\n"},
       told,
       {{"1", "Komm\n"}, {"2", ", sagte sie.\n"}, {"3", ""}, {"4", "Er kam.\n"}, {"5", ""},
        {"6", "Gut\n"}, {"7", ", sagte sie, \"sehr gut.\"\n"}, {"8", ""}}},
      {{"-d", "\n", "--quotes=off"},
       "",
       {{"1", "\"Komm\", sagte sie.\n"}, {"2", ""}, {"3", "Er kam.\n"}, {"4", ""},
        {"5", "\"Gut\", sagte sie, \"sehr gut.\"\n"}, {"6", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.front());
    fs::remove_all(root / "o");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-p", "", "-o", "o", "prose.txt"});
    std::vector<std::string> dry = args;
    dry.insert(dry.begin(), "-n");
    const ProcessResult planned = Run(dry);
    EXPECT_EQ(planned.exitStatus, 0);
    EXPECT_EQ(planned.err, c.err);
    const ProcessResult ran = Run(args);
    EXPECT_EQ(ran.exitStatus, 0);
    EXPECT_EQ(ran.err, c.err);
    EXPECT_EQ(FilesBelow(root / "o"), c.files);
  }
}

// Text as editors read it: a UTF-8 byte-order mark dropped, UTF-16 with its mark converted, a
// named encoding converted; without them bytes stay bytes. From a file and through a pipe fed a
// byte at a time, so that the mark is cut across reads.
TEST_F(OptionsTest, ReadsTextAsEditorsDo) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
    Files files;
  } cases[] = {
      {"Utf8Mark",
       "\xef\xbb\xbf"
       "eins.zwei",
       {},
       {{"datei1", "eins\n"}, {"datei2", "zwei\n"}}},
      {"Utf16LittleEndian",
       std::string("\xff\xfe"
                   "A\0.\0\xfc\0",
                   8),
       {},
       {{"datei1", "A\n"}, {"datei2", "\xc3\xbc\n"}}},
      {"Utf16BigEndian",
       std::string("\xfe\xff\0A\0.\0\xfc", 8),
       {},
       {{"datei1", "A\n"}, {"datei2", "\xc3\xbc\n"}}},
      {"Windows1252",
       "Gr\xfc\xdf"
       "e.\x80 \x84so\x93",
       {"--encoding=windows-1252"},
       {{"datei1",
         "Gr\xc3\xbc\xc3\x9f"
         "e\n"},
        {"datei2", "\xe2\x82\xac \xe2\x80\x9eso\xe2\x80\x9c\n"}}},
      {"BytesStayBytes",
       "\xfc.\xef\xbb\xbf",
       {},
       {{"datei1", "\xfc\n"}, {"datei2", "\xef\xbb\xbf\n"}}},
  };
  for (const auto& c : cases) {
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pipe ? " through a pipe" : " from a file"));
      fs::remove_all(root / "o");
      std::vector<std::string> args = c.options;
      args.insert(args.end(), {"-o", "o"});
      ProcessOptions options;
      if (pipe) {
        options.standardInput = c.bytes;
        options.inputWrites = {1};
      } else {
        testing::WriteFileBytes(root / "in", c.bytes);
        args.push_back("in");
      }
      const ProcessResult result = Run(args, options);
      EXPECT_EQ(result.exitStatus, 0) << result.err;
      EXPECT_EQ(FilesBelow(root / "o"), c.files);
    }
  }
  const ProcessResult unknown = RunOnPipe({"--encoding=keine"}, "x");
  EXPECT_EQ(unknown.exitStatus, 2);
  EXPECT_EQ(unknown.err.substr(0, unknown.err.find('\n')),
            "varkello-split: unknown encoding: keine");
  const ProcessResult wrong = RunOnPipe({"--encoding=UTF-8", "-o", "falsch"}, "gut.\xff");
  EXPECT_EQ(wrong.exitStatus, 1);
  EXPECT_EQ(wrong.err, "varkello-split: cannot read \"standard input\": not UTF-8 text (byte 5)\n");
}

// A text that stops decoding inside a piece leaves no file of that piece that looks whole: it is
// removed and named, the pieces before it stay.
TEST_F(OptionsTest, APieceTheTextStopsDecodingInIsRemoved) {
  const struct {
    const char* name;
    std::string text;
    Files files;
    std::string err;
  } cases[] = {
      {"a sequence cut at the end",
       "a.b\xc3",
       {{"datei1", "a\n"}},
       "not UTF-8 text (byte 4); removed the unfinished \"o/datei2\""},
      {"a bad byte after 512 KiB",
       "k." + std::string(600000, 'x') + "\xff",
       {{"datei1", "k\n"}},
       "not UTF-8 text (byte 600003); removed the unfinished \"o/datei2\""},
  };
  for (const auto& c : cases) {
    fs::remove_all(root / "o");
    const ProcessResult result = RunOnPipe({"--encoding=UTF-8", "-o", "o"}, c.text);
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_EQ(result.err, "varkello-split: cannot read \"standard input\": " + c.err + "\n")
        << c.name;
    EXPECT_EQ(FilesBelow(root / "o"), c.files) << c.name;
  }
}

}  // namespace
}  // namespace varkello
