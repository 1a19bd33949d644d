// Line breaking and the bytes of a piece file.
#include "core/line_breaks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/printable.h"

namespace varkello {
namespace {

struct LineCase {
  std::string piece;
  std::vector<std::string> lines;
  std::string fileBytes;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << testing::Printable(c.piece); }

class LineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTable, BreaksIntoLinesAndJoinsWithLineFeeds) {
  const LineCase& c = GetParam();
  const std::vector<std::string_view> lines = BreakLines(c.piece);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines);
  EXPECT_EQ(PieceFileBytes(c.piece).Joined(), c.fileBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, LineTable,
    ::testing::Values(LineCase{"", {}, ""}, LineCase{"abc", {"abc"}, "abc\n"},
                      LineCase{"abc\n", {"abc"}, "abc\n"}, LineCase{"\n", {""}, "\n"},
                      LineCase{"\r\n", {""}, "\n"}, LineCase{"a\r\nb", {"a", "b"}, "a\nb\n"},
                      LineCase{"a\rb", {"a", "b"}, "a\nb\n"},
                      LineCase{"a\n\rb", {"a", "", "b"}, "a\n\nb\n"},
                      LineCase{"a\r\r\nb", {"a", "", "b"}, "a\n\nb\n"},
                      LineCase{"\nabc", {"", "abc"}, "\nabc\n"},
                      LineCase{"a\n\n", {"a", ""}, "a\n\n"},
                      LineCase{" Satz zwei", {" Satz zwei"}, " Satz zwei\n"},
                      LineCase{"a\r", {"a"}, "a\n"}, LineCase{"\r\r", {"", ""}, "\n\n"},
                      LineCase{"\xc3\xa4\t\x80\r\n", {"\xc3\xa4\t\x80"}, "\xc3\xa4\t\x80\n"}));

// Neither the shortcut for pieces without CR nor the chunked conversion may differ from joining
// the lines; tiny chunks put a chunk boundary at every place, between CR and LF included.
TEST(PieceFileBytes, EqualsTheLinesEachFollowedByLineFeedInChunksOfAnySize) {
  std::mt19937 random(3);
  const std::string alphabet = "ab\r\n";
  for (int round = 0; round < 20000; ++round) {
    std::string piece(random() % 12, ' ');
    for (char& byte : piece) byte = alphabet[random() % alphabet.size()];
    std::string expected;
    for (std::string_view line : BreakLines(piece)) expected.append(line).append("\n");
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, PieceFileBytes::kChunkSize}) {
      ASSERT_EQ(PieceFileBytes(piece, chunk).Joined(), expected) << piece << " chunk " << chunk;
    }
  }
}

TEST(PieceFileBytes, ChunksStayNearTheirSize) {
  const std::string piece(10000, '\r');
  PieceFileBytes bytes(piece, 100);
  std::size_t total = 0;
  for (auto parts = bytes.Next(); !parts.empty(); parts = bytes.Next()) {
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_LE(parts[0].size(), 102u);
    total += parts[0].size();
  }
  EXPECT_EQ(total, 10000u);
}

}  // namespace
}  // namespace varkello
