// varkello-split with one file per key: through a file and through a pipe fed in small writes,
// what a reader of CSV finds in every file, the dry run's keys, and the usage it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include "tests/cli/split_program_test.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::FilesBelow;
using testing::ProcessOptions;
using testing::ProcessResult;
using Files = std::map<std::string, std::string>;

class KeyOptionsTest : public testing::SplitProgramTest {};

// A CSV from a Windows program: a byte-order mark, CR LF, semicolons, a quoted field over two
// lines and a quoted key.
const std::string kExport =
    "\xef\xbb\xbfid;stadt;name\r\n1;Berlin;\"Meier; Anna\"\r\n2;\"Ham\"\"burg\";x\r\n"
    "3;Berlin;\"zwei\r\nZeilen\"\r\n";

TEST_F(KeyOptionsTest, WritesOneFilePerKeyFromAFileAndFromAPipe) {
  const Files expected = {
      {"kunden-Berlin.csv",
       "\xef\xbb\xbfid;stadt;name\r\n1;Berlin;\"Meier; Anna\"\r\n3;Berlin;\"zwei\r\nZeilen\"\r\n"},
      {"kunden-Ham\"burg.csv", "\xef\xbb\xbfid;stadt;name\r\n2;\"Ham\"\"burg\";x\r\n"},
  };
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "through a pipe" : "from a file");
    fs::remove_all(root / "o");
    std::vector<std::string> args = {"-d", "\n", "--quotes=csv", "--header", "--key=stadt",
                                     "-o", "o",  "-p",           "kunden-",  "-s",
                                     ".csv"};
    ProcessOptions options;
    if (pipe) {
      options.standardInput = kExport;
      options.inputWrites = {1, 2, 3, 5};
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

// The records of a CSV reader: fields by commas, quotes as CSV has them.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        records.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        records.back().back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      records.back().emplace_back();
    } else if (c == '\n') {
      if (i + 1 < text.size()) records.emplace_back(1);
    } else {
      records.back().back() += c;
    }
  }
  return records;
}

// Random records with quoted keys (commas, doubled quotes and line breaks in them): a reader of
// CSV finds in every file the header first, then whole records all of one key, and together
// every record once.
TEST_F(KeyOptionsTest, AReaderOfCsvFindsTheHeaderAndOneKeyInEveryFile) {
  std::mt19937 random(41);
  const std::vector<std::string> keys = {"Nord", "\"S\xc3\xbc\"\"d, Ost\"", "\"zwei\nZeilen\"",
                                         "West"};
  std::string text = "key,n\n";
  for (int r = 0; r < 400; ++r) {
    text += keys[random() % keys.size()] + "," + std::to_string(r) + "\n";
  }
  testing::WriteFileBytes(root / "in.csv", text);
  const ProcessResult result =
      Run({"-d", "\n", "--quotes=csv", "--header", "--key=1", "-o", "o", "in.csv"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Files files = FilesBelow(root / "o");
  EXPECT_EQ(files.size(), keys.size());
  std::size_t records = 0;
  for (const auto& [name, bytes] : files) {
    const auto read = ReadCsv(bytes);
    ASSERT_FALSE(read.empty()) << name;
    EXPECT_EQ(read[0], (std::vector<std::string>{"key", "n"})) << name;
    for (std::size_t i = 1; i < read.size(); ++i) {
      ASSERT_EQ(read[i].size(), 2u) << name;
      EXPECT_EQ(read[i][0], read[1][0]) << name << ": two keys in one file";
    }
    records += read.size() - 1;
  }
  EXPECT_EQ(records, 400u);
}

TEST_F(KeyOptionsTest, TheDryRunTellsTheKeysAndWritesNothing) {
  const ProcessResult plan = RunOnPipe({"-n", "-d", "\n", "--key=1", "-o", "o"},
                                       "a,1\nb,2\na,3\nc,4\na,5\nb,6\nd,7\ne,8\nf,9\n");
  ASSERT_EQ(plan.exitStatus, 0) << plan.err;
  EXPECT_EQ(plan.out,
            "Would write 6 files, one per key: \"o/dateia\" to \"o/dateif\"\n"
            "Would replace 0 existing files\n"
            "Would leave 0 older files of the same name\n"
            "6 keys, the largest: \"a\" (3 records), \"b\" (2), \"c\" (1), \"d\" (1), \"e\" (1), "
            "\u2026\n");
  EXPECT_FALSE(fs::exists(root / "o"));
}

TEST_F(KeyOptionsTest, RefusesWhatCannotGoTogether) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {  // records are lines (-d), except where lines cut
      {{"--key=1", "--split-before=^#"},
       "--key and --key-pattern do not go with --split-before or --split-after"},
      {{"-d", "\n", "--key=1", "--trim"}, "--trim changes bytes and does not go with --key or --key-pattern"},
      {{"-d", "\n", "--key=1", "--name={n}-{title}"},
       "{title} does not go with --key or --key-pattern: the files are named by their keys"},
      {{"-d", "\n", "--key=stadt"}, "--key names a field by the header, which needs --header"},
      {{"-d", "\n", "--key=stadt", "--header"},
       "--key: the header holds no field \"stadt\"; its fields: \"id\", \"ort\""},
      {{"-d", "\n", "--key=1", "--key-pattern=x"}, "only one --key or --key-pattern can be given"},
      {{"-d", "\n", "--field-separator=;"}, "--field-separator separates the fields of --key"},
      {{"-d", "\n", "--key-pattern=(x"},
       "Bad pattern at character 3: missing closing parenthesis"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "o"});
    const ProcessResult result = RunOnPipe(args, "id,ort\n1,x\n");
    EXPECT_EQ(result.exitStatus, 2) << c.message;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "varkello-split: " + c.message);
    EXPECT_FALSE(fs::exists(root / "o")) << c.message;
  }
}

}  // namespace
}  // namespace varkello
