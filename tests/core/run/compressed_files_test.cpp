// Files written compressed: decompressed, each holds exactly what the same run writes without
// compression, under every way of making files; names end in the format's ending; a stop or a
// failure leaves no file that does not decompress.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "core/run/prepared_run.h"
#include "core/run/split_and_save.h"
#include "tests/support/child_process.h"
#include "tests/support/decompressed_bytes.h"
#include "tests/support/ragged_text.h"
#include "tests/support/stopping_run.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

using Files = std::map<std::string, std::string>;

// Records of a CSV with CR LF endings, some quoted over two lines, seven keys, and a heading
// line now and then: large enough for several compressed blocks a file.
std::string Records() {
  std::string text;
  for (int r = 0; r < 60000; ++r) {
    if (r % 500 == 0) text += "# Kapitel " + std::to_string(r) + "\r\n";
    text += "k" + std::to_string(r % 7) + "," + (r % 5 == 0 ? "\"a, \"\"b\"\"\nc\"" : "wert") +
            "," + std::to_string(r * 7919 % 100003) + "\r\n";
  }
  return text;
}

struct RunCase {
  const char* name;
  std::string delimiter;
  SplitRules rules;
  std::string nameEnd;
};

SplitRules Chunked(Chunking chunks, QuoteRule quotes = QuoteRule::Csv) {
  SplitRules rules;
  rules.quotes = quotes;
  rules.chunks = chunks;
  return rules;
}

std::vector<RunCase> RunCases() {
  std::vector<RunCase> cases;
  cases.push_back({"one piece a file, CR LF made LF", "#", SplitRules{}, ".txt"});
  cases.push_back({"pieces per file with the header", "\n", Chunked({1000, 0, true}), ".csv"});
  cases.push_back({"bytes per file, counted before compression", "\n", Chunked({0, 200000}), ""});
  SplitRules keyed = Chunked({5000, 0, true});
  keyed.keys = KeyRule{1, "", "", ','};
  cases.push_back({"one file per key, with caps", "\n", keyed, ".csv"});
  cases.push_back({"round robin", "\n", Chunked({0, 0, true, 4}), ".csv"});
  cases.push_back({"equal parts", "\n", Chunked({0, 0, true, 0, 3}), ".csv"});
  SplitRules titled;
  titled.lines = LineRule{"^# (.*)", LineRule::Where::before};
  titled.names = "{title}.md";
  cases.push_back({"named by titles", "", titled, ""});
  return cases;
}

TEST(CompressedFiles, HoldWhatTheRunWritesWithoutCompression) {
  testing::TempDirectory root;
  const std::string text = Records();
  int run = 0;
  for (const RunCase& c : RunCases()) {
    const std::string plainDirectory = root / ("plain" + std::to_string(run));
    SplitAndSave(c.delimiter, text, plainDirectory, "datei", c.nameEnd, c.rules);
    const Files plain = testing::FilesBelow(plainDirectory);
    ASSERT_GT(plain.size(), 1u) << c.name;
    for (const Compression::Format format :
         {Compression::Format::gzip, Compression::Format::zstd}) {
      SplitRules rules = c.rules;
      rules.compression = {format, 0};
      const std::string directory = root / ("packed" + std::to_string(run++));
      testing::RaggedText blocks(text, 5, 100000);
      const SaveResult result =
          SplitAndSave(c.delimiter, blocks, directory, "datei", c.nameEnd, rules);
      EXPECT_EQ(result.filesWritten, static_cast<std::int64_t>(plain.size())) << c.name;
      EXPECT_EQ(result.filesCreated, static_cast<std::int64_t>(plain.size())) << c.name;
      const Files packed = testing::FilesBelow(directory);
      ASSERT_EQ(packed.size(), plain.size()) << c.name;
      for (const auto& [name, bytes] : plain) {
        const std::string packedName = name + CompressedEnding(format);
        ASSERT_TRUE(packed.contains(packedName)) << c.name << ": no " << packedName;
        const std::optional<std::string> back =
            testing::DecompressedAs(format, packed.at(packedName));
        ASSERT_TRUE(back) << c.name << ": " << packedName << " does not decompress";
        EXPECT_TRUE(*back == bytes) << c.name << ": " << packedName << " holds other bytes";
      }
    }
  }
}

TEST(CompressedFiles, NamesEndInTheFormatsEndingOnce) {
  struct NameCase {
    std::string nameEnd, names;
    Compression::Format format;
    std::string first;
  };
  const NameCase cases[] = {
      {".csv", "", Compression::Format::gzip, "o/datei1.csv.gz"},
      {".csv.gz", "", Compression::Format::gzip, "o/datei1.csv.gz"},
      {".zst", "", Compression::Format::zstd, "o/datei1.zst"},
      {".gz", "", Compression::Format::zstd, "o/datei1.gz.zst"},
      {"", "teil-{n}", Compression::Format::gzip, "o/teil-1.gz"},
      {"", "{n}.gz", Compression::Format::gzip, "o/1.gz"},
  };
  for (const NameCase& c : cases) {
    SplitRules rules;
    rules.names = c.names;
    rules.compression = {c.format, 0};
    const PreparedRun run({".", "o", "datei", c.nameEnd, rules});
    EXPECT_EQ(run.Plan("a.b").firstPath, c.first) << c.nameEnd << c.names;
  }
}

// A stop in the middle: every file left is whole and decompresses to what the run writes without
// compression, the run counts them all, and it lists each one it created for taking back, the
// last ones included, whose ends were still being written as the next files were cut.
TEST(CompressedFiles, AStopLeavesWholeFilesEachListedForTakingBack) {
  testing::TempDirectory root;
  const std::string text = Records();
  const SplitRules plainRules = Chunked({2000, 0, true});
  SplitAndSave("\n", text, root / "plain", "datei", ".csv", plainRules);
  const Files plain = testing::FilesBelow(root / "plain");
  for (const Compression::Format format : {Compression::Format::gzip, Compression::Format::zstd}) {
    SplitRules rules = plainRules;
    rules.compression = {format, 0};
    const std::string out = root / (std::string("stopped") + CompressedEnding(format));
    testing::StoppingRun run(900000);
    const std::vector<CreatedFile>& created = run.created;
    testing::RaggedText blocks(text, 9, 65536);
    const SaveResult result = SplitAndSave("\n", blocks, out, "datei", ".csv", rules, run.control);
    EXPECT_TRUE(result.stopped);
    const Files left = testing::FilesBelow(out);
    ASSERT_GT(left.size(), 2u);
    ASSERT_LT(left.size(), plain.size());
    EXPECT_EQ(result.filesWritten, static_cast<std::int64_t>(left.size()));
    EXPECT_EQ(result.filesCreated, static_cast<std::int64_t>(left.size()));
    EXPECT_EQ(created.size(), left.size());
    for (const CreatedFile& file : created) {
      const std::string name = file.path.substr(out.size() + 1);
      ASSERT_TRUE(left.contains(name)) << file.path << " is listed but not there";
      const std::optional<std::string> back = testing::DecompressedAs(format, left.at(name));
      ASSERT_TRUE(back) << name;
      EXPECT_TRUE(*back == plain.at(name.substr(0, name.rfind('.')))) << name;
    }
  }
}

// Bytes that hardly compress, so that a file's compressed size is near its own.
std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, ' ');
  for (char& byte : bytes) byte = static_cast<char>('0' + random() % 75);
  return bytes;
}

// What run fails with in a child process whose files may not grow past limit bytes (as on a
// full disk): "message: detail", or "no failure".
std::string FailureUnderSizeLimit(rlim_t limit, const std::function<void()>& run) {
  return testing::RunInChild([&]() -> std::string {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit sizes{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &sizes);
    try {
      run();
    } catch (const Failure& failure) {
      return std::string(failure.what()) + ": " + failure.Detail();
    }
    return "no failure";
  });
}

// A write that fails (past a file size limit, as on a full disk) removes the file it cut off:
// what stays are the files before it, each whole.
TEST(CompressedFiles, AFailedWriteRemovesTheUnfinishedFile) {
  testing::TempDirectory root;
  std::string text;
  for (int piece = 0; piece < 8; ++piece) {
    text += Noise(piece == 4 ? 800000 : 20000, static_cast<unsigned>(piece)) + "#";
  }
  SplitAndSave("#", text, root / "plain", "datei", "", SplitRules{});
  const Files plain = testing::FilesBelow(root / "plain");
  for (const Compression::Format format : {Compression::Format::gzip, Compression::Format::zstd}) {
    const std::string out = root / CompressedEnding(format);
    SplitRules rules;
    rules.compression = {format, 0};
    const std::string message =
        FailureUnderSizeLimit(300000, [&] { SplitAndSave("#", text, out, "datei", "", rules); });
    const std::string unfinished = out + "/datei5" + CompressedEnding(format);
    EXPECT_NE(message.find("Stream write error; removed the unfinished \"" + unfinished + "\""),
              std::string::npos)
        << message;
    const Files left = testing::FilesBelow(out);
    EXPECT_EQ(left.size(), 4u);
    for (const auto& [name, bytes] : left) {
      const std::optional<std::string> back = testing::DecompressedAs(format, bytes);
      ASSERT_TRUE(back) << name;
      EXPECT_TRUE(*back == plain.at(name.substr(0, name.find('.')))) << name;
    }
  }
}

// One file per key grows in parts, each a whole compressed stream: a failed write or a stop
// cuts the file back to its whole records, and it still decompresses.
TEST(CompressedFiles, KeyedFilesKeepWholeRecordsAfterAFailureOrAStop) {
  testing::TempDirectory root;
  std::string text;
  for (int r = 0; r < 40000; ++r) {
    text += "k" + std::to_string(r % 3) + "," + Noise(60, static_cast<unsigned>(r)) + "\n";
  }
  SplitRules rules;
  rules.keys = KeyRule{1, "", "", ','};
  SplitAndSave("\n", text, root / "plain", "", "", rules);
  const Files plain = testing::FilesBelow(root / "plain");
  const auto expectWholeRecords = [&plain](const Files& files, Compression::Format format) {
    ASSERT_EQ(files.size(), plain.size());
    for (const auto& [name, bytes] : files) {
      const std::optional<std::string> back = testing::DecompressedAs(format, bytes);
      ASSERT_TRUE(back) << name << " does not decompress";
      const std::string& whole = plain.at(name.substr(0, name.find('.')));
      EXPECT_LT(back->size(), whole.size()) << name;
      EXPECT_TRUE(whole.starts_with(*back)) << name;
      EXPECT_TRUE(back->empty() || back->back() == '\n') << name << " ends in a record";
    }
  };
  for (const Compression::Format format : {Compression::Format::gzip, Compression::Format::zstd}) {
    rules.compression = {format, 0};
    const std::string failed = root / (std::string("failed") + CompressedEnding(format));
    const std::string message =
        FailureUnderSizeLimit(400000, [&] { SplitAndSave("\n", text, failed, "", "", rules); });
    EXPECT_EQ(message.substr(0, message.find(failed)), "Stream write error: ");
    expectWholeRecords(testing::FilesBelow(failed), format);

    const std::string stopped = root / (std::string("stopped") + CompressedEnding(format));
    testing::StoppingRun run(std::uint64_t{1} << 20);
    testing::RaggedText blocks(text, 3, 65536);
    EXPECT_TRUE(SplitAndSave("\n", blocks, stopped, "", "", rules, run.control).stopped);
    expectWholeRecords(testing::FilesBelow(stopped), format);
  }
}

}  // namespace
}  // namespace varkello
