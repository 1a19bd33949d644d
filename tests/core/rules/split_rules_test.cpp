// The options of a run, from the text to the files on disk: the cut at a whole text, quotes off,
// trimming, skipping empty pieces and the numbers, each rule in a table, then all of them at
// random against a plain model.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <random>

#include "core/run/split_and_save.h"
#include "core/run/split_plan.h"
#include "core/shape/piece_shaper.h"
#include "tests/fuzz/reference_file_bytes.h"
#include "tests/models/reference_splitter.h"
#include "tests/support/failure_message.h"
#include "tests/support/printable.h"
#include "tests/support/ragged_text.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using Kind = NumberWidth::Kind;

SplitRules Whole() {
  SplitRules rules;
  rules.wholeDelimiter = true;
  return rules;
}
SplitRules QuotesOff() {
  SplitRules rules;
  rules.quotes = QuoteRule::Off;
  return rules;
}
SplitRules Trim(bool skip = false) {
  SplitRules rules;
  rules.trim = true;
  rules.skipEmpty = skip;
  return rules;
}
SplitRules Skip() {
  SplitRules rules;
  rules.skipEmpty = true;
  return rules;
}
SplitRules Numbers(std::int64_t first, NumberWidth width, bool skip = false) {
  SplitRules rules;
  rules.firstNumber = first;
  rules.width = width;
  rules.skipEmpty = skip;
  return rules;
}

// datei<number> for the numbers first … last, zero-padded to width, each holding its number plus
// shift and a line feed.
Files NumberedFiles(int first, int last, int width, int shift) {
  Files files;
  for (int number = first; number <= last; ++number) {
    std::string digits = std::to_string(number);
    if (digits.size() < static_cast<std::size_t>(width)) {
      digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    files["datei" + digits] = std::to_string(number + shift) + "\n";
  }
  return files;
}

struct RuleCase {
  const char* name;
  std::string delimiter, text;
  SplitRules rules;
  Files files;  // below the directory "o", by name
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class RuleTable : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleTable, WritesTheFilesTheRulesSay) {
  const RuleCase& c = GetParam();
  testing::TempDirectory root;
  const SaveResult result = SplitAndSave(c.delimiter, c.text, root / "o", "datei", "", c.rules);
  EXPECT_EQ(result.filesWritten, static_cast<std::int64_t>(c.files.size()));
  EXPECT_EQ(testing::FilesBelow(root / "o"), c.files);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleTable,
    ::testing::Values(
        // The cut at a whole text: a blank line in each form of line break.
        RuleCase{"BlankLineInLfText",
                 "\n\n",
                 "a\nb\n\nc\n",
                 Whole(),
                 {{"datei1", "a\nb\n"}, {"datei2", "c\n"}}},
        RuleCase{"BlankLineInCrLfText",
                 "\n\n",
                 "a\r\nb\r\n\r\nc\r\n",
                 Whole(),
                 {{"datei1", "a\nb\n"}, {"datei2", "c\n"}}},
        RuleCase{"BlankLineInCrText",
                 "\n\n",
                 "a\rb\r\rc\r",
                 Whole(),
                 {{"datei1", "a\nb\n"}, {"datei2", "c\n"}}},
        RuleCase{"BlankLineGivenAsCrLf",
                 "\r\n\r\n",
                 "a\n\nb",
                 Whole(),
                 {{"datei1", "a\n"}, {"datei2", "b\n"}}},
        RuleCase{"WholeWord",
                 "ENDE",
                 "einsENDEzweiENDdrei",
                 Whole(),
                 {{"datei1", "eins\n"}, {"datei2", "zweiENDdrei\n"}}},
        RuleCase{"FirstCharacterOnlyWithoutTheOption",
                 "\n\n",
                 "a\nb",
                 {},
                 {{"datei1", "a\n"}, {"datei2", "b\n"}}},
        // Quotes.
        RuleCase{"QuoteProtectsByDefault",
                 ".",
                 "\"Hallo\", sagte sie.",
                 {},
                 {{"datei1", "Hallo\n"}, {"datei2", ", sagte sie\n"}, {"datei3", ""}}},
        RuleCase{"QuotesOff",
                 ".",
                 "\"Hallo\", sagte sie. Gut.",
                 QuotesOff(),
                 {{"datei1", "\"Hallo\", sagte sie\n"}, {"datei2", " Gut\n"}, {"datei3", ""}}},
        // Trimming and skipping.
        RuleCase{"TrimSentences",
                 ".",
                 "Satz eins. Satz zwei.",
                 Trim(),
                 {{"datei1", "Satz eins\n"}, {"datei2", "Satz zwei\n"}, {"datei3", ""}}},
        RuleCase{"TrimEveryKindOfSpace",
                 ",",
                 " \t\v\f\r\na b\r\n\t,x",
                 Trim(),
                 {{"datei1", "a b\n"}, {"datei2", "x\n"}}},
        RuleCase{"TrimKeepsInnerBreaks",
                 ".",
                 "\n a\n\n b \n.",
                 Trim(),
                 {{"datei1", "a\n\n b\n"}, {"datei2", ""}}},
        RuleCase{"TrimQuotedPieces",
                 ".",
                 "\"  a. \".  b  ",
                 Trim(),
                 {{"datei1", "a.\n"}, {"datei2", "b\n"}}},
        RuleCase{
            "SkipTheEmptyLastLine", "\n", "a\nb\n", Skip(), {{"datei1", "a\n"}, {"datei2", "b\n"}}},
        RuleCase{"SkippedPiecesTakeNoNumber",
                 ".",
                 "..a...b..",
                 Skip(),
                 {{"datei1", "a\n"}, {"datei2", "b\n"}}},
        RuleCase{"EmptyQuotedPieceIsSkipped", ".", "\"\".a", Skip(), {{"datei1", "a\n"}}},
        RuleCase{"SkipWhatTrimmingEmptied",
                 ".",
                 "Satz eins. Satz zwei. \n",
                 Trim(true),
                 {{"datei1", "Satz eins\n"}, {"datei2", "Satz zwei\n"}}},
        RuleCase{"OnlySpaceSkipped", ".", " . \t.", Trim(true), {}},
        RuleCase{"SpaceIsNotEmptyWithoutTrimming", ".", " .", Skip(), {{"datei1", " \n"}}},
        // Numbers.
        RuleCase{"StartAtZero", ".", "a.b", Numbers(0, {}), {{"datei0", "a\n"}, {"datei1", "b\n"}}},
        RuleCase{"FixedWidth",
                 ".",
                 "a.b",
                 Numbers(1, {Kind::Fixed, 3}),
                 {{"datei001", "a\n"}, {"datei002", "b\n"}}},
        RuleCase{"NumberWiderThanTheWidth",
                 ".",
                 "a.b",
                 Numbers(99, {Kind::Fixed, 2}),
                 {{"datei99", "a\n"}, {"datei100", "b\n"}}},
        RuleCase{"AutoWidthOfTheLastNumber", ".", "0.1.2.3.4.5.6.7.8.9", Numbers(1, {Kind::Auto}),
                 NumberedFiles(1, 10, 2, -1)},
        RuleCase{"AutoWidthFromZero", ".", "0.1.2.3.4.5.6.7.8.9", Numbers(0, {Kind::Auto}),
                 NumberedFiles(0, 9, 1, 0)},
        RuleCase{"AutoWidthCountsAfterSkipping", ".", "1.2.3.4.5.6.7.8.9.",
                 Numbers(1, {Kind::Auto}, true), NumberedFiles(1, 9, 1, 0)},
        RuleCase{"AutoWidthOfNothing", ".", "", Numbers(1, {Kind::Auto}), {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Random texts and random sets of options, from memory and in ragged blocks (which cannot be
// read twice, so numbers of one width go through the temporary copy): the files are those of
// the plain model, byte for byte, and nothing else.
TEST(SplitRules, AgreeWithTheModelForRandomTextsAndOptions) {
  std::mt19937 random(20261216);
  const std::string alphabet = "ab. \t\"\r\n-";
  const std::string delimiters[] = {".", "\n", "\"", "\n\n", "--", "\r\n.", " ."};
  testing::TempDirectory root;
  for (int round = 0; round < 400; ++round) {
    std::string text(random() % 30, ' ');
    for (char& byte : text) byte = alphabet[random() % alphabet.size()];
    const std::string& delimiter = delimiters[random() % std::size(delimiters)];
    SplitRules rules;
    rules.wholeDelimiter = random() % 2 == 0;
    rules.quotes = static_cast<QuoteRule>(random() % 3);
    if (rules.quotes == QuoteRule::Csv && delimiter.find('"') != std::string::npos) {
      rules.quotes = QuoteRule::Start;  // refused, as tested on its own
    }
    rules.trim = random() % 2 == 0;
    rules.skipEmpty = random() % 2 == 0;
    rules.firstNumber = random() % 3 == 0 ? 0 : 8;
    rules.width = {static_cast<Kind>(random() % 3), 2};
    Files expected;
    const std::vector<testing::ModelFile> model = testing::ReferenceFiles(text, delimiter, rules);
    for (const testing::ModelFile& file : model) {
      expected["f" + file.number] = fuzzing::ReferenceFileBytes(file.piece);
    }
    const std::string trace = "round " + std::to_string(round) + " delimiter " +
                              testing::Printable(delimiter) + " text " + testing::Printable(text);
    const fs::path inMemory = root / ("m" + std::to_string(round));
    SplitAndSave(delimiter, text, inMemory, "f", "", rules);
    ASSERT_EQ(testing::FilesBelow(inMemory), expected) << trace;
    testing::RaggedText blocks(text, static_cast<unsigned>(round), 1 + round % 7);
    const fs::path inBlocks = root / ("b" + std::to_string(round));
    SplitAndSave(delimiter, blocks, inBlocks, "f", "", rules);
    ASSERT_EQ(testing::FilesBelow(inBlocks), expected) << trace;
    const SplitPlan plan = PlanSplit(delimiter, text, inMemory, "f", "", rules);
    ASSERT_EQ(plan.files, static_cast<std::int64_t>(expected.size())) << trace;
    if (!model.empty()) {
      EXPECT_EQ(plan.firstPath, (inMemory / ("f" + model.front().number)).string()) << trace;
      EXPECT_EQ(plan.lastPath, (inMemory / ("f" + model.back().number)).string()) << trace;
      EXPECT_EQ(plan.replaced, plan.files) << "the plan did not recognise the run's own names";
    }
  }
}

// White space kept back at a piece's end goes to a temporary file beyond a bound: a piece whose
// inner or trailing white space is larger than that comes out the same.
TEST(PieceShaper, KeepsLongWhiteSpaceBackInBoundedMemory) {
  struct Joiner final : PieceSink {
    bool BeginPiece() override {
      pieces.emplace_back();
      return true;
    }
    void PieceBytes(std::string_view bytes) override { pieces.back().append(bytes); }
    void EndPiece() override {}
    std::vector<std::string> pieces;
  } joiner;
  PieceShaper shaper(Trim(true), joiner, 4);
  const std::string inner(100, ' ');
  const std::string trailing = std::string(50, '\n') + std::string(50, '\t');
  const std::vector<std::string> parts = {"  a", inner.substr(0, 30), inner.substr(30) + "b",
                                          trailing};
  for (const std::string& piece : {std::string("x"), std::string()}) {
    shaper.BeginPiece();
    for (const std::string& part : parts) shaper.PieceBytes(part);
    if (!piece.empty()) shaper.PieceBytes(piece);
    shaper.EndPiece();
  }
  shaper.BeginPiece();
  shaper.PieceBytes(trailing);
  shaper.EndPiece();
  EXPECT_EQ(joiner.pieces,
            (std::vector<std::string>{"a" + inner + "b" + trailing + "x", "a" + inner + "b"}));
}

// Numbers of one width are counted before the first file: a stop asked for meanwhile, or a
// refusal of the count, leaves nothing behind, not even the directory.
TEST(SplitRules, CountingFirstMakesNothingWhenStoppedOrRefused) {
  testing::TempDirectory root;
  const SplitRules rules = Numbers(1, {Kind::Auto});
  std::atomic<bool> stop = true;
  SaveControl stopped;
  stopped.stopRequested = &stop;
  testing::RaggedText blocks("a.b.c", 1, 2);
  const SaveResult result = SplitAndSave(".", blocks, root / "stopped", "f", "", rules, stopped);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.filesWritten, 0);
  SaveControl refused;
  std::int64_t counted = -1;
  refused.onCounted = [&counted](std::int64_t files) {
    counted = files;
    throw Failure("too many");
  };
  EXPECT_EQ(testing::FailureMessageOf(
                [&] { SplitAndSave(".", "a.b.c", root / "refused", "f", "", {}, refused); }),
            "too many");
  EXPECT_EQ(counted, 3);
  EXPECT_TRUE(fs::is_empty(root.Path()));
}

TEST(ParseCompression, ReadsTheFormatAndItsLevel) {
  using Format = Compression::Format;
  const std::pair<const char*, std::optional<Compression>> cases[] = {
      {"gzip", Compression{Format::gzip, 0}},
      {"zstd", Compression{Format::zstd, 0}},
      {"gzip:1", Compression{Format::gzip, 1}},
      {"gzip:9", Compression{Format::gzip, 9}},
      {"zstd:19", Compression{Format::zstd, 19}},
      {"gzip:10", std::nullopt},
      {"zstd:20", std::nullopt},
      {"gzip:0", std::nullopt},
      {"gzip:", std::nullopt},
      {"gzip:-1", std::nullopt},
      {"gzip:5x", std::nullopt},
      {"zstd:007", std::nullopt},
      {"GZIP", std::nullopt},
      {"lz4", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, compression] : cases)
    EXPECT_EQ(ParseCompression(text), compression) << text;
}

}  // namespace
}  // namespace varkello
