// Record files in chunks: the quote rules, a line feed that takes its CR along, and files of
// several pieces as slices of the text with a header in each; in tables, at random against a
// plain model, joined back, and read back as CSV.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/base/held_bytes.h"
#include "core/cut/delimiter.h"
#include "core/cut/scan/record_scan.h"
#include "core/cut/scan/record_scan_64.h"
#include "core/rules/byte_size.h"
#include "core/run/prepared_run.h"
#include "core/run/split_and_save.h"
#include "core/run/split_delimited_text.h"
#include "core/run/split_plan.h"
#include "tests/models/reference_splitter.h"
#include "tests/support/failure_message.h"
#include "tests/support/printable.h"
#include "tests/support/ragged_text.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

struct QuoteCase {
  const char* name;
  std::string text;
  std::string delimiter;
  QuoteRule quotes;
  std::vector<std::string> pieces;
};

TEST(QuoteRules, CutAsTheTableSays) {
  const QuoteCase cases[] = {
      {"csv field with a delimiter", "a,\"b,c\",d", ",", QuoteRule::Csv, {"a", "\"b,c\"", "d"}},
      {"csv doubled quote does not close",
       "\"x\"\"y,z\",w",
       ",",
       QuoteRule::Csv,
       {"\"x\"\"y,z\"", "w"}},
      {"csv quote right after the delimiter", "a,\",b\"", ",", QuoteRule::Csv, {"a", "\",b\""}},
      {"csv quote right before the delimiter", "a\",\"b,c", ",", QuoteRule::Csv, {"a\",\"b", "c"}},
      {"csv unclosed quote runs to the end", "a,\"b,c\nd", ",", QuoteRule::Csv, {"a", "\"b,c\nd"}},
      {"csv record over two lines",
       "h\n\"a\nb\",c\n",
       "\n",
       QuoteRule::Csv,
       {"h", "\"a\nb\",c", ""}},
      {"csv quote in the middle of a field",
       "ab\"c\nd\"e\nf",
       "\n",
       QuoteRule::Csv,
       {"ab\"c\nd\"e", "f"}},
      {"start rule ends at the closing quote",
       "\"Komm her\", sagte sie.",
       ".",
       QuoteRule::Start,
       {"Komm her", ", sagte sie", ""}},
      {"start rule ignores an inner quote", "a\"b.c", ".", QuoteRule::Start, {"a\"b", "c"}},
      {"off keeps quotes as bytes", "\"a.b\"", ".", QuoteRule::Off, {"\"a", "b\""}},
      {"a line feed takes its CR along", "a\r\nb\r\n", "\n", QuoteRule::Start, {"a", "b", ""}},
      {"a CR LF blank line is an empty piece",
       "a\r\n\r\nb",
       "\n",
       QuoteRule::Start,
       {"a", "", "b"}},
      {"a lone CR stays", "a\rb\nc\r", "\n", QuoteRule::Start, {"a\rb", "c\r"}},
      {"CR CR LF keeps the first CR", "a\r\r\nb", "\n", QuoteRule::Start, {"a\r", "b"}},
      {"CR LF after a closing quote", "\"a\"\r\nb", "\n", QuoteRule::Start, {"a", "b"}},
      {"csv CR LF records",
       "\"a\r\nb\",c\r\nd\r\n",
       "\n",
       QuoteRule::Csv,
       {"\"a\r\nb\",c", "d", ""}},
      {"a CR before another delimiter stays", "a\r.b", ".", QuoteRule::Start, {"a\r", "b"}},
  };
  for (const QuoteCase& c : cases) {
    SplitRules rules;
    rules.quotes = c.quotes;
    std::vector<std::string> pieces;
    for (const auto& piece : SplitDelimitedText(c.text, c.delimiter, rules)) {
      pieces.emplace_back(piece);
    }
    EXPECT_EQ(pieces, c.pieces) << c.name;
    const int quote = c.quotes == QuoteRule::Off ? -1 : '"';
    EXPECT_EQ(testing::ReferenceSplit(c.text, c.delimiter, quote, false, nullptr,
                                      c.quotes == QuoteRule::Csv),
              c.pieces)
        << "the model disagrees: " << c.name;
  }
}

TEST(QuoteRules, CsvRefusesADelimiterWithAQuoteAndChunksRefuseTrimming) {
  SplitRules csv;
  csv.quotes = QuoteRule::Csv;
  EXPECT_EQ(testing::FailureMessageOf([&] { PreparedRun({"\"", {}, {}, {}, csv}).Count("a\"b"); }),
            kQuoteInCsvDelimiter);
  SplitRules trimmed;
  trimmed.chunks = Chunking{2, 0, false};
  trimmed.trim = true;
  EXPECT_EQ(testing::FailureMessageOf([&] { PreparedRun({".", {}, {}, {}, trimmed}).Count("a.b"); }), kTrimInChunks);
}

// The files a chunked run writes, by a plain model: the slices left after the empty last one
// and (when skipped) those of empty pieces, the first as the header, gathered greedily.
// The slices of text by the rules, with their pieces.
std::vector<testing::ModelPiece> ModelSlices(const std::string& text,
                                             const std::string& delimiterText,
                                             const SplitRules& rules) {
  const std::string delimiter =
      rules.wholeDelimiter ? delimiterText : std::string(FirstCharacter(delimiterText));
  const int quote = testing::ModelQuote(rules);
  return testing::ReferencePieces(text, delimiter, quote, rules.wholeDelimiter,
                                  rules.quotes == QuoteRule::Csv);
}

Files ModelChunks(const std::string& text, const std::string& delimiter, const SplitRules& rules) {
  const Chunking& chunking = *rules.chunks;
  std::vector<std::string> slices;
  for (const testing::ModelPiece& piece : ModelSlices(text, delimiter, rules)) {
    if (piece.slice.empty() || (rules.skipEmpty && piece.piece.empty())) continue;
    slices.push_back(piece.slice);
  }
  std::string header;
  if (chunking.header && !slices.empty()) {
    header = slices.front();
    slices.erase(slices.begin());
  }
  std::vector<std::string> files;
  std::int64_t count = 0;
  for (const std::string& slice : slices) {
    const bool fits =
        !files.empty() && (chunking.piecesPerFile == 0 || count < chunking.piecesPerFile) &&
        (chunking.bytesPerFile == 0 || files.back().size() + slice.size() <= chunking.bytesPerFile);
    if (!fits) {
      files.push_back(header);
      count = 0;
    }
    files.back() += slice;
    ++count;
  }
  Files named;
  for (std::size_t k = 0; k < files.size(); ++k) named["f" + std::to_string(k + 1)] = files[k];
  return named;
}

struct ChunkCase {
  const char* name;
  std::string text;
  std::string delimiter;
  QuoteRule quotes;
  Chunking chunking;
  bool skipEmpty;
  Files files;
};

TEST(Chunks, FilesAsTheTableSays) {
  const QuoteRule start = QuoteRule::Start;
  const QuoteRule csv = QuoteRule::Csv;
  const ChunkCase cases[] = {
      {"header in each, the empty last piece makes no file",
       "h\n1\n2\n3\n",
       "\n",
       csv,
       {2, 0, true},
       false,
       {{"f1", "h\n1\n2\n"}, {"f2", "h\n3\n"}}},
      {"a quoted header over two lines",
       "\"a\nb\",c\n1\n2\n",
       "\n",
       csv,
       {1, 0, true},
       false,
       {{"f1", "\"a\nb\",c\n1\n"}, {"f2", "\"a\nb\",c\n2\n"}}},
      {"CR LF records with a blank line kept",
       "h\r\n1\r\n\r\n2\r\n",
       "\n",
       csv,
       {2, 0, true},
       false,
       {{"f1", "h\r\n1\r\n\r\n"}, {"f2", "h\r\n2\r\n"}}},
      {"CR LF records with a blank line left out",
       "h\r\n1\r\n\r\n2\r\n",
       "\n",
       csv,
       {2, 0, true},
       true,
       {{"f1", "h\r\n1\r\n2\r\n"}}},
      {"a text that is only a header", "h\n", "\n", csv, {2, 0, true}, false, {}},
      {"an empty text", "", "\n", csv, {2, 0, true}, false, {}},
      {"no line feed at the end",
       "1\n2\n3",
       "\n",
       csv,
       {2, 0, false},
       false,
       {{"f1", "1\n2\n"}, {"f2", "3"}}},
      {"a slice over the size stands alone",
       "aa\nbbbbbbbbbb\ncc\n",
       "\n",
       csv,
       {0, 6, false},
       false,
       {{"f1", "aa\n"}, {"f2", "bbbbbbbbbb\n"}, {"f3", "cc\n"}}},
      {"the size counts the header",
       "h\n1\n2\n3\n",
       "\n",
       csv,
       {0, 6, true},
       false,
       {{"f1", "h\n1\n2\n"}, {"f2", "h\n3\n"}}},
      {"the size comes before the count",
       "1\n2\n3\n4\n5\n",
       "\n",
       csv,
       {3, 5, false},
       false,
       {{"f1", "1\n2\n"}, {"f2", "3\n4\n"}, {"f3", "5\n"}}},
      {"the count comes before the size",
       "1\n2\n3\n4\n5\n",
       "\n",
       csv,
       {2, 100, false},
       false,
       {{"f1", "1\n2\n"}, {"f2", "3\n4\n"}, {"f3", "5\n"}}},
      {"start rule slices keep their quotes",
       "\"a.b\"c.d",
       ".",
       start,
       {2, 0, false},
       false,
       {{"f1", "\"a.b\"c."}, {"f2", "d"}}},
      {"a delimiter after a closing quote stays with its slice",
       "\"a\".\"b\".c",
       ".",
       start,
       {2, 0, false},
       false,
       {{"f1", "\"a\".\"b\"."}, {"f2", "c"}}},
      {"empty pieces between delimiters are slices too",
       "a..b",
       ".",
       start,
       {2, 0, false},
       false,
       {{"f1", "a.."}, {"f2", "b"}}},
      {"a byte-order mark stays in the header",
       "\xef\xbb\xbfh\n1\n",
       "\n",
       csv,
       {5, 0, true},
       false,
       {{"f1", "\xef\xbb\xbfh\n1\n"}}},
  };
  testing::TempDirectory root;
  int round = 0;
  for (const ChunkCase& c : cases) {
    SplitRules rules;
    rules.quotes = c.quotes;
    rules.chunks = c.chunking;
    rules.skipEmpty = c.skipEmpty;
    const fs::path out = root / std::to_string(round++);
    const SaveResult result = SplitAndSave(c.delimiter, c.text, out, "f", "", rules);
    EXPECT_EQ(testing::FilesBelow(out), c.files) << c.name;
    EXPECT_EQ(result.filesWritten, static_cast<std::int64_t>(c.files.size())) << c.name;
    EXPECT_EQ(PlanSplit(c.delimiter, c.text, out, "f", "", rules).files,
              static_cast<std::int64_t>(c.files.size()))
        << c.name;
    EXPECT_EQ(ModelChunks(c.text, c.delimiter, rules), c.files)
        << "the model disagrees: " << c.name;
  }
}

TEST(Chunks, ASliceAloneOverTheSizeIsNamedInAWarning) {
  testing::TempDirectory root;
  SplitRules rules;
  rules.chunks = Chunking{0, 4, false};
  std::vector<std::string> warnings;
  SaveControl control;
  control.onWarning = [&warnings](const std::string& message) { warnings.push_back(message); };
  SplitAndSave("\n", "a\nlong line\nb\n", root / "o", "f", "", rules, control);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(root / "o/f2"), std::string::npos) << warnings[0];
}

// A text in the blocks given; then a stop is asked for while the next block is awaited.
class StoppedAfterBlocks final : public TextSource {
 public:
  StoppedAfterBlocks(std::vector<std::string> blocks, std::atomic<bool>& stop)
      : blocks_(std::move(blocks)), stop_(stop) {}
  Block Next() override {
    if (next_ < blocks_.size()) return {blocks_[next_++], false};
    stop_ = true;  // as a signal breaks the wait for a pipe whose writer stalled
    return {{}, false};
  }

 private:
  std::vector<std::string> blocks_;
  std::size_t next_ = 0;
  std::atomic<bool>& stop_;
};

// A stop between two records completes the file of whole records; one inside a record removes
// the file that holds part of it, as a stop inside a piece does.
TEST(Chunks, AStopLeavesOnlyFilesOfWholeRecords) {
  SplitRules rules;
  rules.chunks = Chunking{3, 0, true};
  const struct {
    const char* name;
    std::vector<std::string> blocks;
    Files files;
    std::string removed;
  } cases[] = {
      {"between records", {"h\n1\n", "2\n"}, {{"f1", "h\n1\n2\n"}}, ""},
      {"inside a record", {"h\n1\n", "2\n3\n4\n5"}, {{"f1", "h\n1\n2\n3\n"}}, "f2"},
  };
  testing::TempDirectory root;
  for (const auto& c : cases) {
    std::atomic<bool> stop = false;
    StoppedAfterBlocks text(c.blocks, stop);
    SaveControl control;
    control.stopRequested = &stop;
    const std::string out = root / c.name;
    const SaveResult result = SplitAndSave("\n", text, out, "f", "", rules, control);
    EXPECT_TRUE(result.stopped) << c.name;
    EXPECT_EQ(testing::FilesBelow(out), c.files) << c.name;
    EXPECT_EQ(result.filesWritten, static_cast<std::int64_t>(c.files.size())) << c.name;
    EXPECT_EQ(result.removedFile, c.removed.empty() ? "" : out + "/" + c.removed) << c.name;
  }
}

// A failure while a record is held back (no temporary file for a record over the bytes held in
// memory) completes the open file with the whole records it holds, as a stop does, instead of
// leaving it as far as its writes had come.
TEST(Chunks, AFailureWhileARecordIsHeldCompletesTheFileOfWholeRecords) {
  testing::TempDirectory root;
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before != nullptr ? before : "";
  ::setenv("TMPDIR", (root / "missing").c_str(), 1);
  SplitRules rules;
  rules.chunks = Chunking{0, 10 << 20, true};
  const std::string text = "h\n1\n" + std::string(HeldBytes::kInMemory + 10, 'x') + "\n2\n";
  try {
    SplitAndSave("\n", text, root / "out", "f", "", rules);
    ADD_FAILURE() << "the run did without its temporary file";
  } catch (const RunFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("cannot keep the text in a temporary file"),
              std::string::npos)
        << failure.what();
    EXPECT_EQ(failure.Result().filesWritten, 1);
  }
  if (before != nullptr) {
    ::setenv("TMPDIR", kept.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(testing::FilesBelow(root / "out"), (Files{{"f1", "h\n1\n"}}));
}

// Random texts of records with quotes, CRs and blank lines, and random options, through memory
// and through blocks of 1 to 7 bytes: the files are the model's, the plan counts them, and
// joined without their repeated headers they give the text back.
TEST(Chunks, AgreeWithTheModelForRandomTextsAndOptions) {
  std::mt19937 random(1612);
  const std::string alphabet = "ab,\"\r\n\n.";
  const std::string delimiters[] = {"\n", ",", ".", "\n\n", "ab"};
  testing::TempDirectory root;
  for (int round = 0; round < 600; ++round) {
    // Every tenth text long enough for the record scan's vectors, in blocks of up to 400 bytes.
    const bool longText = round % 10 == 0;
    std::string text(random() % (longText ? 3000 : 40), ' ');
    for (char& byte : text) byte = alphabet[random() % alphabet.size()];
    const std::string& delimiter = delimiters[random() % std::size(delimiters)];
    SplitRules rules;
    rules.wholeDelimiter = random() % 2 == 0;
    rules.quotes = static_cast<QuoteRule>(random() % 3);
    rules.skipEmpty = random() % 3 == 0;
    Chunking chunking;
    chunking.piecesPerFile = static_cast<std::int64_t>(random() % (longText ? 50 : 4));
    chunking.bytesPerFile = random() % 2 == 0 ? 0 : 1 + random() % (longText ? 400 : 12);
    chunking.header = random() % 2 == 0;
    rules.chunks = chunking;
    const Files expected = ModelChunks(text, delimiter, rules);
    const std::string trace =
        "round " + std::to_string(round) + " delimiter " + testing::Printable(delimiter) +
        " text " + testing::Printable(text) + " whole " + std::to_string(rules.wholeDelimiter) +
        " quotes " + std::to_string(static_cast<int>(rules.quotes)) + " skip " +
        std::to_string(rules.skipEmpty) + " pieces " + std::to_string(chunking.piecesPerFile) +
        " bytes " + std::to_string(chunking.bytesPerFile) + " header " +
        std::to_string(chunking.header);
    const fs::path inMemory = root / ("m" + std::to_string(round));
    SplitAndSave(delimiter, text, inMemory, "f", "", rules);
    ASSERT_EQ(testing::FilesBelow(inMemory), expected) << trace;
    testing::RaggedText blocks(text, static_cast<unsigned>(round), longText ? 400 : 1 + round % 7);
    const fs::path inBlocks = root / ("b" + std::to_string(round));
    SplitAndSave(delimiter, blocks, inBlocks, "f", "", rules);
    ASSERT_EQ(testing::FilesBelow(inBlocks), expected) << trace;
    ASSERT_EQ(PlanSplit(delimiter, text, inMemory, "f", "", rules).files,
              static_cast<std::int64_t>(expected.size()))
        << trace;
    if (rules.skipEmpty || expected.empty()) continue;
    std::string header;
    if (chunking.header) header = ModelSlices(text, delimiter, rules).front().slice;
    std::string joined;
    for (std::size_t k = 1; k <= expected.size(); ++k) {
      const std::string& bytes = expected.at("f" + std::to_string(k));
      joined += k == 1 ? bytes : bytes.substr(header.size());
    }
    ASSERT_EQ(joined, text) << "the files do not join to the text: " << trace;
  }
}

// A reader of RFC 4180 records: fields split at commas outside quotes, quotes removed, a doubled
// quote one quote, a record ending at CR LF or LF outside quotes.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(field);
      field.clear();
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      if (c == '\r') ++i;
      record.push_back(field);
      records.push_back(record);
      record.clear();
      field.clear();
    } else {
      field += c;
    }
  }
  EXPECT_FALSE(quoted) << "a quote left open";
  if (!field.empty() || !record.empty()) {
    record.push_back(field);
    records.push_back(record);
  }
  return records;
}

TEST(Chunks, EveryChunkReadsAsCsvWithTheHeaderAndWholeRecordsInOrder) {
  std::mt19937 random(30);
  const std::string lineEnds[] = {"\n", "\r\n"};
  for (const std::string& lineEnd : lineEnds) {
    std::string text = "id,\"name\nwith break\",note" + lineEnd;
    for (int record = 0; record < 500; ++record) {
      text += std::to_string(record) + ",";
      switch (random() % 4) {
        case 0:
          text += "\"plain, with comma\"";
          break;
        case 1:
          text += "\"two" + lineEnd + "lines\"";
          break;
        case 2:
          text += "\"a \"\"quoted\"\" word\"";
          break;
        default:
          text += "bare";
      }
      text += ",x" + lineEnd;
    }
    const auto records = ReadCsv(text);
    ASSERT_EQ(records.size(), 501u);
    testing::TempDirectory root;
    SplitRules rules;
    rules.quotes = QuoteRule::Csv;
    rules.chunks = Chunking{37, 0, true};
    testing::RaggedText blocks(text, 7, 4096);
    const SaveResult result = SplitAndSave("\n", blocks, root / "o", "f", ".csv", rules);
    ASSERT_EQ(result.filesWritten, (500 + 36) / 37);
    std::size_t next = 1;
    for (std::int64_t k = 1; k <= result.filesWritten; ++k) {
      const auto chunk =
          ReadCsv(testing::ReadFileBytes(root / ("o/f" + std::to_string(k) + ".csv")));
      ASSERT_FALSE(chunk.empty());
      EXPECT_EQ(chunk.front(), records.front())
          << "file " << k << " does not start with the header";
      for (std::size_t r = 1; r < chunk.size(); ++r) {
        ASSERT_EQ(chunk[r], records[next++]) << "file " << k;
      }
    }
    EXPECT_EQ(next, records.size());
  }
}

// The record scan, 64 places at a time, against a byte-by-byte reading of the same rule, on texts
// long enough for its vectors, quote stretches crossing their borders included.
TEST(RecordScan, CountsTheDelimitersOutsideQuotesAsAByteLoopDoes) {
  std::mt19937 random(64);
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 700, 'a');
    const int quoteShare = 1 + static_cast<int>(random() % 30);
    for (char& byte : text) {
      const auto r = static_cast<int>(random() % 100);
      byte = r < quoteShare ? '"' : r < 40 ? '\n' : 'x';
    }
    const int quote = round % 4 == 0 ? -1 : '"';
    const std::int64_t most = 1 + static_cast<std::int64_t>(random() % 40);
    RecordScan expected;
    bool inQuote = false;
    for (std::size_t at = 0; at < text.size() && expected.pieces < most; ++at) {
      if (quote >= 0 && text[at] == '"') inQuote = !inQuote;
      if (text[at] == '\n' && !inQuote) {
        expected.end = at + 1;
        ++expected.pieces;
      }
    }
    expected.inQuote = expected.pieces < most && inQuote;
    std::vector<std::pair<const char*, record_scan::Scan>> scans = {{"bytes", nullptr}};
#if defined(__x86_64__)
    scans.emplace_back("SSE2", record_scan::ScanSse2);
    if (__builtin_cpu_supports("avx2")) scans.emplace_back("AVX2", record_scan::ScanAvx2);
#endif
    for (const auto& [name, scan64] : scans) {
      const RecordScan scan = record_scan::ScanWith(scan64, text, '\n', quote, most);
      ASSERT_EQ(scan.pieces, expected.pieces) << name << " round " << round;
      ASSERT_EQ(scan.end, expected.end) << name << " round " << round;
      ASSERT_EQ(scan.inQuote, expected.inQuote) << name << " round " << round;
    }
  }
}

TEST(ByteSize, ReadsTheSuffixesOfSplit) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"1", 1},
      {"500", 500},
      {"64K", 65536},
      {"2KB", 2000},
      {"10M", 10485760},
      {"10MB", 10000000},
      {"1G", 1073741824},
      {"3MiB", 3145728},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"K", std::nullopt},
      {"10k", std::nullopt},
      {"1.5M", std::nullopt},
      {"-1", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"20000000T", std::nullopt},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(ParseByteSize(text), bytes) << text;
  for (std::uint64_t bytes : {1ull, 1000ull, 1024ull, 1536ull, 10485760ull, 3221225472ull}) {
    EXPECT_EQ(ParseByteSize(ByteSizeText(bytes)), bytes) << ByteSizeText(bytes);
  }
  EXPECT_EQ(ByteSizeText(10485760), "10M");
}

}  // namespace
}  // namespace varkello
