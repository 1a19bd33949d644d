// The streaming splitter fed in blocks of every size: the pieces must not depend on where the
// block boundaries fall.
#include "core/cut/stream_splitter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/rules/operation_defaults.h"
#include "tests/models/reference_splitter.h"
#include "tests/support/failure_message.h"
#include "tests/support/printable.h"
#include "tests/support/ragged_text.h"

namespace varkello {
namespace {

using Pieces = std::vector<std::string>;

// Records the pieces and fails the test when the splitter breaks the sink's protocol.
class RecordingSink final : public PieceSink {
 public:
  explicit RecordingSink(std::size_t mostPieces = SIZE_MAX) : mostPieces_(mostPieces) {}

  bool BeginPiece() override {
    EXPECT_FALSE(open_) << "a piece began inside another";
    if (pieces.size() == mostPieces_) return false;
    open_ = true;
    pieces.emplace_back();
    return true;
  }
  void PieceBytes(std::string_view bytes) override {
    EXPECT_TRUE(open_) << "bytes outside a piece";
    EXPECT_FALSE(bytes.empty()) << "an empty part";
    if (!pieces.empty()) pieces.back().append(bytes);
  }
  void EndPiece() override {
    EXPECT_TRUE(open_) << "a piece ended that had not begun";
    open_ = false;
  }

  Pieces pieces;

 private:
  std::size_t mostPieces_;
  bool open_ = false;
};

Pieces SplitInBlocks(std::string_view text, const Cut& cut, std::size_t blockSize) {
  RecordingSink sink;
  StreamSplitter splitter(cut, sink);
  for (std::size_t at = 0; at < text.size(); at += blockSize) {
    EXPECT_TRUE(splitter.Feed(text.substr(at, blockSize)));
  }
  EXPECT_TRUE(splitter.Finish());
  return sink.pieces;
}

struct BoundaryCase {
  const char* name;
  std::string delimiter;
  std::string text;
  Pieces pieces;
  bool breaksAlike = false;  // the whole delimiter text cuts, line breaks of any form alike
  bool quotes = true;
};

void PrintTo(const BoundaryCase& c, std::ostream* out) { *out << c.name; }

class BlockBoundaries : public ::testing::TestWithParam<BoundaryCase> {};

// Every block size from one byte to the whole text puts a boundary at each place of the case.
TEST_P(BlockBoundaries, GiveTheSamePiecesForEveryBlockSize) {
  const BoundaryCase& c = GetParam();
  const int quote = c.quotes ? kQuote : -1;
  ASSERT_EQ(testing::ReferenceSplit(c.text, c.delimiter, quote, c.breaksAlike), c.pieces)
      << "the case itself";
  Cut cut{c.delimiter, c.breaksAlike, {}};
  if (c.quotes) cut.quote = kQuote;
  for (std::size_t blockSize = 1; blockSize <= c.text.size() + 1; ++blockSize) {
    ASSERT_EQ(SplitInBlocks(c.text, cut, blockSize), c.pieces) << "blocks of " << blockSize;
  }
}

const std::string kEuro = "\xe2\x82\xac";
const std::string kSmile = "\xf0\x9f\x98\x80";

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockBoundaries,
    ::testing::Values(
        BoundaryCase{
            "MultiByteDelimiterCutInTwo", kEuro, "ab" + kEuro + "cd" + kEuro, {"ab", "cd", ""}},
        BoundaryCase{"FourByteDelimiterAtTheStart",
                     kSmile,
                     kSmile + "x" + kSmile + kSmile,
                     {"", "x", "", ""}},
        BoundaryCase{"DelimiterStartThatIsText",
                     kEuro,
                     "a\xe2\x82x\xe2" + kEuro + "\xe2",
                     {"a\xe2\x82x\xe2", "\xe2"}},
        BoundaryCase{"DoubledQuoteCutInTwo", ".", "\"a\"\"b\"\"\".c", {"a\"b\"", "c"}},
        BoundaryCase{"OpeningQuoteAtABlocksEnd", ".", "x.\"y.z\"", {"x", "y.z"}},
        BoundaryCase{"ClosingQuoteThenText", ".", "\"ab\"cd.e", {"ab", "cd", "e"}},
        BoundaryCase{"ClosingQuoteThenMultiByteDelimiter",
                     kEuro,
                     "\"a" + kEuro + "\"" + kEuro + "b",
                     {"a" + kEuro, "b"}},
        BoundaryCase{
            "ClosingQuoteThenDelimiterStartThatIsText", kEuro, "\"a\"\xe2\x82", {"a", "\xe2\x82"}},
        BoundaryCase{"QuoteNeverClosed", ".", "a.\"b.\"\"c", {"a", "b.\"c"}},
        BoundaryCase{"QuoteAsDelimiter", "\"", "\"a\"b\"\"c", {"a", "b", "c"}},
        BoundaryCase{"LongPlainPiece",
                     ".",
                     std::string(40, 'p') + "." + std::string(33, 'q'),
                     {std::string(40, 'p'), std::string(33, 'q')}},
        BoundaryCase{"LongQuotedPieceWithDoubledQuotes",
                     ".",
                     "\"" + std::string(20, 'a') + "\"\"" + std::string(20, 'b') + "\".",
                     {std::string(20, 'a') + "\"" + std::string(20, 'b'), ""}},
        BoundaryCase{"OnlyDelimiters", ".", "...", {"", "", "", ""}},
        BoundaryCase{"EmptyQuotedPieces", ".", "\"\".\"\"", {"", ""}},
        // A whole text cuts; a blank line given as LF LF cuts at a blank line of any form.
        BoundaryCase{"BlankLineInLfText", "\n\n", "a\nb\n\nc\n", {"a\nb", "c\n"}, true},
        BoundaryCase{"BlankLineInCrLfText", "\n\n", "a\r\nb\r\n\r\nc", {"a\r\nb", "c"}, true},
        BoundaryCase{"BlankLineInCrText", "\n\n", "a\rb\r\rc\r", {"a\rb", "c\r"}, true},
        BoundaryCase{
            "BlankLineOfMixedBreaks", "\r\n\r\n", "a\n\r\nb\r\n\rc", {"a", "b", "c"}, true},
        // CR LF is one break: its LF starts no second one, and a lone CR before it is one of its
        // own.
        BoundaryCase{"CrLfIsOneBreak", "\n\n", "a\r\nb\r\r\nc", {"a\r\nb", "c"}, true},
        BoundaryCase{"ThreeBreaksCutOnceLeftmost", "\n\n", "a\n\n\nb", {"a", "\nb"}, true},
        BoundaryCase{"WordDelimiter", "--", "a-b--c---d", {"a-b", "c", "-d"}, true},
        BoundaryCase{"SelfOverlappingDelimiter", "aab", "aaab.aab", {"a", ".", ""}, true},
        BoundaryCase{"DelimiterNeverCompletes", "\n--\n", "a\n-b\n--", {"a\n-b\n--"}, true},
        BoundaryCase{
            "DelimiterAfterClosingQuote", "\n\n", "\"a\n\nb\"\r\n\r\nc", {"a\n\nb", "c"}, true},
        BoundaryCase{"DelimiterStartAfterClosingQuote", "xyz", "\"a\"xyxyz", {"a", "xy", ""}, true},
        BoundaryCase{"BreakAtTheEndOfTheDelimiter", "x\n", "1x\r\n2x\r3", {"1", "2", "3"}, true},
        // Quotes off: a quote is a byte like any other.
        BoundaryCase{"QuotesOff",
                     ".",
                     "\"Hallo\", sagte sie. Gut.",
                     {"\"Hallo\", sagte sie", " Gut", ""},
                     false,
                     false},
        BoundaryCase{"QuotesOffWholeText", "\"\"", "a\"\"b\"c", {"a", "b\"c"}, true, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The splitter's pieces of text fed in blocks of 1 to mostBytes bytes are the model's.
void ExpectTheModelsPieces(const Cut& cut, const std::string& text, int seed,
                           std::size_t mostBytes) {
  RecordingSink sink;
  StreamSplitter splitter(cut, sink);
  testing::RaggedText blocks(text, static_cast<unsigned>(seed), mostBytes);
  for (auto block = blocks.Next(); !block.end; block = blocks.Next()) splitter.Feed(block.bytes);
  splitter.Finish();
  ASSERT_EQ(sink.pieces, testing::ReferenceSplit(text, cut.delimiter, cut.quote ? *cut.quote : -1,
                                                 cut.breaksAlike))
      << "delimiter " << testing::Printable(cut.delimiter) << " text " << testing::Printable(text);
}

// Random texts over an alphabet rich in delimiters, quotes, line breaks and their parts, in
// random blocks, for one-character and whole-text delimiters, quotes on and off.
TEST(StreamSplitter, AgreesWithTheModelInRandomBlocks) {
  std::mt19937 random(8);
  const std::string alphabet = "a.\"\r\n\xc3\xa4\xe2\x82\xac";
  const Cut cuts[] = {
      {".", false, kQuote},
      {"\"", false, kQuote},
      {"\xc3\xa4", false, kQuote},
      {kEuro, false, kQuote},
      {".", false, {}},
      {"\n\n", true, kQuote},
      {"\r\n", true, {}},
      {"a.a", true, kQuote},
      {"\n.\r", true, {}},
      {"aa", true, kQuote},
      {kEuro + "\n", true, kQuote},
  };
  for (const Cut& cut : cuts) {
    for (int round = 0; round < 4000; ++round) {
      std::string text(random() % 40, ' ');
      for (char& byte : text) byte = alphabet[random() % alphabet.size()];
      ASSERT_NO_FATAL_FAILURE(ExpectTheModelsPieces(cut, text, round, 1 + round % 9));
    }
  }
}

// Delimiters too long to be looked at whole at every place are matched token by token with the
// fallback: on self-similar texts, where a match slides along for long, in blocks of any size.
TEST(StreamSplitter, LongDelimitersAgreeWithTheModel) {
  std::mt19937 random(100);
  const Cut cuts[] = {
      {std::string(70, 'a') + "b", false, kQuote},
      {"aaaaaaaab", true, kQuote},
      {std::string(65, 'a'), true, {}},
      {[] {
         std::string lines;
         for (int k = 0; k < 40; ++k) lines += "a\n";
         return lines;
       }(),
       true, kQuote},
  };
  for (const Cut& cut : cuts) {
    for (int round = 0; round < 300; ++round) {
      // Mostly the delimiter's own bytes, so that long partial matches form and break.
      std::string text(random() % 900, 'a');
      for (char& byte : text) {
        const auto r = random() % 100;
        byte = r < 2 ? 'b' : r < 4 ? '\r' : r < 30 ? '\n' : r < 31 ? '"' : 'a';
      }
      ASSERT_NO_FATAL_FAILURE(ExpectTheModelsPieces(cut, text, round, 1 + round % 150));
    }
  }
}

// A sink that refuses a piece stops the splitting there: nothing of that piece or later ones.
TEST(StreamSplitter, StopsWhereTheSinkRefusesAPiece) {
  for (std::size_t blockSize : {std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
    RecordingSink sink(2);
    StreamSplitter splitter({".", false, kQuote}, sink);
    const std::string text = "a.\"b.\"c.d";
    bool going = true;
    for (std::size_t at = 0; at < text.size() && going; at += blockSize) {
      going = splitter.Feed(std::string_view(text).substr(at, blockSize));
    }
    EXPECT_FALSE(going);
    EXPECT_FALSE(splitter.Finish());
    EXPECT_EQ(sink.pieces, (Pieces{"a", "b."})) << "blocks of " << blockSize;
  }
  RecordingSink refusesAll(0);
  StreamSplitter splitter({".", false, kQuote}, refusesAll);
  EXPECT_FALSE(splitter.Feed("a."));
  EXPECT_FALSE(splitter.Finish());
  EXPECT_TRUE(refusesAll.pieces.empty());
}

// The splitter is given only cuts that were checked: an empty delimiter and a CSV quote inside
// one are refused where a cut is prepared.
TEST(StreamSplitter, IsGivenOnlyCheckedCuts) {
  EXPECT_EQ(testing::FailureMessageOf([] { PrepareCut("", {}); }), "No delimiter given");
  SplitRules csv;
  csv.quotes = QuoteRule::Csv;
  csv.wholeDelimiter = true;
  EXPECT_EQ(testing::FailureMessageOf([&] { PrepareCut("a\"b", csv); }), kQuoteInCsvDelimiter);
  EXPECT_TRUE(PrepareCut("a\"b", {}).delimiter.has_value());
}

}  // namespace
}  // namespace varkello
