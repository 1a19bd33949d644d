// Which bytes of the delimiter field become the delimiter.
#include "core/cut/delimiter.h"

#include <gtest/gtest.h>

#include "core/base/failure.h"
#include "tests/support/printable.h"

namespace varkello {
namespace {

struct DelimiterCase {
  std::string text;
  std::string delimiter;
};

void PrintTo(const DelimiterCase& c, std::ostream* out) { *out << testing::Printable(c.text); }

class DelimiterTable : public ::testing::TestWithParam<DelimiterCase> {};

TEST_P(DelimiterTable, TakesTheFirstCharacter) {
  EXPECT_EQ(FirstCharacter(GetParam().text), GetParam().delimiter);
}

INSTANTIATE_TEST_SUITE_P(Characters, DelimiterTable,
                         ::testing::Values(DelimiterCase{".", "."}, DelimiterCase{"abc", "a"},
                                           DelimiterCase{"\"", "\""},
                                           DelimiterCase{"\xc2\xa7x", "\xc2\xa7"},
                                           DelimiterCase{"\xc3\xa4", "\xc3\xa4"},
                                           DelimiterCase{"\xc3\x9f", "\xc3\x9f"},
                                           DelimiterCase{"\xe2\x80\x9e", "\xe2\x80\x9e"},
                                           DelimiterCase{"\xe2\x82\xac"
                                                         "abc",
                                                         "\xe2\x82\xac"},
                                           DelimiterCase{"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"}));

// Bytes that do not start a valid sequence fall back to the single first byte.
INSTANTIATE_TEST_SUITE_P(
    InvalidSequences, DelimiterTable,
    ::testing::Values(DelimiterCase{"\xc3", "\xc3"}, DelimiterCase{"\xc3x", "\xc3"},
                      DelimiterCase{"\xe2\x82", "\xe2"}, DelimiterCase{"\x80\x80", "\x80"},
                      DelimiterCase{"\xc0\xae", "\xc0"}, DelimiterCase{"\xe0\x80\xae", "\xe0"},
                      DelimiterCase{"\xed\xa0\x80", "\xed"},
                      DelimiterCase{"\xf4\x90\x80\x80", "\xf4"},
                      DelimiterCase{"\xf5\x80\x80\x80", "\xf5"}, DelimiterCase{"\xff", "\xff"}));

TEST(FirstCharacter, RefusesAnEmptyDelimiterText) {
  try {
    FirstCharacter("");
    FAIL() << "an empty delimiter text was accepted";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "No delimiter given");
  }
}

}  // namespace
}  // namespace varkello
