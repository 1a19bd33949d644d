// varkello-split --filter: each file's bytes go to a shell command, the file's path in FILE and
// never in the command's text; a command that fails fails the run naming its file; a stop ends
// the command of the piece cut short, before that piece can pass for whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "tests/cli/running_split.h"
#include "tests/cli/split_program_test.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::FilesBelow;
using testing::ProcessResult;
using Files = std::map<std::string, std::string>;

class FilterTest : public testing::SplitProgramTest {};

TEST_F(FilterTest, GivesEachFileToItsCommand) {
  const std::string large(1 << 20, 'x');  // more than a pipe holds at once
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string text;
    int exitStatus;
    std::string err;
    Files files;
  } cases[] = {
      {"each file's bytes on its own input",
       {"--filter=cat > \"$FILE.txt\""},
       "eins.zwei.drei",
       0,
       "",
       {{"datei1.txt", "eins\n"}, {"datei2.txt", "zwei\n"}, {"datei3.txt", "drei\n"}}},
      // Each command waits (a bounded while) until three have started: with three at once
      // each sees the others, one at a time the first would see none.
      {"commands that run three at once",
       {"--filter=touch \"$FILE.started\"; n=0; "
        "while [ \"$(ls o | grep -c started)\" -lt 3 ] && [ $n -lt 500 ]; do "
        "sleep 0.01; n=$((n + 1)); done; "
        "[ \"$(ls o | grep -c started)\" -ge 3 ] && echo together > \"$FILE.seen\"; "
        "cat > \"$FILE\"",
        "--jobs=3"},
       "a.b.c.d.e",
       0,
       "",
       {{"datei1", "a\n"},
        {"datei1.seen", "together\n"},
        {"datei1.started", ""},
        {"datei2", "b\n"},
        {"datei2.seen", "together\n"},
        {"datei2.started", ""},
        {"datei3", "c\n"},
        {"datei3.seen", "together\n"},
        {"datei3.started", ""},
        {"datei4", "d\n"},
        {"datei4.seen", "together\n"},
        {"datei4.started", ""},
        {"datei5", "e\n"},
        {"datei5.seen", "together\n"},
        {"datei5.started", ""}}},
      {"a piece larger than a pipe holds",
       {"--filter=wc -c > \"$FILE.count\""},
       large + ".y",
       0,
       "",
       {{"datei1.count", std::to_string(large.size() + 1) + "\n"}, {"datei2.count", "2\n"}}},
      {"a command that reads nothing and writes nothing",
       {"--filter=true"},
       large + ".y",
       0,
       "",
       {}},
      {"a command that fails names its file and ends the run",
       {"--filter=test \"$FILE\" != o/datei2 || exit 3; cat > \"$FILE\""},
       "a.b.c",
       1,
       "varkello-split: The command for \"o/datei2\" exited with status 3\n",
       {{"datei1", "a\n"}}},
      {"a command a signal ends",
       {"--filter=kill -KILL $$"},
       "a",
       1,
       "varkello-split: The command for \"o/datei1\" was ended by signal 9 (Killed)\n",
       {}},
  };
  for (const auto& c : cases) {
    fs::remove_all(root / "o");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "o"});
    const ProcessResult result = RunOnPipe(args, c.text);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.name << ": " << result.err;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_EQ(FilesBelow(root / "o"), c.files) << c.name;
  }
}

TEST_F(FilterTest, RefusesWhatCannotGoWithIt) {
  const std::string alone =
      "--filter gives one file at a time to its command and does not go with --compress, --key, "
      "--key-pattern, --files, --round-robin or {title}";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--filter=cat", "--compress=gzip"}, alone},
      {{"--filter=cat", "-d", "\n", "--key=1"}, alone},
      {{"--filter=cat", "--round-robin=2"}, alone},
      {{"--filter=cat", "--name={title}"}, alone},
      {{"--jobs=2"}, "--jobs runs the commands of --filter, which it needs"},
      {{"--filter=cat", "--jobs=0"}, "invalid value for --jobs: \"0\""},
      {{"--filter="}, "the command of --filter must not be empty"},
  };
  for (const auto& [options, message] : cases) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-o", "o"});
    const ProcessResult result = RunOnPipe(args, "a.b");
    EXPECT_EQ(result.exitStatus, 2) << message;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "varkello-split: " + message);
    EXPECT_FALSE(fs::exists(root / "o")) << message;
  }
}

// A path with shell syntax in it reaches the command as FILE only: nothing in it runs.
TEST_F(FilterTest, ThePathIsNeverPartOfTheCommand) {
  const std::string folder = "o $(touch pwned); `touch pwned2` \"";
  const ProcessResult result = RunOnPipe({"--filter=cat > \"$FILE\"", "-o", folder}, "eins.zwei");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(FilesBelow(root / folder), (Files{{"datei1", "eins\n"}, {"datei2", "zwei\n"}}));
  EXPECT_FALSE(fs::exists(root / "pwned"));
  EXPECT_FALSE(fs::exists(root / "pwned2"));
}

// Stopped while a piece is still coming, the run ends the command that has its start, before
// its input is closed: that command never takes the piece for whole (its "done" never comes).
// The file before, whole, went through its command.
TEST_F(FilterTest, AStopEndsTheCommandOfThePieceCutShort) {
  const fs::path out = root.Path() / "o";
  testing::RunningSplit split(
      {"--filter=cat > \"$FILE.part\" && touch \"$FILE.done\"", "-o", out.string()},
      root.Path() / "err");
  split.Write("eins.zw");
  ASSERT_TRUE(testing::WaitForEntries(out, 3));  // datei1.part, datei1.done, datei2.part
  split.Stop(SIGINT);
  // The run waits for its commands before it ends: what a command would still do is done.
  ASSERT_TRUE(split.WaitAtMost(std::chrono::seconds(30)).has_value());
  EXPECT_TRUE(fs::exists(out / "datei1.done"));
  EXPECT_FALSE(fs::exists(out / "datei2.done"));
}

}  // namespace
}  // namespace varkello
