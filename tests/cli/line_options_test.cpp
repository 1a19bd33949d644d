// varkello-split cutting at lines that match and naming files from their text: a mailbox cut at
// its "From " lines, notes cut at their headings through a pipe fed in small writes, the usage it
// refuses, the dry run and --verbose naming what the run writes, and a name taken by a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "tests/cli/split_program_test.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::FilesBelow;
using testing::ProcessOptions;
using testing::ProcessResult;
using Files = std::map<std::string, std::string>;

class LineCutTest : public testing::SplitProgramTest {};

// A mailbox of the mbox format: every message starts with a "From " line; a "From " in a body is
// quoted as ">From ".
std::string Mailbox(int messages) {
  std::mt19937 random(7);
  std::string box;
  for (int m = 1; m <= messages; ++m) {
    box += "From sender" + std::to_string(m) + "@example.org Mon Dec 14 10:00:00 2026\n";
    box += "Subject: Nachricht " + std::to_string(m) + "\n\n";
    for (std::size_t line = 0, lines = 1 + random() % 20; line < lines; ++line) {
      box += line % 7 == 3 ? ">From the archive\n" : "Zeile " + std::to_string(random()) + "\n";
    }
    box += "\n";
  }
  return box;
}

TEST_F(LineCutTest, AMailboxGivesAFilePerMessage) {
  const std::string box = Mailbox(60);
  std::ofstream(root / "mbox") << box;
  const ProcessResult result = Run({"--split-before=^From ", "--elide-empty-files", "-s", ".eml",
                                    "-o", "post", "mbox"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Files files = FilesBelow(root / "post");
  ASSERT_EQ(files.size(), 60u);
  std::string joined;
  for (int m = 1; m <= 60; ++m) {
    const std::string& message = files.at("datei" + std::to_string(m) + ".eml");
    EXPECT_TRUE(message.starts_with("From sender" + std::to_string(m) + "@")) << m;
    joined += message;
  }
  EXPECT_EQ(joined, box);
}

// Markdown notes with headings; the files from a pipe fed a byte or three at a time are the files
// from the file, names and all.
const std::string kNotes =
    "Vorwort ohne \xc3\x9c"
    "berschrift\r\n\r\n"
    "# Erstes Kapitel\r\nText.\r\n"
    "## a/b: c\r\nMehr.\r\n"
    "# Erstes Kapitel\r\nNoch einmal.\r\n"
    "#\r\nleer\r\n";

TEST_F(LineCutTest, NamesFilesFromTheirHeadingsAlsoThroughAPipe) {
  const Files expected = {
      {"1-Vorwort ohne \xc3\x9c" "berschrift.md", "Vorwort ohne \xc3\x9c" "berschrift\n\n"},
      {"2-Erstes Kapitel.md", "# Erstes Kapitel\nText.\n"},
      {"3-a_b: c.md", "## a/b: c\nMehr.\n"},
      {"4-Erstes Kapitel.md", "# Erstes Kapitel\nNoch einmal.\n"},
      {"5-_.md", "#\nleer\n"},
  };
  std::ofstream(root / "notes.md", std::ios::binary) << kNotes;
  const std::vector<std::string> args = {"--split-before=^#+ ?(.*)", "--name={n}-{title}.md",
                                         "-o", "o"};
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "through a pipe" : "from a file");
    fs::remove_all(root / "o");
    std::vector<std::string> withInput = args;
    ProcessOptions options;
    if (pipe) {
      options.standardInput = kNotes;
      options.inputWrites = {1, 2, 3};
    } else {
      withInput.push_back("notes.md");
    }
    const ProcessResult result = Run(withInput, options);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(FilesBelow(root / "o"), expected);
  }
}

// Titles from the line that ends each piece: the files appear under their names only when whole,
// the dry run names them as the run does, and --verbose prints each.
TEST_F(LineCutTest, TitlesFromTheEndingLineWithTheDryRunAndVerbose) {
  std::ofstream(root / "dump.sql") << "CREATE TABLE a;\nINSERT 1;\n-- end of users\n"
                                      "CREATE TABLE b;\n-- end of orders\n"
                                      "x;\n-- end of users\n";
  const std::vector<std::string> args = {"--split-after=^-- end of (\\w+)", "--name={title}.sql",
                                         "--elide-empty-files", "-o", "o", "dump.sql"};
  std::vector<std::string> dry = args;
  dry.push_back("-n");
  const ProcessResult plan = Run(dry);
  ASSERT_EQ(plan.exitStatus, 0) << plan.err;
  EXPECT_NE(plan.out.find("Would write 3 files: \"o/users.sql\" to \"o/users-2.sql\""), std::string::npos)
      << plan.out;
  EXPECT_FALSE(fs::exists(root / "o"));
  std::vector<std::string> verbose = args;
  verbose.push_back("--verbose");
  const ProcessResult result = Run(verbose);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out.substr(0, result.out.find("Fertig")),
            "o/users.sql\no/orders.sql\no/users-2.sql\n");
  EXPECT_EQ(FilesBelow(root / "o"),
            (Files{{"users.sql", "CREATE TABLE a;\nINSERT 1;\n-- end of users\n"},
                   {"orders.sql", "CREATE TABLE b;\n-- end of orders\n"},
                   {"users-2.sql", "x;\n-- end of users\n"}}));
}

// A folder where a titled file would go fails the run as any file that cannot be written, and
// leaves no hidden part behind; the dry run says the same first.
TEST_F(LineCutTest, ANameTakenByAFolderFailsAndLeavesNoPart) {
  std::ofstream(root / "t") << "a\nEND b\nc\nEND d\n";
  fs::create_directories(root / "o/d.txt");
  const std::vector<std::string> args = {"--split-after=^END (.)", "--name={title}.txt", "-o",
                                         "o", "t"};
  std::vector<std::string> dry = args;
  dry.push_back("-n");
  const ProcessResult plan = Run(dry);
  EXPECT_EQ(plan.exitStatus, 1);
  EXPECT_NE(plan.err.find("Unable to create file \"o/d.txt\""), std::string::npos) << plan.err;
  const ProcessResult result = Run(args);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("Unable to create file \"o/d.txt\""), std::string::npos)
      << result.err;
  EXPECT_EQ(FilesBelow(root / "o"), (Files{{"b.txt", "a\nEND b\n"}}));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root / "o")) ++entries;
  EXPECT_EQ(entries, 2u);  // b.txt and the folder

  // A title that names the text being split never moves a piece over it.
  std::ofstream(root / "d.txt") << "a\nEND d\n";
  const ProcessResult self =
      Run({"--split-after=^END (.)", "--name={title}.txt", "-o", ".", "d.txt"});
  EXPECT_EQ(self.exitStatus, 1);
  EXPECT_NE(self.err.find("\"./d.txt\" is the text being split"), std::string::npos) << self.err;
  EXPECT_EQ(testing::ReadFileBytes(root / "d.txt"), "a\nEND d\n");
}

// A piece awaiting its name that cannot be written whole (a file size limit here, as a full disk)
// fails the run naming it as the user knows it, and leaves nothing of it in the folder.
TEST_F(LineCutTest, AFailedPieceAwaitingItsNameLeavesNothing) {
  std::ofstream(root / "t") << "a\nEND x\n" << std::string(5000, 'b') << "\nEND y\n";
  const std::string command = std::string("ulimit -f 2; exec ") + VARKELLO_SPLIT +
                              " '--split-after=^END (.)' '--name={title}.txt' -o o t";
  ProcessOptions options;
  options.workingDirectory = root.Path();
  const ProcessResult result = testing::RunProcess({"/bin/sh", "-c", command}, options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "varkello-split: Stream write error: o/{title}.txt: File too large\n");
  EXPECT_EQ(testing::NamesIn(root / "o"), (std::vector<std::string>{"x.txt"}));
}

// The pattern sees the text as read: UTF-16 with its byte-order mark matches as UTF-8, and so
// does windows-1252 read with --encoding.
TEST_F(LineCutTest, MatchesTheTextAsDecoded) {
  std::string utf16 = "\xff\xfe";
  for (const char c : std::string("# \xe4\r\nx\r\n# b\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  std::ofstream(root / "utf16.txt", std::ios::binary) << utf16;
  std::ofstream(root / "latin.txt", std::ios::binary) << "# \xe4\nx\n# b\n";
  const Files expected = {{"\xc3\xa4.txt", "# \xc3\xa4\nx\n"}, {"b.txt", "# b\n"}};
  for (const std::vector<std::string>& input :
       {std::vector<std::string>{"utf16.txt"},
        std::vector<std::string>{"--encoding=windows-1252", "latin.txt"}}) {
    SCOPED_TRACE(input.back());
    fs::remove_all(root / "o");
    std::vector<std::string> args = {"--split-before=^# (\\w)$", "--name={title}.txt",
                                     "--elide-empty-files", "-o", "o"};
    args.insert(args.end(), input.begin(), input.end());
    const ProcessResult result = Run(args);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(FilesBelow(root / "o"), expected);
  }
}

TEST_F(LineCutTest, RefusesUsageThatCannotWork) {
  std::ofstream(root / "t") << "# a\n";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--split-before=^(#"}, "--split-before: Bad pattern at character 4: missing closing "
                               "parenthesis"},
      {{"--split-after=[z-a]"}, "--split-after: Bad pattern at character 4"},
      {{"--split-before=^#", "-d", ","}, "not with -d or --delimiter-string"},
      {{"--split-before=^#", "--split-after=^#"}, "only one --split-before or --split-after"},
      {{"--name=teil"}, "holds neither {n}, {title} nor {key}"},
      {{"--name={title}/x"}, "names a folder"},
      {{"--name={x}{n}"}, "has a brace of its own"},
      {{"--name={n}", "-p", "x"}, "does not go with -p or -s"},
      {{"--split-before=^#", "--name={title}", "--pieces-per-file=2"},
       "{title} names one piece a file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "o", "t"});
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.exitStatus, 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(root / "o")) << c.message;
  }
}

}  // namespace
}  // namespace varkello
