// Telling UTF-8 from other text as it streams by, wherever the blocks are cut.
#include "core/text/text_check.h"

#include <gtest/gtest.h>

#include <string>

namespace varkello {
namespace {

struct Case {
  const char* name;
  std::string text;
  std::optional<std::uint64_t> notUtf8At;
  unsigned char byte = 0;
  bool readsAsWindows1252 = true;
  std::optional<std::uint64_t> firstNul = std::nullopt;
};

TextFindings CheckInBlocks(const std::string& text, std::size_t blockSize) {
  TextCheck check;
  for (std::size_t at = 0; at < text.size(); at += blockSize) {
    check.Feed(std::string_view(text).substr(at, blockSize));
  }
  check.Finish();
  return check.Findings();
}

TEST(TextCheck, FindsTheFirstBrokenSequenceWhereverTheBlocksAreCut) {
  using namespace std::string_literals;
  const Case cases[] = {
      {"Umlauts", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE2\x82\xAC", {}},
      // 0x8F stands for no character in Windows-1252.
      {"FourBytes", "\xF0\x9F\x98\x80 und U+10FFFF \xF4\x8F\xBF\xBF", {}, 0, false},
      {"Windows1252", "Gr\xFC\xDF" "e", 2, 0xFC},
      {"AfterLongAscii", "0123456789abc\xE4" "def", 13, 0xE4},
      {"CutAtTheEnd", "ab\xE2\x82", 2, 0xE2},
      {"ContinuationMissing", "ab\xC3x", 2, 0xC3},
      {"LoneContinuation", "a\x80", 1, 0x80},
      {"OverlongTwo", "\xC0\xAF", 0, 0xC0},
      {"OverlongThree", "x\xE0\x80\xAF", 1, 0xE0},
      {"OverlongFour", "\xF0\x8F\xBF\xBF", 0, 0xF0, false},
      {"Surrogate", "\xED\xA0\x80", 0, 0xED},
      {"AboveUnicode", "\xF4\x90\x80\x80", 0, 0xF4, false},
      {"NoSuchLead", "\xF5\x80\x80\x80", 0, 0xF5},
      {"UndefinedInWindows1252", "x\x81y", 1, 0x81, false},
      {"UndefinedAfterTheFirstBreak", "\xFC" "0123456789\x9D", 0, 0xFC, false},
      {"Nul", "a\0b"s, {}, 0, true, 1},
      {"Empty", "", {}},
  };
  for (const Case& c : cases) {
    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      const TextFindings found = CheckInBlocks(c.text, blockSize);
      SCOPED_TRACE(std::string(c.name) + " in blocks of " + std::to_string(blockSize));
      ASSERT_EQ(found.notUtf8.has_value(), c.notUtf8At.has_value());
      if (c.notUtf8At) {
        EXPECT_EQ(found.notUtf8->offset, *c.notUtf8At);
        EXPECT_EQ(found.notUtf8->byte, c.byte);
      }
      EXPECT_EQ(found.readsAsWindows1252, c.readsAsWindows1252);
      EXPECT_EQ(found.firstNul, c.firstNul);
    }
  }
}

// Read again, the check starts anew instead of counting on from the first reading's end.
TEST(CheckedText, RewindStartsTheCheckAnew) {
  TextInMemory raw("ab\xFC");
  CheckedText checked(raw);
  while (!checked.Next().end) {
  }
  ASSERT_TRUE(checked.Findings().notUtf8);
  ASSERT_TRUE(checked.Rewind());
  while (!checked.Next().end) {
  }
  EXPECT_EQ(checked.Findings().notUtf8->offset, 2U);
}

}  // namespace
}  // namespace varkello
