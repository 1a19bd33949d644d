// Line breaking and the bytes of a piece file.
#include "core/files/line_breaks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/file_bytes_of.h"
#include "tests/support/printable.h"

namespace varkello {
namespace {

using testing::FileBytesOf;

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
  EXPECT_EQ(FileBytesOf(c.piece), c.fileBytes);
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

// The converter may not differ from joining the lines, however the piece is cut into parts; parts
// of one byte put a boundary at every place, between CR and LF included.
TEST(FileBytesConverter, EqualsTheLinesEachFollowedByLineFeedInPartsOfAnySize) {
  std::mt19937 random(3);
  const std::string alphabet = "ab\r\n";
  for (int round = 0; round < 20000; ++round) {
    std::string piece(random() % 12, ' ');
    for (char& byte : piece) byte = alphabet[random() % alphabet.size()];
    std::string expected;
    for (std::string_view line : BreakLines(piece)) expected.append(line).append("\n");
    for (std::size_t part : {std::size_t{1}, std::size_t{2}, std::size_t{3}, piece.size() + 1}) {
      ASSERT_EQ(FileBytesOf(piece, part), expected) << piece << " part " << part;
    }
  }
}

// AddInto, which converts many bytes at a time, gives what the lines give, also when its parts
// alternate with Add's and a CR ends one part and its LF starts the next.
TEST(FileBytesConverter, AddIntoEqualsTheLinesForPartsOfAnySize) {
  std::mt19937 random(5);
  const std::string alphabet = "ab\r\n\r\n";
  for (int round = 0; round < 20000; ++round) {
    std::string piece(random() % 100, ' ');
    for (char& byte : piece) byte = alphabet[random() % alphabet.size()];
    std::string expected;
    for (std::string_view line : BreakLines(piece)) expected.append(line).append("\n");
    FileBytesConverter converter;
    std::string made;
    const auto collect = [&made](std::string_view bytes) { made.append(bytes); };
    for (std::size_t at = 0; at < piece.size();) {
      const std::size_t part = std::min<std::size_t>(1 + random() % 40, piece.size() - at);
      if (random() % 3 == 0) {
        converter.Add(std::string_view(piece).substr(at, part), collect);
      } else {
        std::string room(part + 16, '?');
        room.resize(converter.AddInto(std::string_view(piece).substr(at, part), room.data()));
        made += room;
      }
      at += part;
    }
    converter.Finish(collect);
    ASSERT_EQ(made, expected) << testing::Printable(piece);
  }
}

// Bytes without CR go on as views of the parts, not copies: a large piece costs no copy.
TEST(FileBytesConverter, PartsWithoutCarriageReturnPassThroughUncopied) {
  const std::string part(1000, 'x');
  FileBytesConverter converter;
  std::vector<std::string_view> given;
  const auto collect = [&given](std::string_view bytes) { given.push_back(bytes); };
  converter.Add(part, collect);
  converter.Finish(collect);
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(given[0].data(), part.data());
  EXPECT_EQ(given[0].size(), part.size());
  EXPECT_EQ(given[1], "\n");
}

}  // namespace
}  // namespace varkello
