// varkello-split reads its input as it comes: ragged pipes, files that shrink under it, and
// interruptions by SIGINT and SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "core/rules/operation_defaults.h"
#include "tests/cli/running_split.h"
#include "tests/fuzz/reference_file_bytes.h"
#include "tests/models/reference_splitter.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_directory.h"
#include "tests/support/unread_terminal.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;

// Every file of dir is the model's file for its piece; the last may be cut where the text ended.
void ExpectFilesFollowTheModel(const fs::path& dir, const std::vector<std::string>& model,
                               std::size_t present, bool lastMayBeShort) {
  ASSERT_LE(present, model.size());
  for (std::size_t k = 1; k <= present; ++k) {
    const std::string bytes = ReadFileBytes(dir / ("datei" + std::to_string(k)));
    const std::string expected = fuzzing::ReferenceFileBytes(model[k - 1]);
    if (k == present && lastMayBeShort) {
      ASSERT_EQ(bytes.substr(0, bytes.size() - 1), expected.substr(0, bytes.size() - 1)) << k;
    } else {
      ASSERT_EQ(bytes, expected) << "file " << k;
    }
  }
}

constexpr auto kPatience = std::chrono::seconds(30);

// Far larger than the read buffer, fed in writes of odd sizes: every file equals the model.
TEST(StreamingInput, RaggedWritesThroughAPipe) {
  testing::TempDirectory root;
  std::mt19937 random(5);
  std::string text;
  while (text.size() < (std::size_t{3} << 20)) {
    switch (random() % 6) {
      case 0:
        text += "\"quoted. with \"\"doubled\"\" quotes.\"";
        break;
      case 1:
        text += "line\r\nbreak\r";
        break;
      case 2:
        text += std::string(random() % 300000, 'x');
        break;  // pieces longer than a block
      case 3:
        text += "\xe2\x82\xac";
        break;
      default:
        text += "Satz " + std::to_string(random());
        break;
    }
    text += random() % 3 == 0 ? "\xe2\x82\xac" : ".";
  }
  for (const std::string delimiter : {".", "\xe2\x82\xac"}) {
    const fs::path dir = root.Path() / "out";
    fs::remove_all(dir);
    testing::ProcessOptions options;
    options.standardInput = text;
    options.inputWrites = {1, 2, 3, 4097, 65537, 7, 262143, 262145, 1000003};
    const testing::ProcessResult result =
        testing::RunProcess({VARKELLO_SPLIT, "-d", delimiter, "-o", dir.string()}, options);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> model = testing::ReferenceSplit(text, delimiter, kQuote);
    EXPECT_EQ(testing::EntriesIn(dir), model.size());
    ExpectFilesFollowTheModel(dir, model, testing::EntriesIn(dir), false);
  }
}

// Log rotation by copytruncate empties the file while it is read: the text ends there.
TEST(StreamingInput, InputTruncatedDuringTheRunEndsTheText) {
  testing::TempDirectory root;
  std::string text;
  for (int k = 1; k <= 1000000; ++k) text += "Zeile " + std::to_string(k) + ".";
  testing::WriteFileBytes(root / "live.log", text);
  const fs::path dir = root.Path() / "out";

  std::thread truncator([&] {
    testing::WaitForEntries(dir, 1000);
    fs::resize_file(root.Path() / "live.log", 1 << 20);
  });
  const testing::ProcessResult result =
      testing::RunProcess({VARKELLO_SPLIT, "-o", dir.string(), root / "live.log"});
  truncator.join();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::size_t present = testing::EntriesIn(dir);
  ASSERT_LT(present, 1000000u) << "the run ended before the file was truncated";
  EXPECT_EQ(result.out,
            "Fertig. Es wurden " + std::to_string(present) + " Textdateien angelegt.\n");
  ExpectFilesFollowTheModel(dir, testing::ReferenceSplit(text, ".", kQuote), present, true);
}

struct Interruption {
  const char* name;
  int signal;
};

void PrintTo(const Interruption& interruption, std::ostream* out) { *out << interruption.name; }

class InterruptedRun : public ::testing::TestWithParam<Interruption> {};

// Every file left is whole: the piece the stop cut is not completed from input the program does
// not hold yet, its file is removed and named. The program then ends by the signal itself.
TEST_P(InterruptedRun, LeavesOnlyWholeFilesAndEndsByTheSignal) {
  testing::TempDirectory root;
  std::string text;
  for (int k = 1; k <= 200000; ++k)
    text += "Satz " + std::to_string(k) + std::string(k % 90, '-') + ".";
  testing::WriteFileBytes(root / "in", text);
  const fs::path dir = root.Path() / "out";

  testing::RunningSplit run({"-o", dir.string(), root / "in"}, root.Path() / "err");
  ASSERT_TRUE(testing::WaitForEntries(dir, 2000));
  run.Signal(GetParam().signal);
  EXPECT_EQ(run.WaitAtMost(kPatience), "signal " + std::to_string(GetParam().signal));
  const std::size_t present = testing::EntriesIn(dir);
  ASSERT_LT(present, 200001u) << "the run ended before it could be interrupted";
  const std::string said =
      "varkello-split: interrupted after " + std::to_string(present) + " files";
  const std::string removed =
      "; removed the unfinished \"" + dir.string() + "/datei" + std::to_string(present + 1) + "\"";
  const std::string err = ReadFileBytes(root / "err");
  EXPECT_TRUE(err == said + "\n" || err == said + removed + "\n") << err;
  ExpectFilesFollowTheModel(dir, testing::ReferenceSplit(text, ".", kQuote), present, false);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         ::testing::Values(Interruption{"SIGINT", SIGINT},
                                           Interruption{"SIGTERM", SIGTERM},
                                           Interruption{"SIGHUP", SIGHUP}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A stop among lines that each take long to match ends the run at the next line, not at the end
// of the block they came in, and removes the piece it leaves unfinished. (Each line here takes
// about 10 ms, the whole text about a minute.)
TEST(StopAmongSlowMatches, EndsAtTheNextLine) {
  testing::TempDirectory root;
  const fs::path dir = root.Path() / "out";
  std::string text;
  for (int line = 0; line < 6000; ++line) text += std::string(20, 'a') + "!\n";
  std::ofstream(root / "in") << text;
  testing::RunningSplit run({"--split-before=^(\\w+\\s?)*$", "-o", dir.string()},
                            root.Path() / "err", root / "in");
  ASSERT_TRUE(testing::WaitUntilSignalCaught(run.Pid(), SIGTERM, kPatience));
  ASSERT_TRUE(testing::WaitForEntries(dir, 1));
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitAtMost(kPatience), "signal " + std::to_string(SIGTERM));
  EXPECT_EQ(ReadFileBytes(root / "err"), "varkello-split: interrupted after 0 files; removed the "
                                         "unfinished \"" + dir.string() + "/datei1\"\n");
  EXPECT_TRUE(testing::FilesBelow(dir).empty());
}

struct EndlessInput {
  const char* name;
  std::string inputFile;  // read from this file, or else from a pipe the test keeps open
  std::string written;    // what the test writes into the pipe
  std::function<void(const fs::path& dir)> setUp;
  std::size_t entriesBeforeTheStop;
  std::string err;  // "DIR" stands for the output directory
  std::map<std::string, std::string> files;
};

void PrintTo(const EndlessInput& input, std::ostream* out) { *out << input.name; }

class StopWithoutAnEnd : public ::testing::TestWithParam<EndlessInput> {};

// An input whose piece never ends, or a producer that never writes again: a stop neither waits
// for it nor writes on for ever. A piece file left unfinished is removed, a device never.
TEST_P(StopWithoutAnEnd, EndsAtOnce) {
  const EndlessInput& c = GetParam();
  testing::TempDirectory root;
  const fs::path dir = root.Path() / "out";
  fs::create_directory(dir);
  if (c.setUp) c.setUp(dir);
  testing::RunningSplit run({"-o", dir.string()}, root.Path() / "err", c.inputFile);
  run.Write(c.written);
  ASSERT_TRUE(testing::WaitUntilSignalCaught(run.Pid(), SIGTERM, kPatience));
  ASSERT_TRUE(testing::WaitForEntries(dir, c.entriesBeforeTheStop));
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitAtMost(kPatience), "signal " + std::to_string(SIGTERM));
  std::string err = c.err;
  if (const auto at = err.find("DIR"); at != std::string::npos) err.replace(at, 3, dir.string());
  EXPECT_EQ(ReadFileBytes(root / "err"), err);
  EXPECT_EQ(testing::FilesBelow(dir), c.files);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StopWithoutAnEnd,
    ::testing::Values(
        EndlessInput{"PieceThatNeverEnds",
                     "/dev/zero",
                     "",
                     nullptr,
                     1,
                     "varkello-split: interrupted after 0 files; removed the unfinished "
                     "\"DIR/datei1\"\n",
                     {}},
        EndlessInput{"ProducerStalledInsideAPiece",
                     "",
                     "eins.zw",
                     nullptr,
                     2,
                     "varkello-split: interrupted after 1 files; removed the unfinished "
                     "\"DIR/datei2\"\n",
                     {{"datei1", "eins\n"}}},
        EndlessInput{"ProducerStalledBetweenPieces",
                     "",
                     "eins.",
                     nullptr,
                     1,
                     "varkello-split: interrupted after 1 files\n",
                     {{"datei1", "eins\n"}}},
        EndlessInput{"DeviceIsNeverRemoved",
                     "/dev/zero",
                     "",
                     [](const fs::path& dir) { fs::create_symlink("/dev/null", dir / "datei1"); },
                     1,
                     "varkello-split: interrupted after 0 files\n",
                     {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A stop that comes while the job is busy rather than waiting for input is seen all the same:
// here it comes during the write of a piece to a terminal, and after that write the program
// would wait for the rest of the piece, which never comes.
TEST(StreamingInput, StopThatCameDuringAWriteEndsTheNextWait) {
  testing::TempDirectory root;
  const fs::path dir = root.Path() / "out";
  fs::create_directory(dir);
  testing::UnreadTerminal terminal;
  fs::create_symlink(terminal.Path(), dir / "datei1");

  testing::RunningSplit run({"-o", dir.string()}, root.Path() / "err");
  run.Write(std::string(300000, 'x'));
  ASSERT_TRUE(terminal.WaitForBytes(10000)) << "the piece never reached the terminal";
  run.Stop(SIGINT);
  std::thread reader([&] { terminal.ReadUntilClosed(); });
  EXPECT_EQ(run.WaitAtMost(kPatience), "signal " + std::to_string(SIGINT)) << "the stop was missed";
  reader.join();
  EXPECT_EQ(ReadFileBytes(root / "err"), "varkello-split: interrupted after 0 files\n");
  EXPECT_TRUE(fs::is_symlink(dir / "datei1"));
}

// The first signal ends a write that cannot go on (a terminal nobody reads) as it ends a wait for
// input: the piece is not whole, the terminal is not removed, the program ends by the signal.
TEST(StreamingInput, FirstSignalEndsAWriteThatBlocks) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    testing::TempDirectory root;
    const fs::path dir = root.Path() / "out";
    fs::create_directory(dir);
    testing::UnreadTerminal terminal;
    fs::create_symlink(terminal.Path(), dir / "datei1");
    testing::WriteFileBytes(root / "in", std::string(1 << 20, 'x'));

    testing::RunningSplit run({"-o", dir.string(), root / "in"}, root.Path() / "err");
    ASSERT_TRUE(terminal.WaitForBytes(10000)) << "the piece never reached the terminal";
    run.Stop(signal);
    EXPECT_EQ(run.WaitAtMost(kPatience), "signal " + std::to_string(signal));
    EXPECT_EQ(ReadFileBytes(root / "err"), "varkello-split: interrupted after 0 files\n");
    EXPECT_TRUE(fs::is_symlink(dir / "datei1"));
  }
}

// Output nobody reads holds no stop: --verbose into a terminal whose buffer is full ends by the
// signal with the interrupted line (not as a write error), and so do a run whose progress line
// goes to such a terminal and a run done but for its completion line to one.
TEST(StreamingInput, OutputNobodyReadsHoldsNoStop) {
  enum class Output { verbose, progress, completion };
  for (const Output output : {Output::verbose, Output::progress, Output::completion}) {
    SCOPED_TRACE(output == Output::verbose    ? "--verbose on a full terminal"
                 : output == Output::progress ? "standard error on a full terminal"
                                              : "the completion line on a full terminal");
    const bool progress = output == Output::progress;
    testing::TempDirectory root;
    testing::UnreadTerminal terminal;
    terminal.Fill();
    std::vector<std::string> args = {"-o", (root.Path() / "o").string()};
    if (output == Output::verbose) args.push_back("--verbose");
    testing::RunningSplit run(args, progress ? fs::path(terminal.Path()) : root.Path() / "err", {},
                              progress ? "/dev/null" : terminal.Path());
    std::string pieces;
    for (int k = 0; k < 2000; ++k) pieces += "Satz " + std::to_string(k) + ".";
    run.Write(pieces);
    if (output == Output::completion) {
      run.CloseInput();
      ASSERT_TRUE(testing::WaitForEntries(root.Path() / "o", 2000));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // on to the last line
    } else {
      // Past the progress line's quiet start, so that it is due with the next pieces.
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      run.Write(pieces);
    }
    run.Stop(SIGTERM);
    EXPECT_EQ(run.WaitAtMost(std::chrono::seconds(10)), "signal " + std::to_string(SIGTERM))
        << "the stop waited for the output";
    if (!progress) {
      const std::string err = ReadFileBytes(root / "err");
      EXPECT_TRUE(err.starts_with("varkello-split: interrupted after ")) << err;
    }
  }
}

// A stop before any of the text came makes nothing, not even the directory: a FIFO that no writer
// has opened yet, and a pipe whose producer has written nothing.
TEST(StreamingInput, StopBeforeAnyTextMakesNothing) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO without a writer" : "silent pipe");
    testing::TempDirectory root;
    const fs::path input = root.Path() / "in.fifo";
    ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    std::vector<std::string> args = {"-o", (root.Path() / "made/by/stop").string()};
    if (fifo) args.push_back(input.string());
    testing::RunningSplit run(args, root.Path() / "err");
    ASSERT_TRUE(testing::WaitUntilSignalCaught(run.Pid(), SIGTERM, kPatience));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.WaitAtMost(kPatience), "signal " + std::to_string(SIGTERM));
    EXPECT_EQ(ReadFileBytes(root / "err"), "varkello-split: interrupted after 0 files\n");
    EXPECT_FALSE(fs::exists(root.Path() / "made"));
  }
}

}  // namespace
}  // namespace varkello
