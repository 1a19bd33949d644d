// varkello-split on record files: CSV quotes, several records a file with the header in each,
// through a file and through a pipe fed in small writes; the usage it refuses; the dry run and
// the warning for a record too large for a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/cli/split_program_test.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::FilesBelow;
using testing::ProcessOptions;
using testing::ProcessResult;
using Files = std::map<std::string, std::string>;

class RecordChunksTest : public testing::SplitProgramTest {};

// A CSV from a Windows program: CR LF, a quoted field over two lines, a blank line, a BOM.
const std::string kExport =
    "\xef\xbb\xbfid;name\r\n1;\"Meier; Anna\"\r\n2;\"zwei\r\nZeilen\"\r\n\r\n3;x\r\n";

TEST_F(RecordChunksTest, WritesRecordsWithTheHeaderFromAFileAndFromAPipe) {
  const Files expected = {
      {"teil1.csv", "\xef\xbb\xbfid;name\r\n1;\"Meier; Anna\"\r\n2;\"zwei\r\nZeilen\"\r\n"},
      {"teil2.csv", "\xef\xbb\xbfid;name\r\n3;x\r\n"},
  };
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "through a pipe" : "from a file");
    fs::remove_all(root / "o");
    std::vector<std::string> args = {"-d",           "\n",
                                     "--quotes=csv", "--pieces-per-file=2",
                                     "--header",     "--elide-empty-files",
                                     "-o",           "o",
                                     "-p",           "teil",
                                     "-s",           ".csv"};
    ProcessOptions options;
    if (pipe) {
      options.standardInput = kExport;
      options.inputWrites = {1, 2, 3};
    } else {
      testing::WriteFileBytes(root / "export.csv", kExport);
      args.push_back("export.csv");
    }
    const ProcessResult result = Run(args, options);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "Fertig. Es wurden 2 Textdateien angelegt.\n");
    EXPECT_EQ(FilesBelow(root / "o"), expected);
  }
}

TEST_F(RecordChunksTest, ARecordLargerThanAFileIsNamedAndTheDryRunCountsAsTheRun) {
  const std::string text = "kopf\nkurz\n" + std::string(100, 'x') + "\nkurz\n";
  const std::vector<std::string> options = {"-d", "\n", "--header", "--bytes-per-file=20",
                                            "-o", "o"};
  std::vector<std::string> dry = options;
  dry.push_back("-n");
  const ProcessResult plan = RunOnPipe(dry, text);
  ASSERT_EQ(plan.exitStatus, 0) << plan.err;
  EXPECT_EQ(plan.out.substr(0, plan.out.find('\n')), "Would write 3 files: \"o/datei1\" to \"o/datei3\"");
  const ProcessResult result = RunOnPipe(options, text);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err,
            "varkello-split: \"o/datei2\" holds a single piece larger than 20 bytes a file\n");
  EXPECT_EQ(FilesBelow(root / "o"), (Files{{"datei1", "kopf\nkurz\n"},
                                           {"datei2", "kopf\n" + std::string(100, 'x') + "\n"},
                                           {"datei3", "kopf\nkurz\n"}}));
}

TEST_F(RecordChunksTest, RefusesWhatCannotGoTogether) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--trim", "--header"},
       "--trim changes bytes and does not go with --pieces-per-file, --bytes-per-file or "
       "--header"},
      {{"--quotes=csv", "-d", "\""},
       "a delimiter with a double quote does not go with --quotes=csv"},
      {{"--quotes=csvs"}, "invalid value for --quotes: \"csvs\""},
      {{"--pieces-per-file=0"}, "invalid value for --pieces-per-file: \"0\""},
      {{"--bytes-per-file=50 MB"},
       "invalid value for --bytes-per-file: \"50 MB\" (a whole number of bytes, without a space "
       "before K, M, G or T for powers of 1024, or KB, MB, GB, TB for powers of 1000: 500K, 50M, "
       "10MB)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "o"});
    const ProcessResult result = RunOnPipe(args, "a\nb\n");
    EXPECT_EQ(result.exitStatus, 2) << c.message;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "varkello-split: " + c.message);
    EXPECT_FALSE(fs::exists(root / "o")) << c.message;
  }
}

// Without a chunk option a CSV piece keeps its quotes and is written by the line rule; a CR LF
// blank line cut at line feeds is an empty piece, which --elide-empty-files leaves out.
TEST_F(RecordChunksTest, CsvQuotesAndLineFeedsWithoutChunks) {
  const ProcessResult result = RunOnPipe(
      {"-d", "\n", "--quotes=csv", "--elide-empty-files", "-o", "o"}, "a;\"b\r\nc\"\r\n\r\nd\r\n");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(FilesBelow(root / "o"), (Files{{"datei1", "a;\"b\nc\"\n"}, {"datei2", "d\n"}}));
}

}  // namespace
}  // namespace varkello
