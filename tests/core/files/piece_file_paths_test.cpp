// Names of the piece files.
#include "core/files/piece_file_paths.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/printable.h"

namespace varkello {
namespace {

struct PathCase {
  std::string directory, nameStart, nameEnd;
  std::int64_t k;
  std::string path, nameInDirectory;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << testing::Printable(c.path); }

class PathTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathTable, JoinsDirectoryNameAndNumber) {
  const PathCase& c = GetParam();
  PieceFilePaths paths(c.directory, c.nameStart, c.nameEnd);
  EXPECT_EQ(paths.PathOf(c.k), c.path);
  EXPECT_STREQ(paths.NameInDirectory(), c.nameInDirectory.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Names, PathTable,
    ::testing::Values(PathCase{"./ausgabe", "datei", "", 1, "./ausgabe/datei1", "datei1"},
                      PathCase{"./ausgabe", "datei", "", 10, "./ausgabe/datei10", "datei10"},
                      PathCase{"d", "", "", 2, "d/2", "2"},
                      PathCase{"d", "datei", ".txt", 3, "d/datei3.txt", "datei3.txt"},
                      PathCase{"out/", "datei", "", 1, "out/datei1", "datei1"},
                      PathCase{"/", "x", "", 7, "/x7", "x7"},
                      PathCase{"d", "/abs", "", 1, "d//abs1", "abs1"},
                      PathCase{"a\\b", "c\\", "", 1, "a\\b/c\\1", "c\\1"},
                      PathCase{"d", "p", "", 9223372036854775807LL, "d/p9223372036854775807",
                               "p9223372036854775807"}));

// The k-th file's number counts from the first number and is padded to the width, never cut.
TEST(PieceFilePaths, NumbersFromTheFirstNumberPaddedToTheWidth) {
  const struct {
    std::int64_t first;
    int digits;
    std::int64_t k;
    const char* path;
  } cases[] = {{1, 0, 1, "d/f1"},
               {0, 0, 1, "d/f0"},
               {0, 3, 1, "d/f000"},
               {1, 3, 12, "d/f012"},
               {1, 2, 100, "d/f100"},
               {5, 1, 6, "d/f10"},
               {1, 18, 1, "d/f000000000000000001"}};
  for (const auto& c : cases) {
    PieceFilePaths paths("d", "f", "", c.first, c.digits);
    EXPECT_EQ(paths.PathOf(c.k), c.path);
  }
}

// A name's digits are a number in whatever width they are written.
TEST(PieceFilePaths, ReadsBackNumbersOfAnyWidth) {
  const struct {
    const char* digits;
    std::optional<std::int64_t> number;
  } cases[] = {{"7", 7},   {"07", 7},   {"123", 123},   {"0", 0},
               {"00", 0},  {"", {}},    {"1a", {}},     {"-1", {}},
               {"123456789012345678", 123456789012345678},  {"1234567890123456789", {}}};
  for (const auto& c : cases) EXPECT_EQ(NumberOfAnyWidth(c.digits), c.number) << c.digits;
}

TEST(PieceFilePaths, ReusesItsBufferFromPieceToPiece) {
  PieceFilePaths paths("d", "datei", ".txt");
  EXPECT_EQ(paths.PathOf(100), "d/datei100.txt");
  EXPECT_EQ(paths.PathOf(9), "d/datei9.txt");
  EXPECT_STREQ(paths.NameInDirectory(), "datei9.txt");
}

}  // namespace
}  // namespace varkello
