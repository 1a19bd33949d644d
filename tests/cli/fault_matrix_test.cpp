// Faults a real run can meet, each with what must hold afterwards: the message says what failed,
// the files before the fault are intact, nothing after it is written, and no byte is lost.
// Everything runs through varkello-split in real processes on real file systems.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "tests/cli/running_split.h"
#include "tests/support/child_process.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Runs varkello-split against prepared faults and compares the exit status, standard error and the
// files left behind with what is expected. A Fault is one row of data: the parameterised test
// builds its state with setUp, runs with -n in one temporary directory, then builds the state
// again and runs for real in another, where check looks at the result. Situations that need a lock
// holder, an overlapping run, a mount, a kill, changed permissions or a huge text have tests of
// their own further down, which prepare, run and compare in the same order.
struct Fault {
  const char* name;
  std::string input;                               // the text, through standard input
  std::vector<std::string> args;                   // after the program name; "DIR" is the output
  // Called once for the dry run and once for the real run, each time with a different directory,
  // so it must build its paths from dir. Null when the arguments or the input alone make the case.
  std::function<void(const fs::path& dir)> setUp;  // makes the fault
  int exitStatus;
  std::string err;                                 // "DIR" stands for the output directory
  std::function<void(const fs::path& dir)> check;  // what must hold afterwards
  // Whether the failure can be known without writing, so that the dry run fails the same way: a
  // full disk cannot.
  bool foreseen = true;
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of the
// raw bytes of the struct.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

// Replaces each occurrence and goes on searching behind the inserted text, so a directory path
// that itself contains "DIR" is not expanded again. An empty from would be found at every position
// and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class FaultMatrix : public ::testing::TestWithParam<Fault> {
 protected:
  // Serves the real run. GoogleTest builds a new fixture for each row, so no row sees the files of
  // another.
  testing::TempDirectory root;
};

// Each fault first through the dry run, in a fresh copy of the same state: where the run fails in
// a way that can be known without writing, the dry run fails the same way, naming the same file,
// and writes nothing; otherwise it plans. Then the run itself.
TEST_P(FaultMatrix, FailsCleanlyAndLosesNothing) {
  const Fault& fault = GetParam();
  const auto run = [&fault](const fs::path& top, bool dryRun) {
    const fs::path dir = top / "out";
    fs::create_directory(dir);
    // The output directory has to exist by now, since the rows put their obstacles into it. The
    // test guards against null because calling an empty std::function throws.
    if (fault.setUp) fault.setUp(dir);
    std::vector<std::string> argv = {VARKELLO_SPLIT};
    if (dryRun) argv.push_back("-n");
    for (const std::string& arg : fault.args) argv.push_back(Replace(arg, "DIR", dir.string()));
    testing::ProcessOptions options;
    options.standardInput = fault.input;
    // Relative paths in a row resolve inside the temporary directory and not wherever the tests
    // were started.
    options.workingDirectory = top;
    return testing::RunProcess(argv, options);
  };
  // A directory of its own keeps the two runs apart: whatever the dry run might leave behind
  // cannot change the outcome of the real one.
  testing::TempDirectory planned;
  const ProcessResult plan = run(planned.Path(), true);
  const std::string planDir = (planned.Path() / "out").string();
  // The /dev/full row has exit status 1 but foreseen false, so it takes the other branch: its dry
  // run must exit 0 and print a plan, although the real run fails.
  if (fault.exitStatus == 1 && fault.foreseen) {
    EXPECT_EQ(plan.exitStatus, 1) << "the dry run did not foresee the failure: " << plan.out;
    EXPECT_EQ(plan.err, Replace(fault.err, "DIR", planDir));
  } else {
    EXPECT_EQ(plan.exitStatus, 0) << plan.err;
    // Holds for the EmptyInput row too: a plan is printed even when there is no piece to write.
    EXPECT_NE(plan.out.find("Would write"), std::string::npos);
  }

  const fs::path dir = root.Path() / "out";
  const ProcessResult result = run(root.Path(), false);
  EXPECT_EQ(result.exitStatus, fault.exitStatus);
  // The comparison is exact, so an empty err in a row demands that the run print nothing on
  // standard error.
  EXPECT_EQ(result.err, Replace(fault.err, "DIR", dir.string()));
  if (fault.check) fault.check(dir);
}

const std::string kLocked = "bytes another program protects\n";

// What a piece file that is neither a regular file nor a device is refused with.
const std::string kNotARegularFileOrDevice =
    "varkello-split: Unable to create file \"DIR/datei2\": No such device or address\n";

// Nothing opens the reading end. A plain blocking open for writing would wait for a reader, so the
// row that uses this also shows that the program does not hang there.
void MakeFifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }

// A socket file, as a server leaves it behind.
void MakeSocketFile(const fs::path& path) {
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a small fixed array, so a long temporary path must fail here instead of being cut
  // to the name of another file.
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  // Copies at most one byte less than the array holds; the rest is still zero from the
  // initialisation and ends the path.
  path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  // bind is what creates the file, and closing the socket afterwards does not remove it. EXPECT
  // rather than ASSERT lets the function go on to the close when bind fails.
  EXPECT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(socket);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultMatrix,
    ::testing::
        Values(Fault{"PiecePathIsADirectory",
                     "a.b.c",
                     {"-o", "DIR"},
                     [](const fs::path& dir) { fs::create_directory(dir / "datei2"); },
                     1,
                     "varkello-split: Unable to create file \"DIR/datei2\": Is a directory\n",
                     [](const fs::path& dir) {
                       EXPECT_EQ(ReadFileBytes(dir / "datei1"), "a\n");
                       EXPECT_TRUE(fs::is_empty(dir / "datei2"));
                       EXPECT_FALSE(fs::exists(dir / "datei3"));
                     }},
               Fault{"DanglingSymbolicLinkIsFollowed",
                     "a.b",
                     {"-o", "DIR"},
                     [](const fs::path& dir) {
                       fs::create_symlink(dir.parent_path() / "made", dir / "datei2");
                     },
                     0,
                     "",
                     [](const fs::path& dir) {
                       EXPECT_EQ(ReadFileBytes(dir.parent_path() / "made"), "b\n");
                     }},
               Fault{"SymbolicLinkToAFileElsewhereIsFollowed",
                     "a.b",
                     {"-o", "DIR"},
                     [](const fs::path& dir) {
                       WriteFileBytes(dir.parent_path() / "elsewhere", "a longer old content\n");
                       fs::create_symlink(dir.parent_path() / "elsewhere", dir / "datei1");
                     },
                     0,
                     "",
                     [](const fs::path& dir) {
                       EXPECT_TRUE(fs::is_symlink(dir / "datei1"));
                       EXPECT_EQ(ReadFileBytes(dir.parent_path() / "elsewhere"), "a\n");
                     }},
               Fault{"NameLongerThanTheFileSystemAllows",
                     "a",
                     {"-o", "DIR", "-p", std::string(300, 'n')},
                     nullptr,
                     1,
                     "varkello-split: Unable to create file \"DIR/" + std::string(300, 'n') +
                         "1\": File name too long\n",
                     [](const fs::path& dir) { EXPECT_TRUE(fs::is_empty(dir)); }},
               Fault{"PathLongerThanPathMax",
                     "a",
                     {"-o", "DIR/" + std::string(5000, 'd')},
                     nullptr,
                     1,
                     "varkello-split: Unable to create file \"DIR/" + std::string(5000, 'd') +
                         "/datei1\": File name too long\n",
                     [](const fs::path& dir) { EXPECT_TRUE(fs::is_empty(dir)); }},
               Fault{"DiskFullThroughDevFull",
                     "a.b.c",
                     {"-o", "DIR"},
                     [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "datei2"); },
                     1,
                     "varkello-split: Stream write error: DIR/datei2: No space left on device\n",
                     [](const fs::path& dir) {
                       EXPECT_EQ(ReadFileBytes(dir / "datei1"), "a\n");
                       EXPECT_FALSE(fs::exists(dir / "datei3"));
                     },
                     false},
               Fault{"DirectoryPathIsARegularFile",
                     "a",
                     {"-o", "DIR/file"},
                     [](const fs::path& dir) { WriteFileBytes(dir / "file", "x"); },
                     1,
                     "varkello-split: Unable to create file \"DIR/file/datei1\": Not a directory\n",
                     [](const fs::path& dir) { EXPECT_EQ(ReadFileBytes(dir / "file"), "x"); }},
               Fault{"DirectoryPathIsADanglingLink",
                     "a",
                     {"-o", "DIR/link/sub"},
                     [](const fs::path& dir) { fs::create_symlink(dir / "nowhere", dir / "link"); },
                     1,
                     "varkello-split: Unable to create file \"DIR/link/sub/datei1\": Not a "
                     "directory\n",
                     [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "nowhere")); }},
               Fault{"LinkToADirectoryAtAPieceName",
                     "a.b",
                     {"-o", "DIR"},
                     [](const fs::path& dir) {
                       fs::create_directory(dir / "folder");
                       fs::create_directory_symlink(dir / "folder", dir / "datei2");
                     },
                     1,
                     "varkello-split: Unable to create file \"DIR/datei2\": Is a directory\n",
                     [](const fs::path& dir) { EXPECT_TRUE(fs::is_empty(dir / "folder")); }},
               Fault{"NameStartInAFolderThatIsMissing",
                     "a",
                     {"-o", "DIR", "-p", "nosuch/datei"},
                     nullptr,
                     1,
                     "varkello-split: Unable to create file \"DIR/nosuch/datei1\": No such file or "
                     "directory\n",
                     [](const fs::path& dir) { EXPECT_TRUE(fs::is_empty(dir)); }},
               Fault{"NameEndWithASlash",
                     "a",
                     {"-o", "DIR", "-s", "/"},
                     nullptr,
                     1,
                     "varkello-split: Unable to create file \"DIR/datei1/\": Is a directory\n",
                     [](const fs::path& dir) { EXPECT_TRUE(fs::is_empty(dir)); }},
               Fault{"EmptyDirectoryText",
                     "a",
                     {"-o", ""},
                     nullptr,
                     1,
                     "varkello-split: Cannot create empty directory\n",
                     nullptr},
               Fault{"EmptyInput",
                     "",
                     {"-o", "DIR"},
                     nullptr,
                     0,
                     "",
                     [](const fs::path& dir) { EXPECT_TRUE(fs::is_empty(dir)); }},
               Fault{"OnlyDelimiters",
                     "....",
                     {"-o", "DIR"},
                     nullptr,
                     0,
                     "",
                     [](const fs::path& dir) {
                       EXPECT_EQ(testing::EntriesIn(dir), 5u);
                       for (int k = 1; k <= 5; ++k)
                         EXPECT_EQ(fs::file_size(dir / ("datei" + std::to_string(k))), 0u);
                     }},
               Fault{"OnlyQuotes",
                     "\"\"\"\"\"",
                     {"-o", "DIR"},
                     nullptr,
                     0,
                     "varkello-split: 1 piece began with a double quote and ended at the closing "
                     "one, without the quotes; --quotes=off cuts them at the delimiter as it "
                     "stands\n",
                     [](const fs::path& dir) {
                       EXPECT_EQ(testing::EntriesIn(dir), 1u);
                       EXPECT_EQ(ReadFileBytes(dir / "datei1"), "\"\"\n");
                     }},
               Fault{"NulBytesAndInvalidUtf8",
                     std::string("\0\xff.\xc3\x28\0", 6),
                     {"-o", "DIR"},
                     nullptr,
                     0,
                     "",
                     [](const fs::path& dir) {
                       EXPECT_EQ(ReadFileBytes(dir / "datei1"), std::string("\0\xff\n", 3));
                       EXPECT_EQ(ReadFileBytes(dir / "datei2"), std::string("\xc3\x28\0\n", 4));
                     }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// What stands where a piece file goes need not be a file: devices are written, the rest refused.
INSTANTIATE_TEST_SUITE_P(
    SpecialFiles, FaultMatrix,
    ::testing::Values(Fault{"FifoWherePieceGoes",
                            "a.b.c",
                            {"-o", "DIR"},
                            [](const fs::path& dir) { MakeFifo(dir / "datei2"); },
                            1,
                            kNotARegularFileOrDevice,
                            [](const fs::path& dir) {
                              EXPECT_EQ(ReadFileBytes(dir / "datei1"), "a\n");
                              // The fifo must still be a fifo: a refusal that first removed it or
                              // put a regular file in its place would show here.
                              EXPECT_TRUE(fs::is_fifo(dir / "datei2"));
                              EXPECT_FALSE(fs::exists(dir / "datei3"));
                            }},
                      Fault{"SocketWherePieceGoes",
                            "a.b.c",
                            {"-o", "DIR"},
                            [](const fs::path& dir) { MakeSocketFile(dir / "datei2"); },
                            1,
                            kNotARegularFileOrDevice,
                            [](const fs::path& dir) {
                              EXPECT_EQ(ReadFileBytes(dir / "datei1"), "a\n");
                              EXPECT_FALSE(fs::exists(dir / "datei3"));
                            }},
                      Fault{"DevNullTakesAPiece",
                            "a.b.c",
                            {"-o", "DIR"},
                            [](const fs::path& dir) {
                              fs::create_symlink("/dev/null", dir / "datei2");
                            },
                            0,
                            "",
                            [](const fs::path& dir) {
                              EXPECT_EQ(ReadFileBytes(dir / "datei1"), "a\n");
                              // The link itself must survive, as writing a piece to the device
                              // must not replace the name with a regular file.
                              EXPECT_TRUE(fs::is_symlink(dir / "datei2"));
                              // The piece that went to the device still used up its number, so "c"
                              // goes to datei3 and not to datei2.
                              EXPECT_EQ(ReadFileBytes(dir / "datei3"), "c\n");
                            }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Files named by their titles meet the same faults: one named as its piece begins (the title of
// the line that begins it), and one named at its end (the line that ends it), which is written
// without a name and moved to it. The dry run names and checks them as the writer does.
const std::string kHeadings = "# A\na\n# B\nb\n# C\nc\n";
const std::string kEndings = "a\nEND A\nb\nEND B\nc\nEND C\n";

INSTANTIATE_TEST_SUITE_P(
    TitledNames, FaultMatrix,
    ::testing::Values(
        Fault{"DirectoryAtATitledName",
              kHeadings,
              {"--split-before=^# (.*)", "--name={title}.md", "-o", "DIR"},
              [](const fs::path& dir) { fs::create_directory(dir / "B.md"); },
              1,
              "varkello-split: Unable to create file \"DIR/B.md\": Is a directory\n",
              [](const fs::path& dir) {
                EXPECT_EQ(ReadFileBytes(dir / "A.md"), "# A\na\n");
                EXPECT_FALSE(fs::exists(dir / "C.md"));
              }},
        Fault{"DirectoryAtANameToldAtTheEnd",
              kEndings,
              {"--split-after=^END (.*)", "--name={title}.txt", "-o", "DIR"},
              [](const fs::path& dir) { fs::create_directory(dir / "B.txt"); },
              1,
              "varkello-split: Unable to create file \"DIR/B.txt\": Is a directory\n",
              [](const fs::path& dir) {
                EXPECT_EQ(ReadFileBytes(dir / "A.txt"), "a\nEND A\n");
                EXPECT_TRUE(fs::is_empty(dir / "B.txt"));
                EXPECT_FALSE(fs::exists(dir / "C.txt"));
                // Nothing hidden is left of the piece that could not take its name.
                EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
              }},
        Fault{"FifoAtANameToldAtTheEnd",
              kEndings,
              {"--split-after=^END (.*)", "--name={title}.txt", "-o", "DIR"},
              [](const fs::path& dir) { MakeFifo(dir / "B.txt"); },
              1,
              "varkello-split: Unable to create file \"DIR/B.txt\": No such device or address\n",
              [](const fs::path& dir) {
                EXPECT_TRUE(fs::is_fifo(dir / "B.txt"));
                EXPECT_FALSE(fs::exists(dir / "C.txt"));
              }},
        Fault{"TitledNamesReplaceFilesAndLeaveOlderOnes",
              kHeadings,
              {"--split-before=^# (.*)", "--name={n}-{title}.md", "-o", "DIR"},
              [](const fs::path& dir) {
                WriteFileBytes(dir / "2-B.md", "old\n");
                WriteFileBytes(dir / "7-Z.md", "older\n");
              },
              0,
              "",
              [](const fs::path& dir) {
                EXPECT_EQ(ReadFileBytes(dir / "2-B.md"), "# B\nb\n");
                EXPECT_EQ(ReadFileBytes(dir / "7-Z.md"), "older\n");
              }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Another process holds a lock on an existing piece file for the whole run, of either kind that
// programs use.
TEST(FaultMatrixLock, LockedFileKeepsItsBytes) {
  // On Linux the two kinds generally do not notice each other on a local file system, so a program
  // that tests for one would overlook the other. Each kind gets a fresh directory.
  for (const testing::LockKind kind : {testing::LockKind::Flock, testing::LockKind::RecordLock}) {
    SCOPED_TRACE(kind == testing::LockKind::Flock ? "flock" : "record lock");
    testing::TempDirectory root;
    const fs::path dir = root.Path() / "out";
    fs::create_directory(dir);
    WriteFileBytes(dir / "datei2", kLocked);
    // The file has to exist before it can be locked. The holder lives to the end of the loop body,
    // beyond the run and the checks, and is destroyed before the directory it points into.
    testing::LockHolder holder(dir / "datei2", kind);
    testing::ProcessOptions options;
    options.standardInput = "a.b.c";
    const ProcessResult result = testing::RunProcess({VARKELLO_SPLIT, "-o", dir.string()}, options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "varkello-split: Unable to create file \"" + dir.string() +
                              "/datei2\": locked by another process\n");
    EXPECT_EQ(ReadFileBytes(dir / "datei1"), "a\n");
    // Catches a run that empties the file on opening it and looks for the lock afterwards.
    EXPECT_EQ(ReadFileBytes(dir / "datei2"), kLocked);
    EXPECT_FALSE(fs::exists(dir / "datei3"));
  }
}

// A second run into a directory while the first is still writing there is refused before it
// writes anything; the first goes on undisturbed. The first is held in the middle of its text,
// waiting for input, so that the two certainly overlap; the same directory reached by another
// path is the same directory.
TEST(FaultMatrixSecondWriter, IsRefusedWhileTheFirstWrites) {
  testing::TempDirectory root;
  const fs::path dir = root.Path() / "out";
  fs::create_directory(dir);
  fs::create_directory_symlink(dir, root.Path() / "link");
  // The error output goes beside the output directory, so that it does not count among the entries
  // waited for below.
  testing::RunningSplit first({"-o", dir.string()}, root.Path() / "err");
  // Two finished pieces and the start of a third: without more input the program cannot know where
  // "dr" ends.
  first.Write("eins.zwei.dr");
  // Waiting for three entries proves that the first run is already working in the directory before
  // a second one starts.
  ASSERT_TRUE(testing::WaitForEntries(dir, 3));
  // The second path goes through the link and ends in "/.", so comparing path texts would not find
  // the clash. The message must quote the path as it was given.
  for (const fs::path& second : {dir, root.Path() / "link/."}) {
    testing::ProcessOptions options;
    options.standardInput = "x.y.z.w";
    const ProcessResult result = testing::RunProcess({VARKELLO_SPLIT, "-o", second}, options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "varkello-split: Another run is writing into the directory \"" +
                              second.string() + "\"\n");
  }
  ASSERT_FALSE(first.HasEnded())
      << "the first run ended before the second came: no overlap was tested";
  // Completes the third piece to "drei" across two writes and adds a fourth. Closing the input
  // then marks the end of the text, without which the first run would go on waiting.
  first.Write("ei.vier");
  first.CloseInput();
  // The time limit turns a run that hangs into a failed test.
  EXPECT_EQ(first.WaitAtMost(std::chrono::seconds(30)), "exit 0");
  // The whole content is compared, so a piece from the refused runs, such as "x", or a fourth file
  // of theirs would show.
  EXPECT_EQ(
      testing::FilesBelow(dir),
      (std::map<std::string, std::string>{
          {"datei1", "eins\n"}, {"datei2", "zwei\n"}, {"datei3", "drei\n"}, {"datei4", "vier\n"}}));

  // Once the first has ended, the directory is free again.
  testing::ProcessOptions options;
  options.standardInput = "x";
  EXPECT_EQ(testing::RunProcess({VARKELLO_SPLIT, "-o", dir.string()}, options).exitStatus, 0);
}

TEST(FaultMatrixDiskFull, SmallFileSystemFillsUp) {
  testing::TempDirectory root;
  const fs::path dir = root.Path() / "small";
  fs::create_directory(dir);
  // Mounting needs privileges that an ordinary test run lacks, so a failed mount skips the test
  // instead of failing it.
  if (::mount("varkello-test", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root); the /dev/full row covers the "
                    "write failure";
  }
  const std::string piece(20000, 'x');
  std::string text;
  // Each piece takes 20001 bytes with its line end. Three make 60003, which fits into 65536; four
  // make 80004, which does not. The text ends in a delimiter, so a seventh, empty piece would
  // follow if the run went on.
  for (int k = 0; k < 6; ++k) text += piece + ".";
  testing::ProcessOptions options;
  options.standardInput = text;
  const ProcessResult result = testing::RunProcess({VARKELLO_SPLIT, "-o", dir.string()}, options);
  // Everything is read before the file system is unmounted, since its files vanish with it, and
  // the comparisons come afterwards, so that a failed one cannot leave the mount behind.
  const std::string first = ReadFileBytes(dir / "datei1");
  const bool thirdExists = fs::exists(dir / "datei3");
  const bool seventhExists = fs::exists(dir / "datei7");
  std::size_t written = 0;
  // Counts the files from datei1 without a gap, so written is also the number of the last one,
  // which is the file that ran out of space.
  for (int k = 1; fs::exists(dir / ("datei" + std::to_string(k))); ++k) ++written;
  const std::string last = ReadFileBytes(dir / ("datei" + std::to_string(written)));
  const std::string beforeLast = ReadFileBytes(dir / ("datei" + std::to_string(written - 1)));
  ::umount(dir.c_str());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "varkello-split: Stream write error: " + dir.string() + "/datei" +
                            std::to_string(written) + ": No space left on device\n")
      << "the message must name the file that is cut short";
  EXPECT_EQ(first, piece + "\n");
  EXPECT_TRUE(thirdExists);
  EXPECT_FALSE(seventhExists);
  EXPECT_EQ(beforeLast, piece + "\n") << "a file before the failing one is incomplete";
  // A complete file would have 20001 bytes. The next check makes sure that what was stored is just
  // the start of the piece, without a line end or foreign bytes.
  EXPECT_LT(last.size(), piece.size() + 1) << "the failing file is complete";
  EXPECT_EQ(last, std::string(last.size(), 'x'));
}

TEST(FaultMatrixDirectory, RemovedBetweenRunsIsMadeAgain) {
  testing::TempDirectory root;
  // Neither a nor b exists, so the run has to make both levels, and again after the removal.
  const fs::path dir = root.Path() / "a/b";
  testing::ProcessOptions options;
  options.standardInput = "eins.zwei";
  EXPECT_EQ(testing::RunProcess({VARKELLO_SPLIT, "-o", dir.string()}, options).exitStatus, 0);
  fs::remove_all(root.Path() / "a");
  EXPECT_EQ(testing::RunProcess({VARKELLO_SPLIT, "-o", dir.string()}, options).exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(dir / "datei2"), "zwei\n");
}

TEST(FaultMatrixDirectory, MadeReadOnlyBetweenRunsKeepsTheFirstRunsFiles) {
  testing::TempDirectory root;
  const fs::path dir = root.Path() / "out";
  // The second run happens as an ordinary user, who must be able to get through the temporary
  // directory; otherwise the refusal would come from there and not from the output directory.
  fs::permissions(root.Path(), fs::perms::all, fs::perm_options::add);
  testing::ProcessOptions options;
  options.standardInput = "eins.zwei";
  ASSERT_EQ(testing::RunProcess({VARKELLO_SPLIT, "-o", dir.string()}, options).exitStatus, 0);
  // Without an option the permissions are replaced, not added to: the directory becomes readable
  // and searchable but not writable, so no file can be created, renamed or removed in it.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Overwriting an existing file needs write permission on the file, not on its directory, so
  // datei1 is made read-only as well.
  fs::permissions(dir / "datei1",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Root writes anywhere; an ordinary user meets the permission bits.
  const std::string program = testing::ReachableByAnyUser(VARKELLO_SPLIT);
  // Giving up root cannot be taken back within a process, so it happens in a child and this
  // process keeps its rights. The child reports through one string, such as "1 " followed by the
  // error text, which also carries the case where root could not be dropped.
  const std::string outcome = testing::RunInChild([&] {
    if (!testing::DropRootPrivileges()) return std::string("cannot drop root");
    testing::ProcessOptions second;
    second.standardInput = "neu.neu.neu";
    const ProcessResult result = testing::RunProcess({program, "-o", dir.string()}, second);
    return std::to_string(result.exitStatus) + " " + result.err;
  });
  EXPECT_EQ(outcome, "1 varkello-split: Unable to create file \"" + dir.string() +
                         "/datei1\": Permission denied\n");
  EXPECT_EQ(ReadFileBytes(dir / "datei1"), "eins\n");
  EXPECT_EQ(ReadFileBytes(dir / "datei2"), "zwei\n");
  EXPECT_FALSE(fs::exists(dir / "datei3"));
}

// Killed in the middle of a long job: every file before the last one written is complete, the
// last may be short, and a second run replaces them all.
TEST(FaultMatrixKilled, FilesBeforeTheLastAreCompleteAndARerunReplacesThem) {
  testing::TempDirectory root;
  const fs::path dir = root.Path() / "out";
  // Enough pieces that the job is still far from done when the kill comes at about 2000 entries.
  constexpr int kPieces = 200000;
  std::string text;
  for (int k = 1; k <= kPieces; ++k) {
    if (k > 1) text += ".";
    // The number makes each piece unique and the dashes vary its length from 0 to 49 extra
    // characters, so swapped or shortened files are noticed. Piece 53 is "Satz 53 ---".
    text += "Satz " + std::to_string(k) + " " + std::string(k % 50, '-');
  }
  WriteFileBytes(root / "in", text);
  const auto expected = [](int k) {
    return "Satz " + std::to_string(k) + " " + std::string(k % 50, '-') + "\n";
  };

  // Started by hand because the test needs the process id and must act while the program runs.
  const pid_t child = ::fork();
  if (child == 0) {
    // The closing message is not wanted in the test output. If this or the exec fails, the child
    // exits by itself, and the WIFSIGNALED check below tells that apart from the kill.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
    ::execl(VARKELLO_SPLIT, VARKELLO_SPLIT, "-o", dir.c_str(), (root / "in").c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_TRUE(testing::WaitForEntries(dir, 2000));
  ::kill(child, SIGKILL);
  // Waiting for the child also guarantees that it writes nothing more while the files are counted
  // and read.
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the job ended before it could be killed";

  // The files are numbered from 1 without gaps, so the count of entries is also the number of the
  // last file written.
  const std::size_t present = testing::EntriesIn(dir);
  ASSERT_LT(present, static_cast<std::size_t>(kPieces));
  for (std::size_t k = 1; k < present; ++k) {
    // ASSERT ends the test at the first wrong file instead of reporting thousands.
    ASSERT_EQ(ReadFileBytes(dir / ("datei" + std::to_string(k))), expected(static_cast<int>(k)))
        << k;
  }
  const std::string last = ReadFileBytes(dir / ("datei" + std::to_string(present)));
  // The last file may have been cut at an arbitrary byte, so it is compared with an equally long
  // start of its piece; an empty file passes too.
  EXPECT_EQ(last, expected(static_cast<int>(present)).substr(0, last.size()));

  const ProcessResult rerun =
      testing::RunProcess({VARKELLO_SPLIT, "-o", dir.string(), root / "in"});
  ASSERT_EQ(rerun.exitStatus, 0) << rerun.err;
  EXPECT_EQ(testing::EntriesIn(dir), static_cast<std::size_t>(kPieces));
  // Reads every 997th file, 201 in all, because the count above already shows that none is missing
  // or left over.
  for (int k = 1; k <= kPieces; k += 997)
    EXPECT_EQ(ReadFileBytes(dir / ("datei" + std::to_string(k))), expected(k));
  // The file that may have been cut short is checked on its own, as the steps above may pass it
  // by.
  EXPECT_EQ(ReadFileBytes(dir / ("datei" + std::to_string(present))),
            expected(static_cast<int>(present)));
}

// More than fits in 32 bits: a 2 GiB text without a delimiter is one piece, written whole, while
// the text is never held.
TEST(FaultMatrixHuge, TwoGibibyteInput) {
  // 2147483648, one more than a signed 32-bit number holds. The shift starts from a 64-bit value
  // because the result would not fit into an int.
  constexpr std::uint64_t kSize = std::uint64_t{2} << 30;
  testing::TempDirectory root;
  // Room for the input and for an output of the same size, with 1 GiB to spare.
  if (fs::space(root.Path()).available < 2 * kSize + (1 << 30)) {
    GTEST_SKIP() << "needs 5 GiB of free disk";
  }
  {
    // The block around the stream closes it, and so flushes the last bytes, before the program
    // reads the file.
    std::ofstream in(root / "in", std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (std::uint64_t written = 0; written < kSize; written += block.size()) in << block;
  }
  const ProcessResult result =
      testing::RunProcess({VARKELLO_SPLIT, "-o", root / "out", root / "in"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "Fertig. Es wurden 1 Textdateien angelegt.\n");
  // One byte more than the input, for the line end added to the piece.
  EXPECT_EQ(fs::file_size(root.Path() / "out/datei1"), kSize + 1);
}

}  // namespace
}  // namespace varkello
