// Names in messages: quoted, their control characters escaped, everything else as it is.
#include "core/base/quoted_name.h"

#include <gtest/gtest.h>

#include <string>

#include "core/run/split_and_save.h"
#include "tests/support/failure_message.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

TEST(QuotedName, EscapesControlCharactersOnly) {
  const struct {
    std::string name;
    const char* quoted;
  } cases[] = {
      {"ausgabe/datei1", "\"ausgabe/datei1\""},
      {"", "\"\""},
      {"Gr\xc3\xb6\xc3\x9f" "e \"x\" \\", "\"Gr\xc3\xb6\xc3\x9f" "e \"x\" \\\""},
      {"a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
      {"\x1b[31mrot", "\"\\x1B[31mrot\""},
      {std::string("nul\0del\x7f", 8), "\"nul\\x00del\\x7F\""},
      {"\xff\xfe", "\"\xff\xfe\""},  // not UTF-8, but no control character either
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedName(c.name), c.quoted) << c.quoted;
}

// A failure names the file as quoted: an escape sequence in a name reaches no terminal.
TEST(QuotedName, FailuresNameFilesSo) {
  testing::TempDirectory root;
  const std::string below = root / "\x1b[2J";
  testing::WriteFileBytes(below, "a file where a folder would be");
  EXPECT_EQ(testing::FailureMessageOf([&] { SplitAndSave(".", "a", below + "/o", "f", ""); }),
            "Unable to create file \"" + root.Path().string() + "/\\x1B[2J/o/f1\": Not a directory");
}

}  // namespace
}  // namespace varkello
