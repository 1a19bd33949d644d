// The splitter: the rule tables, multi-byte delimiters, a model comparison and a round trip.
#include "core/run/split_delimited_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/rules/operation_defaults.h"
#include "core/run/prepared_run.h"
#include "tests/models/reference_splitter.h"
#include "tests/support/printable.h"

namespace varkello {
namespace {

using Pieces = std::vector<std::string>;

// Q stands for the quote byte in the table texts, so that the cases read like the rules.
std::string Q(std::string text) {
  for (char& byte : text) {
    if (byte == 'Q') byte = '"';
  }
  return text;
}

Pieces Split(const std::string& text, const std::string& delimiter) {
  const PieceList list = SplitDelimitedText(text, delimiter);
  return Pieces(list.begin(), list.end());
}

struct SplitCase {
  std::string delimiter;
  std::string text;
  Pieces pieces;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
  *out << testing::Printable(c.delimiter) << " on " << testing::Printable(c.text);
}

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, GivesThePiecesInOrder) {
  const SplitCase& c = GetParam();
  Pieces expected;
  for (const std::string& piece : c.pieces) expected.push_back(Q(piece));
  EXPECT_EQ(Split(Q(c.text), Q(c.delimiter)), expected) << "text: " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    FullStop, SplitTable,
    ::testing::Values(SplitCase{".", "", {}}, SplitCase{".", "a", {"a"}},
                      SplitCase{".", "a.b", {"a", "b"}}, SplitCase{".", "a.b.", {"a", "b", ""}},
                      SplitCase{".", ".a", {"", "a"}}, SplitCase{".", ".", {"", ""}},
                      SplitCase{".", "..", {"", "", ""}}, SplitCase{".", "a..b", {"a", "", "b"}},
                      SplitCase{".", "Satz eins. Satz zwei.", {"Satz eins", " Satz zwei", ""}},
                      SplitCase{".", "Qa.bQ.c", {"a.b", "c"}},
                      SplitCase{".", "Qsay QQhiQQQ.x", {"say QhiQ", "x"}},
                      SplitCase{".", "QabQcd.e", {"ab", "cd", "e"}},
                      SplitCase{".", "Qab.cd", {"ab.cd"}}, SplitCase{".", "x.Qy.z", {"x", "y.z"}},
                      SplitCase{".", "aQb.cQd", {"aQb", "cQd"}}, SplitCase{".", "QaQ", {"a"}},
                      SplitCase{".", "QaQ.", {"a", ""}}, SplitCase{".", "QQ", {""}},
                      SplitCase{".", "QQ.x", {"", "x"}}, SplitCase{".", "QaQQ", {"aQ"}},
                      SplitCase{".", "x.QQQQ", {"x", "Q"}}));

INSTANTIATE_TEST_SUITE_P(OtherDelimiters, SplitTable,
                         ::testing::Values(SplitCase{"Q", "aQbQc", {"a", "b", "c"}},
                                           SplitCase{"Q", "QaQb", {"a", "b"}},
                                           SplitCase{"Q", "QQx", {"", "x"}},
                                           SplitCase{",", "a,b.c", {"a", "b.c"}},
                                           SplitCase{" ", "x y", {"x", "y"}}));

INSTANTIATE_TEST_SUITE_P(
    BytesStayAsTheyAre, SplitTable,
    ::testing::Values(SplitCase{".", "a\r\nb.c\n", {"a\r\nb", "c\n"}},
                      SplitCase{".", "\t \xff\xfe.\x80", {"\t \xff\xfe", "\x80"}},
                      SplitCase{".", std::string("a\0b.c", 5), {std::string("a\0b", 3), "c"}},
                      SplitCase{".", "same.same.same", {"same", "same", "same"}},
                      SplitCase{".", "QunclosedQQ. rest", {"unclosedQ. rest"}},
                      SplitCase{".", "QaQ.QbQ", {"a", "b"}},
                      SplitCase{".", "QaQQbQx", {"aQb", "x"}}));

// A delimiter of several bytes is matched whole: its lead byte alone cuts nothing.
INSTANTIATE_TEST_SUITE_P(
    MultiByteDelimiters, SplitTable,
    ::testing::Values(SplitCase{"\xc2\xa7",
                                "a\xc2\xa7"
                                "b",
                                {"a", "b"}},
                      SplitCase{"\xc3\xa4", "x\xc3\xa4y\xc3\xb6z", {"x", "y\xc3\xb6z"}},
                      SplitCase{"\xc3\xa4", "\xc3\xa4\xc3\xa4", {"", "", ""}},
                      SplitCase{"\xe2\x82\xac",
                                "1\xe2\x82\xac"
                                "2\xe2\x82\xac",
                                {"1", "2", ""}},
                      SplitCase{"\xe2\x82\xac",
                                "Q\xe2\x82\xacQ\xe2\x82\xac"
                                "b",
                                {"\xe2\x82\xac", "b"}},
                      SplitCase{
                          "\xf0\x9f\x98\x80", "a\xf0\x9f\x98\x80\xf0\x9f\x98\x80", {"a", "", ""}},
                      SplitCase{"\xc3\xa4", "a\xc3.\xa4", {"a\xc3.\xa4"}}));

TEST(SplitDelimitedText, PiecesWithoutDoubledQuotesAreViewsIntoTheText) {
  const std::string text = "one.\"two\".\"th\"\"ree\"";
  const PieceList pieces = SplitDelimitedText(text, ".");
  ASSERT_EQ(pieces.size(), 3u);
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  EXPECT_TRUE(pieces[0].data() >= begin && pieces[0].data() < end);
  EXPECT_TRUE(pieces[1].data() >= begin && pieces[1].data() < end);
  EXPECT_EQ(pieces[2], "th\"ree");
}

TEST(SplitDelimitedText, OwnedPiecesSurviveMovingTheList) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "\"q\"\"" + std::to_string(i) + "\".";
  PieceList moved = SplitDelimitedText(text, ".");
  const PieceList list = std::move(moved);
  ASSERT_EQ(list.size(), 201u);
  EXPECT_EQ(list[0], "q\"0");
  EXPECT_EQ(list[199], "q\"199");
}

std::string RandomText(std::mt19937& random, std::string_view alphabet, std::size_t maxLength) {
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text(length(random), ' ');
  for (char& byte : text) byte = alphabet[pick(random)];
  return text;
}

// Texts over a small alphabet reach every branch of the rules many times over.
TEST(SplitDelimitedText, AgreesWithTheByteByByteModel) {
  std::mt19937 random(20261215);
  const std::vector<std::string> delimiters = {".", "\"", "\xc3\xa4", "\xe2\x82\xac"};
  for (const std::string& delimiter : delimiters) {
    const std::string alphabet = "a.\"\n\r\xc3\xa4\xe2\x82\xac";
    for (int round = 0; round < 5000; ++round) {
      const std::string text = RandomText(random, alphabet, 24);
      const Pieces expected = testing::ReferenceSplit(text, delimiter, kQuote);
      ASSERT_EQ(Split(text, delimiter), expected) << "delimiter " << delimiter << " text " << text;
      ASSERT_EQ(PreparedRun({delimiter, {}, {}, {}, {}}).Count(text).files, static_cast<std::int64_t>(expected.size()));
    }
  }
}

// Without quote bytes nothing but the delimiters is consumed: joining gives back the text.
TEST(SplitDelimitedText, JoiningPlainPiecesGivesBackTheText) {
  std::mt19937 random(7);
  for (const std::string delimiter : {".", "\xc3\xa4"}) {
    for (int round = 0; round < 5000; ++round) {
      const std::string text = RandomText(random, "ab.\n\xc3\xa4\xc3", 40);
      const Pieces pieces = Split(text, delimiter);
      std::string joined;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) joined += delimiter;
        joined += pieces[i];
      }
      ASSERT_EQ(joined, text);
    }
  }
}

// Any list of pieces survives being quoted (quotes doubled), joined and split again.
TEST(SplitDelimitedText, QuotedPiecesRoundTrip) {
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    Pieces pieces(1 + random() % 5);
    for (std::string& piece : pieces) piece = RandomText(random, "a.\"\n", 8);
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) text += '.';
      text += '"';
      for (char byte : pieces[i]) text += byte == '"' ? std::string("\"\"") : std::string(1, byte);
      text += '"';
    }
    ASSERT_EQ(Split(text, "."), pieces) << text;
  }
}

}  // namespace
}  // namespace varkello
