// One file per key: the key of each record picks its file.
#include "core/run/keyed_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/files/piece_file_paths.h"
#include "core/run/prepared_run.h"
#include "core/run/split_and_save.h"
#include "core/run/split_plan.h"
#include "core/shape/keyed_slices.h"
#include "tests/models/keyed_model.h"
#include "tests/support/child_process.h"
#include "tests/support/failure_message.h"
#include "tests/support/ragged_text.h"
#include "tests/support/stopping_run.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

using Files = std::map<std::string, std::string>;

SplitRules Keyed(KeyRule key, QuoteRule quotes = QuoteRule::Off, bool header = false) {
  SplitRules rules;
  rules.keys = std::move(key);
  rules.quotes = quotes;
  if (header) rules.chunks = Chunking{0, 0, true};
  return rules;
}

KeyRule Field(std::int64_t field, char separator = 0) { return {field, "", "", separator}; }
KeyRule Named(std::string name) { return {0, std::move(name), "", 0}; }
KeyRule Pattern(std::string pattern) { return {0, "", std::move(pattern), 0}; }

struct KeyCase {
  const char* name;
  std::string text;
  SplitRules rules;
  std::string nameStart, nameEnd;
  Files files;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

// Each case through a text held whole and through blocks of one to three bytes: the files are
// the same, and the plan names as many as the run writes.
TEST_P(KeyTable, WritesEachKeysRecordsToItsFile) {
  const KeyCase& c = GetParam();
  testing::TempDirectory root;
  const SaveResult whole = SplitAndSave("\n", c.text, root / "whole", c.nameStart, c.nameEnd,
                                        c.rules);
  EXPECT_EQ(testing::FilesBelow(root / "whole"), c.files);
  EXPECT_EQ(whole.filesWritten, static_cast<std::int64_t>(c.files.size()));
  testing::RaggedText blocks(c.text, 7, 3);
  SplitAndSave("\n", blocks, root / "blocks", c.nameStart, c.nameEnd, c.rules);
  EXPECT_EQ(testing::FilesBelow(root / "blocks"), c.files);
  const SplitPlan plan = PlanSplit("\n", c.text, root / "whole", c.nameStart, c.nameEnd, c.rules);
  EXPECT_EQ(plan.files, whole.filesWritten);
  EXPECT_EQ(plan.replaced, whole.filesWritten);
}

SplitRules Capped(SplitRules rules, std::int64_t pieces, std::uint64_t bytes) {
  if (!rules.chunks) rules.chunks = Chunking{};
  rules.chunks->piecesPerFile = pieces;
  rules.chunks->bytesPerFile = bytes;
  return rules;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        KeyCase{"ByNumber", "a,x\nb,y\na,z\n", Keyed(Field(1)), "k-", ".csv",
                {{"k-a.csv", "a,x\na,z\n"}, {"k-b.csv", "b,y\n"}}},
        KeyCase{"ByNameInTheHeader", "id;stadt\n1;Berlin\n2;Hamburg\n3;Berlin\n",
                Keyed(Named("stadt"), QuoteRule::Off, true), "", ".csv",
                {{"Berlin.csv", "id;stadt\n1;Berlin\n3;Berlin\n"},
                 {"Hamburg.csv", "id;stadt\n2;Hamburg\n"}}},
        // The separator is the one the first piece holds most: semicolons, not the comma in it.
        KeyCase{"SeparatorFoundInTheFirstPiece", "a,1;x;y\nb;x;z\n", Keyed(Field(2)), "", "",
                {{"x", "a,1;x;y\nb;x;z\n"}}},
        KeyCase{"SeparatorGiven", "a|b\nc|b\n", Keyed(Field(2, '|')), "", "",
                {{"b", "a|b\nc|b\n"}}},
        // A quoted key reads as its quotes hold it; the record keeps its bytes, line break inside
        // quotes included.
        KeyCase{"QuotedKeysWithDoubledQuotesAndLineBreaks",
                "\"Ber\"\"lin\",\"a\nb\"\n\"Ber\"\"lin\",c\n\"x,y\",d\n",
                Keyed(Field(1), QuoteRule::Csv), "", "",
                {{"Ber\"lin", "\"Ber\"\"lin\",\"a\nb\"\n\"Ber\"\"lin\",c\n"},
                 {"x,y", "\"x,y\",d\n"}}},
        KeyCase{"CarriageReturnsStayAndAreNoPartOfTheKey", "a,b\r\nc,b\r\n", Keyed(Field(2)), "",
                "", {{"b", "a,b\r\nc,b\r\n"}}},
        // Too few fields, or an empty field: the empty key, whose file is "_".
        KeyCase{"EmptyKey", "a\n,b\nc,d\n", Keyed(Field(1)), "", ".txt",
                {{"a.txt", "a\n"}, {"_.txt", ",b\n"}, {"c.txt", "c,d\n"}}},
        KeyCase{"MissingFieldIsTheEmptyKey", "a,b\nc\n", Keyed(Field(2)), "", "",
                {{"b", "a,b\n"}, {"_", "c\n"}}},
        // Keys that come out as one name are told apart in the order they first appear.
        KeyCase{"KeysThatCollideOnceMadeSafe", "a/b,1\na_b,2\na/b,3\n", Keyed(Field(1)), "", "",
                {{"a_b", "a/b,1\na/b,3\n"}, {"a_b-2", "a_b,2\n"}}},
        KeyCase{"DotsAndSlashesNameNoOtherFolder", "..,1\n/etc/x,2\n", Keyed(Field(1)), "", "",
                {{"_", "..,1\n"}, {"_etc_x", "/etc/x,2\n"}}},
        KeyCase{"PatternGroup", "2026-01-02 a\n2026-01-03 b\n2026-01-02 c\nx\n",
                Keyed(Pattern("^(\\d{4}-\\d{2}-\\d{2})")), "log-", "",
                {{"log-2026-01-02", "2026-01-02 a\n2026-01-02 c\n"},
                 {"log-2026-01-03", "2026-01-03 b\n"},
                 {"log-_", "x\n"}}},
        KeyCase{"PiecesPerFileWithinEachKey", "h\na,1\nb,2\na,3\na,4\n",
                Capped(Keyed(Field(1), QuoteRule::Off, true), 2, 0), "", ".csv",
                {{"a-1.csv", "h\na,1\na,3\n"}, {"a-2.csv", "h\na,4\n"}, {"b-1.csv", "h\nb,2\n"}}},
        KeyCase{"BytesPerFileWithinEachKey", "a,1\na,2\na,3\n",
                Capped(Keyed(Field(1)), 0, 8), "", "",
                {{"a-1", "a,1\na,2\n"}, {"a-2", "a,3\n"}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(KeyRules, RefusedBeforeAnythingIsRead) {
  SplitRules lines = Keyed(Field(1));
  lines.lines = LineRule{"^#", LineRule::Where::before};
  SplitRules trimmed = Keyed(Field(1));
  trimmed.trim = true;
  SplitRules titled = Keyed(Field(1));
  titled.names = "{title}";
  SplitRules keyless;
  keyless.names = "{key}.csv";
  const struct {
    SplitRules rules;
    std::string message;
  } cases[] = {
      {lines, kKeyWithLines},
      {trimmed, kKeyWithTrim},
      {titled, kKeyWithTitle},
      {Keyed(Named("stadt")), kKeyNameWithoutHeader},
      {keyless, kKeyNamesWithoutKey},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::FailureMessageOf([&] { PreparedRun({"\n", "o", "", "", c.rules}); }),
              c.message);
  }
  SplitRules capped = Capped(Keyed(Field(1)), 2, 0);
  capped.names = "{key}.csv";
  EXPECT_EQ(testing::FailureMessageOf([&] { PreparedRun({"\n", "o", "", "", capped}); }),
            "The name template \"{key}.csv\" needs {key} and {n}: a key may get several files");
}

TEST(KeyRules, AHeaderWithoutTheFieldNamesItsFieldsAndWritesNothing) {
  testing::TempDirectory root;
  EXPECT_EQ(testing::FailureMessageOf([&] {
              SplitAndSave("\n", "id;ort\n1;x\n", root / "o", "", "",
                           Keyed(Named("stadt"), QuoteRule::Off, true));
            }),
            "--key: the header holds no field \"stadt\"; its fields: \"id\", \"ort\"");
  EXPECT_FALSE(std::filesystem::exists(root / "o"));
}

// Random texts of a few keys, through blocks of every size: the files are the model's, and
// joined per key, headers after the first left out, they give every record once, in order.
TEST(KeyedFiles, AgreeWithTheModelOverRandomTexts) {
  std::mt19937 random(20270101);
  for (int round = 0; round < 300; ++round) {
    const bool header = round % 2 == 0;
    std::string text = header ? "h1,h2\n" : "";
    const int records = static_cast<int>(random() % 40);
    for (int r = 0; r < records; ++r) {
      text += std::string(1, static_cast<char>('a' + random() % 3)) + ",";
      if (random() % 4 != 0) text += std::string(1, static_cast<char>('p' + random() % 5));
      text += "\n";
    }
    const std::size_t field = 1 + random() % 2;
    const Files expected = testing::KeyedModel(text, ',', field, header, "f", ".csv");
    testing::TempDirectory root;
    testing::RaggedText blocks(text, static_cast<unsigned>(round), 1 + random() % 9);
    SplitAndSave("\n", blocks, root / "o", "f", ".csv",
                 Keyed(Field(static_cast<std::int64_t>(field), ','), QuoteRule::Off, header));
    ASSERT_EQ(testing::FilesBelow(root / "o"), expected) << text;
  }
}

// More keys than files may be open: the records go by key to temporary files and from there to
// their files, each whole and in order, the header first; under a limit that leaves room for few
// files, fewer lanes write. A file that stood before the run is replaced, and not listed among
// the files the run created, though the others are made while the text is read.
TEST(KeyedFiles, TenThousandKeysUnderALimitOfDescriptors) {
  std::string text = "key,n\n";
  Files expected;
  for (int r = 0; r < 30000; ++r) {
    const std::string key = "k" + std::to_string((r * 7919) % 10000);
    const std::string record = key + "," + std::to_string(r) + "\n";
    text += record;
    std::string& file = expected[key];
    if (file.empty()) file = "key,n\n";
    file += record;
  }
  for (const rlim_t most : {rlim_t{64}, rlim_t{16}}) {
    testing::TempDirectory root;
    const std::string out = root / "o";
    std::filesystem::create_directory(out);
    testing::WriteFileBytes(out + "/k9998", "an older file of a key that comes late\n");
    const std::string failure = testing::RunInChild([&]() -> std::string {
      const rlimit limit{most, most};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "setrlimit failed";
      try {
        std::vector<CreatedFile> created;
        SaveControl control;
        control.createdFiles = &created;
        const SaveResult result =
            SplitAndSave("\n", text, out, "", "", Keyed(Field(1), QuoteRule::Off, true), control);
        if (result.filesWritten != 10000) return "wrote " + std::to_string(result.filesWritten);
        // Each file the run made once among those to take back, as it was left.
        if (created.size() != 9999) return "listed " + std::to_string(created.size());
        for (const CreatedFile& file : created) {
          if (file.path == out + "/k9998") return "listed the older file";
        }
      } catch (const Failure& refused) {
        return refused.what();
      }
      return "";
    });
    ASSERT_EQ(failure, "") << most << " descriptors";
    EXPECT_EQ(testing::FilesBelow(root / "o"), expected) << most << " descriptors";
  }
}

// The files of a run in a child process, under a limit of open files where limited: more keys
// than files may be open send the records by way of temporary files.
Files RunLimited(const std::string& text, const SplitRules& rules, const std::string& out,
                 bool limited) {
  const std::string failure = testing::RunInChild([&]() -> std::string {
    const rlimit limit{64, 64};
    if (limited && ::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "setrlimit failed";
    try {
      testing::RaggedText blocks(text, 5, 70000);
      SplitAndSave("\n", blocks, out, "", ".csv", rules);
    } catch (const Failure& refused) {
      return refused.what();
    }
    return "";
  });
  EXPECT_EQ(failure, "");
  return testing::FilesBelow(out);
}

// Texts of several batches with few and many keys, and a few records larger than a key is looked
// for in among the small ones: the files are the model's, written straight to their files or
// by way of temporary files.
TEST(KeyedFiles, AgreeWithTheModelOverManyBatches) {
  std::mt19937 random(31);
  for (const int keys : {3, 900, 6000}) {
    std::string text = "key,n\n";
    while (text.size() < (std::size_t{6} << 20)) {
      // Many keys longer than a key table's slot holds.
      const std::string key =
          (keys > 1000 ? "a-key-of-some-length-" : "k") + std::to_string(random() % keys);
      const std::size_t length =
          random() % 2000 == 0 ? KeyedSlices::kKeyWindow + random() % 5000 : random() % 90;
      text += key + "," + std::string(length, static_cast<char>('a' + random() % 26)) + "\n";
    }
    const Files expected = testing::KeyedModel(text, ',', 1, true, "", ".csv");
    testing::TempDirectory root;
    for (const bool limited : {false, true}) {
      const std::string out = root / (limited ? "limited" : "straight");
      EXPECT_EQ(RunLimited(text, Keyed(Field(1), QuoteRule::Off, true), out, limited), expected)
          << keys << " keys" << (limited ? ", 64 descriptors" : "");
    }
  }
}

// A key's next file begins after the records of the one before, whichever way they went: under
// a limit of open files, files of a few records each are the files of the run without it.
TEST(KeyedFiles, CapsCutTheSameFilesUnderALimitOfDescriptors) {
  std::string text = "key,n\n";
  for (int r = 0; r < 40000; ++r) {
    text += "k" + std::to_string((r * 7919) % 700) + "," + std::to_string(r) + "\n";
  }
  for (const auto& [pieces, bytes] : {std::pair{3, 0}, std::pair{0, 60}}) {
    testing::TempDirectory root;
    const SplitRules rules = Capped(Keyed(Field(1), QuoteRule::Off, true), pieces, bytes);
    const Files straight = RunLimited(text, rules, root / "straight", false);
    EXPECT_GT(straight.size(), 2000u);
    EXPECT_EQ(RunLimited(text, rules, root / "limited", true), straight);
  }
}

// Whatever ends a run early, every file holds whole records only, the first of its key's.
void ExpectWholeRecordsOnly(const Files& files, const Files& whole) {
  for (const auto& [name, bytes] : files) {
    ASSERT_TRUE(whole.contains(name)) << name;
    EXPECT_EQ(whole.at(name).substr(0, bytes.size()), bytes) << name;
    EXPECT_TRUE(bytes.empty() || bytes.back() == '\n') << name << " ends in a record";
  }
}

std::string ManyRecords(int records, int keys) {
  std::string text;
  for (int r = 0; r < records; ++r) {
    text += "k" + std::to_string(r % keys) + "," + std::string(40, 'x') + std::to_string(r) + "\n";
  }
  return text;
}

// Whether the files were written straight or were to come from temporary files (more keys than
// may be open, here 64): each file left holds whole records, and is one take-back removes.
TEST(KeyedFiles, AStopLeavesWholeRecordsOnly) {
  for (const std::pair<int, bool>& each : {std::pair{50, false}, std::pair{10000, true}}) {
    const int keys = each.first;
    const bool limited = each.second;  // a name of its own: the child's lambda takes it
    testing::TempDirectory root;
    const std::string text = ManyRecords(200000, keys);
    SplitAndSave("\n", text, root / "whole", "", "", Keyed(Field(1)));
    const Files whole = testing::FilesBelow(root / "whole");
    const std::string out = root / "o";
    const std::string failure = testing::RunInChild([&]() -> std::string {
      const rlimit limit{64, 64};
      if (limited && ::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "setrlimit failed";
      testing::StoppingRun run(std::uint64_t{3} << 20);
      testing::RaggedText blocks(text, 3, 65536);
      if (!SplitAndSave("\n", blocks, out, "", "", Keyed(Field(1)), run.control).stopped) {
        return "not stopped";
      }
      const std::size_t left = testing::FilesBelow(out).size();
      if (run.created.size() != left) {
        return "listed " + std::to_string(run.created.size()) + " of " + std::to_string(left);
      }
      return "";
    });
    EXPECT_EQ(failure, "") << keys << " keys";
    const Files stopped = testing::FilesBelow(out);
    if (!limited) {
      EXPECT_LT(stopped.at("k0").size(), whole.at("k0").size());
    }
    ExpectWholeRecordsOnly(stopped, whole);
  }
}

// A write that fails (here past a file size limit, as on a full disk) takes what it wrote of a
// record out again, and fails the run naming the file; every file left is one take-back removes.
TEST(KeyedFiles, AFailedWriteLeavesWholeRecordsOnly) {
  testing::TempDirectory root;
  const std::string text = ManyRecords(100000, 3);
  SplitAndSave("\n", text, root / "whole", "", "", Keyed(Field(1)));
  const Files whole = testing::FilesBelow(root / "whole");
  const std::string out = root / "o";
  const std::string message = testing::RunInChild([&]() -> std::string {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000000, 1000000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<CreatedFile> created;
    SaveControl control;
    control.createdFiles = &created;
    try {
      SplitAndSave("\n", text, out, "", "", Keyed(Field(1)), control);
    } catch (const Failure& failure) {
      if (created.size() != testing::FilesBelow(out).size()) {
        return "listed " + std::to_string(created.size()) + " of the files";
      }
      return std::string(failure.what()) + ": " + failure.Detail();
    }
    return "no failure";
  });
  EXPECT_EQ(message.substr(0, message.find(out)), "Stream write error: ");
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  ExpectWholeRecordsOnly(testing::FilesBelow(root / "o"), whole);
}

// A key read on a worker thread that fails (a pattern too costly for its record) fails the run on
// the thread that reads, naming the record; the batches of records before it are in their files,
// whole.
TEST(KeyedFiles, AKeyThatCannotBeReadFailsTheRunLeavingWholeRecords) {
  std::string text;
  while (text.size() < (std::size_t{3} << 20)) text += "x" + std::to_string(text.size() % 7) + "\n";
  const std::string before = text;
  text += std::string(30, 'a') + "!\n";
  for (int r = 0; r < 1000; ++r) text += "x1\n";
  testing::TempDirectory root;
  try {
    SplitAndSave("\n", text, root / "o", "", "", Keyed(Pattern("^(\\w+\\s?)*$")));
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_NE(std::string(failure.what()).find("too costly for the line that begins \"aaaa"),
              std::string::npos)
        << failure.what();
  }
  // Every key is its record here: each file holds that record, some times over, whole.
  const Files files = testing::FilesBelow(root / "o");
  EXPECT_EQ(files.size(), 7u);
  for (const auto& [name, bytes] : files) {
    ASSERT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes.find_first_not_of(name + "\n"), std::string::npos) << name;
    EXPECT_LE(bytes.size(), before.size()) << name;
    EXPECT_EQ(bytes.back(), '\n') << name;
  }
}

// Files in turn, against a model over random texts of lines: line k goes to file
// ((k - 1) mod N) + 1, the header first in each, numbered from --start in the run's width; the
// plan names as many files as the run writes.
TEST(RoundRobin, DealsThePiecesOutInTurn) {
  std::mt19937 random(42);
  for (int round = 0; round < 200; ++round) {
    const bool header = round % 2 == 0;
    const std::int64_t turns = 1 + static_cast<std::int64_t>(random() % 5);
    std::vector<std::string> lines;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) lines.push_back(std::string(random() % 4, 'x') + "\n");
    std::string text = header ? "kopf\n" : "";
    for (const std::string& line : lines) text += line;
    SplitRules rules;
    rules.quotes = QuoteRule::Off;
    rules.chunks = Chunking{0, 0, header, turns};
    rules.firstNumber = round % 3;
    rules.width = {NumberWidth::Kind::Auto, 0};
    Files expected;
    const std::int64_t files = std::min<std::int64_t>(turns, static_cast<std::int64_t>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::int64_t number = rules.firstNumber + static_cast<std::int64_t>(i) % turns;
      const int width = static_cast<int>(std::to_string(rules.firstNumber + files - 1).size());
      std::string& file = expected["t" + NumberText(number, width)];
      if (file.empty() && header) file = "kopf\n";
      file += lines[i];
    }
    testing::TempDirectory root;
    testing::RaggedText blocks(text, static_cast<unsigned>(round), 1 + random() % 6);
    const SaveResult result = SplitAndSave("\n", blocks, root / "o", "t", "", rules);
    ASSERT_EQ(testing::FilesBelow(root / "o"), expected) << text << " in " << turns;
    EXPECT_EQ(PlanSplit("\n", text, root / "p", "t", "", rules).files, result.filesWritten);
  }
  SplitRules capped;
  capped.chunks = Chunking{2, 0, false, 3};
  EXPECT_EQ(testing::FailureMessageOf([&] { PreparedRun({"\n", "o", "", "", capped}); }),
            kRoundRobinWithOthers);
}

// Equal parts, over random texts read from memory and in ragged blocks that cannot be read again
// (kept in a temporary file meanwhile): every file starts with the header, none is empty, there
// are at most N, joined they give the text back in order, and no file's records take more than
// a part's share and one record; with numbers of one width, counted first, the plan agrees.
TEST(EqualParts, CutsTheTextIntoPartsOfAboutOneSize) {
  std::mt19937 random(43);
  for (int round = 0; round < 200; ++round) {
    const bool header = round % 2 == 0;
    const std::int64_t parts = 1 + static_cast<std::int64_t>(random() % 6);
    std::string body;
    std::size_t longest = 0;
    for (int i = 0, count = static_cast<int>(random() % 30); i < count; ++i) {
      const std::string line = std::string(random() % (round % 5 == 0 ? 40 : 6), 'x') + "\n";
      longest = std::max(longest, line.size());
      body += line;
    }
    const std::string head = header ? "kopf\n" : "";
    SplitRules rules;
    rules.quotes = QuoteRule::Off;
    rules.chunks = Chunking{0, 0, header, 0, parts};
    rules.width = {NumberWidth::Kind::Auto, 0};
    testing::TempDirectory root;
    const std::string text = head + body;
    testing::RaggedText blocks(text, static_cast<unsigned>(round), 1 + random() % 7);
    const SaveResult result = SplitAndSave("\n", blocks, root / "o", "t", "", rules);
    const Files files = testing::FilesBelow(root / "o");
    EXPECT_EQ(static_cast<std::int64_t>(files.size()), result.filesWritten);
    EXPECT_LE(static_cast<std::int64_t>(files.size()), parts);
    std::string joined;
    for (const auto& [name, bytes] : files) {
      ASSERT_TRUE(bytes.starts_with(head)) << name;
      ASSERT_GT(bytes.size(), head.size()) << name << " is empty";
      EXPECT_LE(bytes.size() - head.size(), body.size() / static_cast<std::size_t>(parts) + longest)
          << name << " of " << parts << " parts of " << body.size() << " bytes";
      joined += bytes.substr(head.size());
    }
    EXPECT_EQ(joined, body);
    EXPECT_EQ(PlanSplit("\n", text, root / "p", "t", "", rules).files,
              result.filesWritten);
  }
}

// The plan counts keys and records by the run's own pass, and writes nothing.
TEST(KeyedFiles, ThePlanTellsTheLargestKeys) {
  testing::TempDirectory root;
  const SplitPlan plan = PlanSplit("\n", "a,1\nb,2\na,3\nc,4\na,5\nb,6\n", root / "o", "k-", "",
                                   Keyed(Field(1)));
  EXPECT_EQ(plan.files, 3);
  EXPECT_EQ(plan.keys, 3);
  ASSERT_EQ(plan.largestKeys.size(), 3u);
  EXPECT_EQ(plan.largestKeys[0].key, "a");
  EXPECT_EQ(plan.largestKeys[0].records, 3);
  EXPECT_EQ(plan.largestKeys[1].key, "b");
  EXPECT_EQ(plan.firstPath, root / "o/k-a");
  EXPECT_EQ(plan.lastPath, root / "o/k-c");
  EXPECT_FALSE(std::filesystem::exists(root / "o"));
}

// Files of the same names from before, whose keys the text no longer holds, are told as older
// ones the run leaves; one the run writes is replaced, and a file of other names is neither.
TEST(KeyedFiles, ThePlanTellsOlderFilesOfTheSameNames) {
  testing::TempDirectory root;
  const std::string dir = root / "o";
  std::filesystem::create_directory(dir);
  for (const char* name : {"k-a.csv", "k-Paris.csv", "notiz.txt"}) {
    testing::WriteFileBytes(dir + "/" + name, "old");
  }
  const SplitPlan plan = PlanSplit("\n", "a,1\nb,2\n", dir, "k-", ".csv", Keyed(Field(1)));
  EXPECT_EQ(plan.files, 2);
  EXPECT_EQ(plan.replaced, 1);
  EXPECT_EQ(plan.older, 1);
  EXPECT_EQ(plan.firstOlderPath, dir + "/k-Paris.csv");
}

// The files a run created are the ones take-back may remove, as the run left them.
TEST(KeyedFiles, ListsTheFilesItCreated) {
  testing::TempDirectory root;
  std::vector<CreatedFile> created;
  SaveControl control;
  control.createdFiles = &created;
  SplitAndSave("\n", ManyRecords(5000, 4), root / "o", "", "", Keyed(Field(1)), control);
  ASSERT_EQ(created.size(), 4u);
  const TakenBack taken = RemoveCreatedFiles(created);
  EXPECT_EQ(taken.removed, 4);
  EXPECT_TRUE(std::filesystem::is_empty(root / "o"));
}

}  // namespace
}  // namespace varkello
