// varkello-split reads its input as it comes: ragged pipes, files that shrink under it, and
// interruptions by SIGINT and SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include "core/operation_defaults.h"
#include "tests/core/reference_splitter.h"
#include "tests/fuzz/reference_file_bytes.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_directory.h"
#include "tests/support/unread_terminal.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;

void WaitForFiles(const fs::path& dir, std::size_t count) {
  while (testing::EntriesIn(dir) < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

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

int ExitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A running varkello-split whose standard input is a pipe the test writes to.
class RunningSplit {
 public:
  RunningSplit(const std::vector<std::string>& args, const fs::path& stderrFile) {
    ::signal(SIGPIPE, SIG_IGN);
    int in[2];
    if (::pipe(in) != 0) throw std::runtime_error("pipe");
    child_ = ::fork();
    if (child_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::close(in[1]);
      if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
      if (std::freopen(stderrFile.c_str(), "w", stderr) == nullptr) ::_exit(126);
      std::vector<char*> argv{const_cast<char*>(VARKELLO_SPLIT)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(VARKELLO_SPLIT, argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    input_ = in[1];
  }
  ~RunningSplit() {
    CloseInput();
    if (child_ > 0) Wait();
  }

  void Write(std::string_view bytes) {
    ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  void Signal(int number) { ::kill(child_, number); }
  int Wait() {
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    return ExitStatus(status);
  }
  // The exit status once the program has ended, or nothing while it still runs after patience;
  // then it is killed.
  std::optional<int> WaitAtMost(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (::waitpid(child_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        Signal(SIGKILL);
        Wait();
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    child_ = -1;
    return ExitStatus(status);
  }

 private:
  pid_t child_ = -1;
  int input_ = -1;
};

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
    WaitForFiles(dir, 1000);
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
  int exitStatus;
};

class InterruptedRun : public ::testing::TestWithParam<Interruption> {};

// The file being written is completed, no further file is touched, and the run says so.
TEST_P(InterruptedRun, CompletesTheCurrentFileAndWritesNoMore) {
  testing::TempDirectory root;
  std::string text;
  for (int k = 1; k <= 200000; ++k)
    text += "Satz " + std::to_string(k) + std::string(k % 90, '-') + ".";
  testing::WriteFileBytes(root / "in", text);
  const fs::path dir = root.Path() / "out";

  RunningSplit run({"-o", dir.string(), root / "in"}, root.Path() / "err");
  WaitForFiles(dir, 2000);
  run.Signal(GetParam().signal);
  EXPECT_EQ(run.Wait(), GetParam().exitStatus);
  const std::size_t present = testing::EntriesIn(dir);
  ASSERT_LT(present, 200001u) << "the run ended before it could be interrupted";
  EXPECT_EQ(ReadFileBytes(root / "err"),
            "varkello-split: interrupted after " + std::to_string(present) + " files\n");
  ExpectFilesFollowTheModel(dir, testing::ReferenceSplit(text, ".", kQuote), present, false);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         ::testing::Values(Interruption{"SIGINT", SIGINT, 130},
                                           Interruption{"SIGTERM", SIGTERM, 143}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Waiting on a pipe between pieces, a stop needs no more input; inside a piece, the piece is
// read to its end first, so that its file is complete.
TEST(StreamingInput, InterruptedWhileWaitingForInput) {
  testing::TempDirectory root;
  const fs::path between = root.Path() / "between";
  {
    RunningSplit run({"-o", between.string()}, root.Path() / "err1");
    run.Write("a.b.");
    WaitForFiles(between, 2);
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 130);
  }
  EXPECT_EQ(testing::EntriesIn(between), 2u);
  EXPECT_EQ(ReadFileBytes(root / "err1"), "varkello-split: interrupted after 2 files\n");

  const fs::path inside = root.Path() / "inside";
  RunningSplit run({"-o", inside.string()}, root.Path() / "err2");
  run.Write("a.b");
  WaitForFiles(inside, 2);
  run.Signal(SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  run.Write("c.d.e");
  run.CloseInput();
  EXPECT_EQ(run.Wait(), 130);
  EXPECT_EQ(ReadFileBytes(inside / "datei2"), "bc\n");
  EXPECT_EQ(testing::EntriesIn(inside), 2u);
  EXPECT_EQ(ReadFileBytes(root / "err2"), "varkello-split: interrupted after 2 files\n");
}

// A stop that comes while the job is busy rather than waiting for input ends the next wait: here
// it comes during the write of a piece to a terminal, and after that piece the text waits for
// input that never comes.
TEST(StreamingInput, StopThatCameDuringAWriteEndsTheNextWait) {
  testing::TempDirectory root;
  const fs::path dir = root.Path() / "out";
  fs::create_directory(dir);
  testing::UnreadTerminal terminal;
  fs::create_symlink(terminal.Path(), dir / "datei1");

  RunningSplit run({"-o", dir.string()}, root.Path() / "err");
  std::thread writer([&] { run.Write(std::string(300000, 'x') + "."); });
  ASSERT_TRUE(terminal.WaitForBytes(10000)) << "the piece never reached the terminal";
  run.Signal(SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::thread reader([&] { terminal.ReadUntilClosed(); });
  writer.join();
  EXPECT_EQ(run.WaitAtMost(std::chrono::seconds(10)), 130) << "the stop was missed";
  reader.join();
  EXPECT_EQ(ReadFileBytes(root / "err"), "varkello-split: interrupted after 1 files\n");
}

// A second signal of either kind ends the program at once, also inside a write that cannot go on:
// here the piece file is a terminal that nobody reads.
TEST(StreamingInput, SecondSignalEndsAWriteThatBlocks) {
  const std::pair<int, int> cases[] = {
      {SIGINT, SIGINT}, {SIGINT, SIGTERM}, {SIGTERM, SIGINT}, {SIGTERM, SIGTERM}};
  for (const auto& [first, second] : cases) {
    SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
    testing::TempDirectory root;
    const fs::path dir = root.Path() / "out";
    fs::create_directory(dir);
    testing::UnreadTerminal terminal;
    fs::create_symlink(terminal.Path(), dir / "datei1");
    testing::WriteFileBytes(root / "in", std::string(1 << 20, 'x'));

    RunningSplit run({"-o", dir.string(), root / "in"}, root.Path() / "err");
    ASSERT_TRUE(terminal.WaitForBytes(10000)) << "the piece never reached the terminal";
    run.Signal(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run.Signal(second);
    EXPECT_EQ(run.WaitAtMost(std::chrono::seconds(10)), 128 + second);
  }
}

}  // namespace
}  // namespace varkello
