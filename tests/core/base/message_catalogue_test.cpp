// Filling the values into a text in the user's language.
#include "core/base/message_catalogue.h"

#include <gtest/gtest.h>

namespace varkello {
namespace {

TEST(GroupedNumber, GroupsThousandsWithFullStopsInGerman) {
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(999), "999");
  EXPECT_EQ(GroupedNumber(1000), "1.000");
  EXPECT_EQ(GroupedNumber(1234567), "1.234.567");
  EXPECT_EQ(GroupedNumber(-12345), "-12.345");
}

TEST(Fill, PutsEachValueInOnceAndLooksIntoNone) {
  const struct {
    const char* text;
    std::initializer_list<std::string_view> values;
    const char* filled;
  } cases[] = {
      {"Lese „%1“", {"a.txt"}, "Lese „a.txt“"},
      {"%2 vor %1", {"eins", "zwei"}, "zwei vor eins"},
      {"%1 % von %2", {"50", "2 MiB"}, "50 % von 2 MiB"},
      {"„%1“", {"%2 und %%"}, "„%2 und %%“"},  // a file name is no text to fill
      {"100%%", {}, "100%"},
      {"%3 fehlt", {"a"}, "%3 fehlt"},
      {"am Ende %", {}, "am Ende %"},
      {"%1%1", {"x"}, "xx"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fill(c.text, c.values), c.filled) << c.text;
}

}  // namespace
}  // namespace varkello
