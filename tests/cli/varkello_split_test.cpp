// varkello-split as a script runs it: real processes, real files, exit statuses and messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <map>

#include "core/run/split_and_save.h"
#include "tests/cli/split_program_test.h"
#include "tests/support/child_process.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::FilesBelow;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::ReadFileBytes;
using Files = std::map<std::string, std::string>;

// Gives the child these bytes as its standard input. The options come back by value, so a caller
// can add to them before the run, as the file size limit test does with the working directory.
ProcessOptions FromPipe(std::string bytes) {
  ProcessOptions options;
  options.standardInput = std::move(bytes);
  return options;
}

ProcessOptions FromFile(std::string path) {
  ProcessOptions options;
  options.standardInputFile = std::move(path);
  return options;
}

ProcessOptions ErrorsToTerminal() {
  ProcessOptions options;
  options.standardErrorIsTerminal = true;
  return options;
}

class VarkelloSplitTest : public testing::SplitProgramTest {};

// Two delimiters make three pieces: the text ends with a dot, so an empty rest follows it and
// becomes datei3. A piece with text gets a newline at its end, the empty one stays at zero bytes,
// and the blank after the first dot is kept at the start of datei2.
TEST_F(VarkelloSplitTest, SplitsAFileWithTheWindowsDefaults) {
  testing::WriteFileBytes(root / "text.txt", "Satz eins. Satz zwei.");
  const ProcessResult result = Run({"text.txt"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "Fertig. Es wurden 3 Textdateien angelegt.\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(FilesBelow(root.Path() / "ausgabe"),
            (Files{{"datei1", "Satz eins\n"}, {"datei2", " Satz zwei\n"}, {"datei3", ""}}));
}

// The completion line is the window's, in the user's language: German under a German locale and
// under C or POSIX, English with its singular under an English one. Messages stay English.
TEST_F(VarkelloSplitTest, CompletionLineFollowsTheLanguage) {
  const std::string fertig = "Fertig. Es wurden 3 Textdateien angelegt.\n";
  // The German line has no singular form, so one file is still reported with the plural word.
  const std::string fertigOne = "Fertig. Es wurden 1 Textdateien angelegt.\n";
  const struct {
    const char* locale;
    std::string three, one;
  } cases[] = {
      {"en_US.UTF-8", "Done. Created 3 text files.\n", "Done. Created 1 text file.\n"},
      {"de_DE.UTF-8", fertig, fertigOne},
      {"C.UTF-8", fertig, fertigOne},
      {"C", fertig, fertigOne},
      {"POSIX", fertig, fertigOne},
  };
  testing::WriteFileBytes(root / "drei.txt", "a.b.c");
  testing::WriteFileBytes(root / "eins.txt", "a");
  // A regular file stands where the path datei/unter needs a directory. Creating the first piece
  // below it therefore fails in each locale, which shows that the error text, the system's reason
  // included, is not translated.
  testing::WriteFileBytes(root / "datei", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // Probes the locale before the program is run with it. On a machine that lacks it the test
    // ends here with a usable hint, not with a puzzling difference in language further down.
    const locale_t available = ::newlocale(LC_ALL_MASK, c.locale, nullptr);
    ASSERT_NE(available, nullptr) << "the locale is not generated: run scripts/install-deps.sh";
    ::freelocale(available);
    ProcessOptions options;
    // LC_ALL outranks LANG and the other LC_ variables. LANGUAGE is emptied because GNU gettext
    // prefers it to the locale, so a value from the caller's environment could otherwise choose
    // the language.
    options.environment = {std::string("LC_ALL=") + c.locale, "LANGUAGE="};
    EXPECT_EQ(Run({"drei.txt"}, options).out, c.three);
    EXPECT_EQ(Run({"eins.txt"}, options).out, c.one);
    EXPECT_EQ(Run({"-o", "datei/unter", "eins.txt"}, options).err,
              "varkello-split: Unable to create file \"datei/unter/datei1\": Not a directory\n");
  }
}

// NUL bytes, CR and invalid UTF-8 reach the core as they are, from a pipe and from a file.
TEST_F(VarkelloSplitTest, EveryInputByteReachesTheFiles) {
  // The length is given because the literal holds a NUL; without it the string would end after
  // "a". The last piece is quoted: the dot inside the quotes does not split, and the doubled quote
  // stands for one, so "q.""" comes out as q." and a newline.
  const std::string text("a\0b.\xff\xfe\r\n\xc3.\"q.\"\"\"", 16);
  const Files expected = {
      {"p1", std::string("a\0b\n", 4)}, {"p2", "\xff\xfe\n\xc3\n"}, {"p3", "q.\"\n"}};
  testing::WriteFileBytes(root / "in", text);
  for (const ProcessOptions& input : {FromPipe(text), FromFile(root / "in")}) {
    // Both passes write to the same directory. Files left from the pipe pass would let the file
    // pass succeed even if it wrote nothing.
    fs::remove_all(root.Path() / "o");
    const ProcessResult result = Run({"-o", "o", "-p", "p", "-"}, input);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(FilesBelow(root.Path() / "o"), expected);
  }
}

// A pipe's input grows its buffer many times over; nothing may be lost on the way.
TEST_F(VarkelloSplitTest, LargeInputThroughAPipe) {
  std::string text;
  // Adds pieces until the text reaches 5 MiB, which takes 1308 of them at a little over 4000 bytes
  // each. The number in each piece lets the checks below notice lost or shifted data.
  for (int i = 0; text.size() < (std::size_t{5} << 20); ++i) {
    text += "piece " + std::to_string(i) + std::string(4000, '-') + ",";
  }
  const ProcessResult result = Run({"-d", ",", "-o", "big"}, FromPipe(text));
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Each piece ends with a comma, so an empty one follows the last: 1308 commas give 1309 files.
  const std::int64_t pieces = std::count(text.begin(), text.end(), ',') + 1;
  EXPECT_EQ(result.out, "Fertig. Es wurden " + std::to_string(pieces) + " Textdateien angelegt.\n");
  EXPECT_EQ(ReadFileBytes(root / "big/datei1"), "piece 0" + std::string(4000, '-') + "\n");
  // Looks at the last piece that has text. Files count from 1 and pieces from 0, so datei1308
  // holds "piece 1307", and datei1309 is the empty rest.
  EXPECT_EQ(ReadFileBytes(root / ("big/datei" + std::to_string(pieces - 1))),
            "piece " + std::to_string(pieces - 2) + std::string(4000, '-') + "\n");
}

// For the same five texts the command line writes exactly what the window's operation writes.
TEST_F(VarkelloSplitTest, WritesWhatTheOperationWrites) {
  // Each set holds delimiter, text, directory, prefix and suffix, in the order SplitAndSave takes
  // them. The second set's delimiter is two bytes long, and the text also has a letter that shares
  // only the first of them, so a match on single bytes would cut in the wrong place. The last set
  // uses the quote itself as delimiter.
  const std::vector<std::vector<std::string>> fieldSets = {
      {".", "Eins. \"Zwei. Drei\". Vier\r\nF\xc3\xbcnf.", "d", "datei", ""},
      {"\xc3\xa4", "x\xc3\xa4y\xc3\xb6z\xc3\xa4", "d", "", ".txt"},
      {"abc", "xaybzc", "d", "t", "-end"},
      {"\"", "\"a\"\"b\"\"c", "d", "q", ""},
  };
  for (const auto& fields : fieldSets) {
    fs::remove_all(root.Path() / "cli");
    fs::remove_all(root.Path() / "core");
    testing::WriteFileBytes(root / "in", fields[1]);
    // Prefix and suffix are passed even when empty. Leaving out an empty -p would bring back the
    // default prefix "datei", and the second set would then differ from the direct call.
    const ProcessResult result =
        Run({"-d", fields[0], "-o", "cli/" + fields[2], "-p", fields[3], "-s", fields[4], "in"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    SplitAndSave(fields[0], fields[1], root / ("core/" + fields[2]), fields[3], fields[4]);
    EXPECT_EQ(FilesBelow(root.Path() / "cli"), FilesBelow(root.Path() / "core")) << fields[1];
  }
}

TEST_F(VarkelloSplitTest, UnreadableInputFailsBeforeAnyDirectoryIsMade) {
  fs::create_directory(root.Path() / "folder");
  testing::WriteFileBytes(root / "secret", "x");
  fs::permissions(root.Path() / "secret", fs::perms::none);
  // The check further down runs as an ordinary user, who must be able to enter this directory.
  // Otherwise the refusal would come from the directory and not from the file whose permissions
  // were removed.
  fs::permissions(root.Path(), fs::perms::all, fs::perm_options::add);
  const std::pair<std::string, std::string> cases[] = {
      {"missing", "varkello-split: cannot read \"missing\": No such file or directory\n"},
      {"folder", "varkello-split: cannot read \"folder\": Is a directory\n"},
  };
  for (const auto& [input, message] : cases) {
    const ProcessResult result = Run({input});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, message);
    EXPECT_EQ(result.out, "");
  }
  // A closed standard input is no empty text.
  ProcessOptions closed;
  closed.standardInputClosed = true;
  // With no FILE argument the program reads standard input, and the message puts that name where a
  // path would stand.
  const ProcessResult fromClosed = Run({}, closed);
  EXPECT_EQ(fromClosed.exitStatus, 1);
  EXPECT_EQ(fromClosed.err,
            "varkello-split: cannot read \"standard input\": Bad file descriptor\n");
  EXPECT_EQ(fromClosed.out, "");
  // Root reads anything; the permission check needs an ordinary user.
  const std::string program = testing::ReachableByAnyUser(VARKELLO_SPLIT);
  // Root is dropped in a child because a process that gives it up for good cannot take it back,
  // and the tests after this one share the process. The child returns the exit status and the
  // error text as one string; a failed drop returns a different string, so the comparison below
  // fails and does not pass unnoticed.
  const std::string denied = testing::RunInChild([&] {
    if (!testing::DropRootPrivileges()) return std::string("cannot drop root");
    ProcessOptions options;
    options.workingDirectory = root.Path();
    const ProcessResult result = testing::RunProcess({program, "secret"}, options);
    return std::to_string(result.exitStatus) + " " + result.err;
  });
  EXPECT_EQ(denied, "1 varkello-split: cannot read \"secret\": Permission denied\n");
  // Checked after all the failing runs, since "ausgabe" is the directory a run without -o would
  // create.
  EXPECT_FALSE(fs::exists(root.Path() / "ausgabe"));
}

// However the text file is named, it is never one of the files the run writes: the run stops
// before it, says so and leaves the text byte for byte as it was. Files before it are written.
TEST_F(VarkelloSplitTest, TextThatIsOneOfThePieceFilesIsNeverWritten) {
  // The text has 18893 bytes, while its first piece is "Satz 1" and a newline, 7 bytes. A run that
  // wrote over the text could not leave the same content behind.
  std::string text;
  for (int k = 1; k <= 2000; ++k) text += "Satz " + std::to_string(k) + ".";
  struct Case {
    // More than a label for the trace: the loop compares it with "HardLink" and "LaterPiece" to
    // choose the setup and the checks, so a renamed case needs those comparisons changed too.
    const char* name;
    const char* textAt;  // where the text lies, below the working directory
    std::vector<std::string> args;
    // Path below the root to connect as standard input; empty when the text is given as an
    // argument.
    std::string standardInputFile;
    const char* refused;  // the piece file named in the message, as the run builds it
  };
  // Comparing path strings would not be enough here: the text arrives by its plain path, through
  // "..", under a second name or as an open stream without a path. The refused path is spelled the
  // same way however the text was named, with the default directory "./ausgabe" in front.
  const Case cases[] = {
      {"FileArgument", "ausgabe/datei1", {"ausgabe/datei1"}, "", "./ausgabe/datei1"},
      {"StandardInput", "ausgabe/datei1", {}, "ausgabe/datei1", "./ausgabe/datei1"},
      {"PathThroughDotDot",
       "ausgabe/datei1",
       {"ausgabe/../ausgabe/datei1"},
       "",
       "./ausgabe/datei1"},
      {"HardLink", "elsewhere/text", {"elsewhere/text"}, "", "./ausgabe/datei1"},
      {"LaterPiece", "ausgabe/datei3", {"ausgabe/datei3"}, "", "./ausgabe/datei3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root.Path() / "ausgabe");
    fs::remove_all(root.Path() / "elsewhere");
    fs::create_directories(root.Path() / "ausgabe");
    fs::create_directories(root.Path() / "elsewhere");
    testing::WriteFileBytes(root / c.textAt, text);
    // Gives the text a second name inside the output directory. Writing datei1 would then change
    // elsewhere/text, although the two paths have nothing in common.
    if (std::string(c.name) == "HardLink") {
      fs::create_hard_link(root.Path() / c.textAt, root.Path() / "ausgabe/datei1");
    }
    const ProcessResult result =
        Run(c.args,
            c.standardInputFile.empty() ? ProcessOptions{} : FromFile(root / c.standardInputFile));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, std::string("varkello-split: \"") + c.refused +
                              "\" is the text being split; nothing was written to it\n");
    EXPECT_EQ(ReadFileBytes(root / c.textAt), text);
    // Here the text is datei3, so the first two pieces are written before the run stops, and
    // datei4 is not reached. In the other cases the very first piece is refused, which leaves one
    // entry in the directory: the text or its link.
    if (std::string(c.name) == "LaterPiece") {
      EXPECT_EQ(ReadFileBytes(root / "ausgabe/datei2"), "Satz 2\n");
      EXPECT_FALSE(fs::exists(root.Path() / "ausgabe/datei4"));
    } else {
      EXPECT_EQ(testing::EntriesIn(root.Path() / "ausgabe"), 1u);
    }
  }
}

// --dry-run tells what the run would do and does nothing, also reading a whole pipe.
TEST_F(VarkelloSplitTest, DryRunTellsThePlanAndWritesNothing) {
  const ProcessResult fresh = Run({"--dry-run", "-o", "neu"}, FromPipe("a.b.c"));
  EXPECT_EQ(fresh.exitStatus, 0) << fresh.err;
  EXPECT_EQ(fresh.out,
            "Would write 3 files: \"neu/datei1\" to \"neu/datei3\"\n"
            "Would replace 0 existing files\n"
            "Would leave 0 older files of the same name\n");
  EXPECT_FALSE(fs::exists(root.Path() / "neu"));

  fs::create_directory(root.Path() / "alt");
  for (const char* name : {"datei1", "datei2", "datei3", "datei4", "datei2001", "notiz"}) {
    testing::WriteFileBytes(root / (std::string("alt/") + name), "alt\n");
  }
  const auto before = FilesBelow(root.Path() / "alt");
  std::string text(200000, 'x');
  text += ".y";
  const ProcessResult older = Run({"-n", "-o", "alt"}, FromPipe(text));
  EXPECT_EQ(older.exitStatus, 0) << older.err;
  EXPECT_EQ(older.out,
            "Would write 2 files: \"alt/datei1\" to \"alt/datei2\"\n"
            "Would replace 2 existing files\n"
            "Would leave 3 older files of the same name: \"alt/datei3\" to \"alt/datei2001\"\n");
  EXPECT_EQ(FilesBelow(root.Path() / "alt"), before);

  const ProcessResult one = Run({"-n", "-o", "alt", "-p", "notiz", "-s", ""}, FromPipe("x"));
  EXPECT_EQ(one.out,
            "Would write 1 file: \"alt/notiz1\"\n"
            "Would replace 0 existing files\n"
            "Would leave 0 older files of the same name\n");
}

TEST_F(VarkelloSplitTest, FailuresOfTheOperationExitWithStatusOne) {
  testing::WriteFileBytes(root / "file", "x");
  fs::create_directory(root.Path() / "full");
  // Each write to /dev/full fails for lack of space. Linking datei2 to it makes the run fail in
  // the middle, after the first piece is complete.
  fs::create_symlink("/dev/full", root.Path() / "full/datei2");
  const std::tuple<std::vector<std::string>, std::string> cases[] = {
      {{"-o", ""}, "varkello-split: Cannot create empty directory\n"},
      {{"-o", "file/sub"},
       "varkello-split: Unable to create file \"file/sub/datei1\": Not a directory\n"},
      {{"-o", "full"},
       "varkello-split: Stream write error: full/datei2: No space left on device\n"},
  };
  for (const auto& [args, message] : cases) {
    const ProcessResult result = Run(args, FromPipe("a.b.c"));
    EXPECT_EQ(result.exitStatus, 1) << message;
    EXPECT_EQ(result.err, message);
    EXPECT_EQ(result.out, "");
  }
  // A failed run does not undo its work: the finished first piece stays, and the third is not
  // begun.
  EXPECT_EQ(ReadFileBytes(root / "full/datei1"), "a\n");
  EXPECT_FALSE(fs::exists(root.Path() / "full/datei3"));
}

// Under a file size limit a piece too large fails as any write does, named, instead of the signal
// ending the program without a word.
TEST_F(VarkelloSplitTest, FileSizeLimitIsAWriteFailure) {
  ProcessOptions options = FromPipe(std::string(5000, 'x') + ".kurz");
  options.workingDirectory = root.Path();
  // With sh -c the first argument after the script becomes $0, here the program, and the rest
  // become "$@". The limit passes through exec, and since the program takes the shell's place, the
  // exit status seen is its own. One unit is 512 or 1024 bytes depending on the shell, both well
  // under the piece's 5000.
  const ProcessResult result = testing::RunProcess(
      {"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" \"$@\"", VARKELLO_SPLIT, "-o", "big"}, options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "varkello-split: Stream write error: big/datei1: File too large\n");
  const std::string kept = ReadFileBytes(root / "big/datei1");  // what the limit let through
  // No exact size is expected, because the unit of the limit depends on the shell. What was kept
  // must only be shorter than the piece and consist of its beginning.
  EXPECT_LT(kept.size(), 5000u);
  EXPECT_EQ(kept, std::string(kept.size(), 'x'));
}

TEST_F(VarkelloSplitTest, WrongUsageExitsWithStatusTwoAndTouchesNothing) {
  // Each message is the part between the program's name and the usage lines. The two delimiter
  // options are tried in both orders and with the value attached, as in "-d,". The twenty nines
  // exceed what 64 bits can hold, so they must be refused and not wrapped to some other number.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-x"}, "unknown option: -x"},
      {{"-d"}, "option requires an argument: -d"},
      {{"a", "b"}, "more than one FILE given"},
      {{"--prefix"}, "option requires an argument: --prefix"},
      {{"-d", ""}, "the delimiter must not be empty"},
      {{"--delimiter-string="}, "the delimiter must not be empty"},
      {{"-d", ",", "--delimiter-string=--"}, "-d and --delimiter-string exclude each other"},
      {{"--delimiter-string=--", "-d,"}, "-d and --delimiter-string exclude each other"},
      {{"--start=x"}, "invalid value for --start: \"x\""},
      {{"--start=-1"}, "invalid value for --start: \"-1\""},
      {{"--start=99999999999999999999"}, "invalid value for --start: \"99999999999999999999\""},
      {{"--digits=0"}, "invalid value for --digits: \"0\""},
      {{"--digits=19"}, "invalid value for --digits: \"19\""},
      {{"--digits=Auto"}, "invalid value for --digits: \"Auto\""},
      {{"--max-files="}, "invalid value for --max-files: \"\""},
      {{"--max-files=1e3"}, "invalid value for --max-files: \"1e3\""},
  };
  for (const auto& [args, message] : cases) {
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.exitStatus, 2) << args[0];
    EXPECT_EQ(result.err, "varkello-split: " + message +
                              "\nUsage: varkello-split [OPTION]... [FILE]\n"
                              "Try 'varkello-split --help' for more information.\n");
    EXPECT_EQ(result.out, "");
  }
  // Holds for all the cases together: not even the default output directory was created.
  EXPECT_TRUE(fs::is_empty(root.Path()));
}

TEST_F(VarkelloSplitTest, HelpAndVersionGoToStandardOutput) {
  const ProcessResult help = Run({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  // Only the beginning is compared, so the help text can grow without changing this test.
  EXPECT_TRUE(help.out.starts_with("Usage: varkello-split")) << help.out;
  const ProcessResult version = Run({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_TRUE(version.out.starts_with("varkello-split ")) << version.out;
  EXPECT_TRUE(fs::is_empty(root.Path()));
}

// Output that cannot be written is a failure with a message, whatever was to be written.
TEST_F(VarkelloSplitTest, StandardOutputThatCannotBeWrittenIsAFailure) {
  struct Case {
    std::vector<std::string> args;
    bool closed;
    std::string reason;
  };
  // The two ways to fail differ in time: /dev/full opens normally and refuses the write, while a
  // closed stream is bad from the start. The runs with -o reach the same failure through the
  // completion line, after their pieces are written.
  for (const Case& c : {Case{{"--help"}, false, "No space left on device"},
                        Case{{"--version"}, false, "No space left on device"},
                        Case{{"-o", "full"}, false, "No space left on device"},
                        Case{{"--help"}, true, "Bad file descriptor"},
                        Case{{"-o", "closed"}, true, "Bad file descriptor"}}) {
    ProcessOptions options = FromPipe("a.b");
    options.standardOutputFile = c.closed ? "" : "/dev/full";
    options.standardOutputClosed = c.closed;
    const ProcessResult result = Run(c.args, options);
    EXPECT_EQ(result.exitStatus, 1) << c.args[0];
    EXPECT_EQ(result.err, "varkello-split: write error: " + c.reason + "\n") << c.args[0];
  }
  // The files were written all the same, and nothing meant for the closed stream went into one.
  EXPECT_EQ(ReadFileBytes(root / "full/datei2"), "b\n");
  // POSIX gives a newly opened file the lowest free descriptor. With standard output closed, a
  // piece file could receive number 1 and then take in the completion line; comparing the whole
  // content of both files rules that out.
  EXPECT_EQ(FilesBelow(root.Path() / "closed"), (Files{{"datei1", "a\n"}, {"datei2", "b\n"}}));
}

// A job long enough to show progress: on a terminal it shows and is cleared at the end; into a
// pipe or file nothing but the job's own messages appears.
TEST_F(VarkelloSplitTest, ProgressLineOnlyOnATerminal) {
  // Makes 60001 files, the empty last one included. The progress line appears only if the job runs
  // long enough, so a much smaller count could fail the check for "Datei " on a fast machine.
  std::string text;
  for (int i = 0; i < 60000; ++i) text += "s.";
  testing::WriteFileBytes(root / "in", text);
  const ProcessResult toTerminal = Run({"-o", "t", "in"}, ErrorsToTerminal());
  ASSERT_EQ(toTerminal.exitStatus, 0);
  EXPECT_NE(toTerminal.err.find("Datei "), std::string::npos) << "the job was not long enough";
  // The input's size is known: the share of its bytes is shown.
  EXPECT_NE(toTerminal.err.find(" \xc2\xb7 "), std::string::npos);
  EXPECT_NE(toTerminal.err.find(" %"), std::string::npos);
  // The carriage return goes back to the start of the line and the escape sequence erases from
  // there to its end. As the last output, it leaves an empty line for the shell's prompt.
  EXPECT_TRUE(toTerminal.err.ends_with("\r\033[K"));

  // The same input into a fresh directory, this time with the errors not going to a terminal, so
  // that is the difference being tested.
  const ProcessResult toPipe = Run({"-o", "p", "in"});
  ASSERT_EQ(toPipe.exitStatus, 0);
  EXPECT_EQ(toPipe.err, "");
}

}  // namespace
}  // namespace varkello
