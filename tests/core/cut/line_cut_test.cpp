// The cut at lines that match: a table of texts and patterns through the whole pipeline in blocks
// of every small size, a model over random texts, lines too long to hold, and titles made safe
// for names.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core/base/failure.h"
#include "core/cut/line_pattern.h"
#include "core/cut/line_splitter.h"
#include "core/files/piece_file_paths.h"
#include "core/shape/piece_cutter.h"
#include "tests/models/line_model.h"

namespace varkello {
namespace {

using Piece = testing::TitledPiece;

// Records the pieces with their titles, and when each title came.
class TitledPieces final : public PieceSink {
 public:
  bool BeginPiece() override {
    pieces.push_back({{}, title_.value_or("")});
    begun_ = true;
    titledAtBegin.push_back(title_.has_value());
    title_.reset();
    return true;
  }
  void PieceBytes(std::string_view bytes) override { pieces.back().bytes += bytes; }
  void Title(std::string_view title) override {
    EXPECT_FALSE(title_.has_value()) << "a second title for one piece";
    if (begun_) {
      pieces.back().title = std::string(title);
    } else {
      title_ = std::string(title);
    }
  }
  void EndPiece() override {
    begun_ = false;
    title_.reset();
  }
  bool WantsTitles() const override { return true; }

  std::vector<Piece> pieces;
  std::vector<bool> titledAtBegin;

 private:
  std::optional<std::string> title_;
  bool begun_ = false;
};

std::vector<Piece> CutInBlocks(const std::string& text, const SplitRules& rules,
                               std::size_t blockSize) {
  TitledPieces sink;
  PieceCutter cutter(PrepareCut("", rules), rules, sink);
  for (std::size_t at = 0; at < text.size(); at += blockSize) {
    cutter.Feed(std::string_view(text).substr(at, blockSize));
  }
  cutter.Finish();
  return sink.pieces;
}

SplitRules LinesAt(const std::string& pattern, bool after = false, bool csv = false) {
  SplitRules rules;
  rules.lines = LineRule{pattern, after ? LineRule::Where::after : LineRule::Where::before};
  rules.quotes = csv ? QuoteRule::Csv : QuoteRule::Start;
  return rules;
}

struct LineCase {
  const char* name;
  std::string pattern;
  bool after;
  std::string text;
  std::vector<Piece> expected;
  bool csv = false;
};

// clang-format off
const LineCase kLineCases[] = {
  {"aMatchAtTheFirstLineHasNoPieceBeforeIt", "^#", false, "# a\nx\n# b\n",
   {{"# a\nx\n", "# a"}, {"# b\n", "# b"}}},
  {"noLineMatches", "^#", false, "x\n y \n", {{"x\n y \n", "x"}}},
  {"everyLineBefore", "^#", false, "#1\n#2\n", {{"#1\n", "#1"}, {"#2\n", "#2"}}},
  {"aMatchAtTheLastLineAfterHasNoPieceAfterIt", "^#", true, "#1\n#2\n",
   {{"#1\n", "#1"}, {"#2\n", "#2"}}},
  {"theLastLineAfterWithoutItsBreak", "^#", true, "a\n#2", {{"a\n#2", "a"}}},
  {"theLastLineAfterEndingInALoneCr", "^#", true, "a\r#2\r", {{"a\r#2\r", "a"}}},
  {"afterWithTextAfterTheLastMatch", "^END$", true, "a\nEND\nb", {{"a\nEND\n", "a"}, {"b", "b"}}},
  {"crLfBreaks", "^#", false, "a\r\n# b\r\nc", {{"a\r\n", "a"}, {"# b\r\nc", "# b"}}},
  {"loneCrBreaks", "^#", false, "a\r# b\rc\r", {{"a\r", "a"}, {"# b\rc\r", "# b"}}},
  {"afterAtALoneCrKeepsTheBreakWhole", "^#", true, "a\r# b\r\nc",
   {{"a\r# b\r\n", "a"}, {"c", "c"}}},
  {"dollarAnchorsBeforeTheBreak", "b$", false, "ab\r\nc\n", {{"ab\r\nc\n", "ab"}}},
  {"aGroupNamesThePieceItBegins", "^## (.*)", false, "x\n## One\ny\n",
   {{"x\n", "x"}, {"## One\ny\n", "One"}}},
  {"aGroupNamesThePieceItEnds", "^-- end of (\\w+)", true, "a\n-- end of users\nb\n",
   {{"a\n-- end of users\n", "users"}, {"b\n", "b"}}},
  {"aGroupThatTookNoPartLeavesTheFirstLine", "^#(?:(x)|y)", false, "#y z\n",
   {{"#y z\n", "#y z"}}},
  {"blankFirstLinesNameNothing", "^#", false, "\n \t\n  hi  \n", {{"\n \t\n  hi  \n", "hi"}}},
  {"unanchoredPattern", "b.d", false, "abcd\nx\nbad\n", {{"abcd\nx\n", "abcd"},
                                                        {"bad\n", "bad"}}},
  {"caselessFirstByte", "(?i)^from ", false, "x\nFROM a\nfrom b\n",
   {{"x\n", "x"}, {"FROM a\n", "FROM a"}, {"from b\n", "from b"}}},
  {"lettersBeyondAscii", "^\\w+:$", false, "x\n\xc3\xa9t\xc3\xa9:\ny",
   {{"x\n", "x"}, {"\xc3\xa9t\xc3\xa9:\ny", "\xc3\xa9t\xc3\xa9:"}}},
  {"invalidUtf8MatchesAroundIt", "^#", false, "\xff\n#\xfe\n",
   {{"\xff\n", "\xff"}, {"#\xfe\n", "#\xfe"}}},
  {"quotesAreOrdinary", "^#", false, "\"a\n# b\"\n", {{"\"a\n", "\"a"}, {"# b\"\n", "# b\""}}},
  {"csvQuotesKeepALineInsideThemWhole", "^#", false, "\"a\n# b\"\n# c\n",
   {{"\"a\n# b\"\n", "\"a\n# b\""}, {"# c\n", "# c"}}, true},
  {"anEmptyText", "^#", false, "", {}},
};
// clang-format on

class LineCuts : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineCuts, CutAndTitleAsTheRulesSayInBlocksOfAnySize) {
  const LineCase& c = GetParam();
  for (const std::size_t blockSize : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                      std::size_t{5}, c.text.size() + 1}) {
    SCOPED_TRACE("blocks of " + std::to_string(blockSize));
    EXPECT_EQ(CutInBlocks(c.text, LinesAt(c.pattern, c.after, c.csv), blockSize), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LineCuts, ::testing::ValuesIn(kLineCases),
                         [](const auto& param) { return param.param.name; });

// Where the title is known when the piece begins, the writer names its file at once; only a title
// from the match that ends a piece, or from a line after blank ones, comes later.
TEST(LineCut, TellsTitlesAtTheBeginWhereTheyAreKnownThen) {
  struct Case {
    std::string pattern;
    bool after;
    std::string text;
    std::vector<bool> atBegin;
  };
  const Case cases[] = {
      {"^#", false, "a\n# b\n# c\n", {true, true, true}},
      {"^# (b)", false, "\na\n# b\n", {false, true}},
      {"^# (\\w)", true, "a\n# b\nc\n", {false, false}},
      {"^#", true, "a\n# b\nc\n", {true, true}},
  };
  for (const Case& c : cases) {
    TitledPieces sink;
    const SplitRules rules = LinesAt(c.pattern, c.after);
    PieceCutter cutter(PrepareCut("", rules), rules, sink);
    cutter.Feed(c.text);
    cutter.Finish();
    EXPECT_EQ(sink.titledAtBegin, c.atBegin) << c.pattern << " on " << c.text;
  }
}

TEST(LineCut, EmptyPiecesGoWithTheirTitlesWhenSkipped) {
  SplitRules rules = LinesAt("^# (\\w+)");
  rules.skipEmpty = true;
  EXPECT_EQ(CutInBlocks("# a\n# b\nx\n", rules, 2),
            (std::vector<Piece>{{"# a\n", "a"}, {"# b\nx\n", "b"}}));
}

TEST(LineCut, FollowsAPlainModelOverRandomTexts) {
  const char* patterns[] = {"^#", "^# (a*)", "a$", "#a", "(?i)^A", "^$", "^\"#"};
  const char alphabet[] = {'a', 'A', '#', '\n', '\r', ' ', '"', 'b'};
  std::mt19937 random(33);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % (round % 10 == 0 ? 400 : 40), ' ');
    for (char& byte : text) byte = alphabet[random() % sizeof alphabet];
    const std::string pattern = patterns[random() % std::size(patterns)];
    const bool after = random() % 2 == 0;
    const bool csv = random() % 3 == 0;
    const std::size_t blockSize = 1 + random() % 9;
    ASSERT_EQ(CutInBlocks(text, LinesAt(pattern, after, csv), blockSize),
              testing::ModelLineCut(text, pattern, after, csv))
        << "pattern " << pattern << (after ? " after" : " before") << (csv ? ", csv" : "")
        << ", blocks of " << blockSize << ", text \"" << text << "\"";
  }
}

TEST(LineCut, ALineTooLongToHoldFailsOnlyWhereItMayMatch) {
  const std::string longLine(LineSplitter::kLongestLine + 10, 'x');
  const std::string text = "# a\n" + longLine + "\n# b\n";
  // Lines that cannot start with "#" stream by, however long.
  const std::vector<Piece> pieces = CutInBlocks(text, LinesAt("^#"), 1 << 16);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].bytes, "# a\n" + longLine + "\n");
  // One that may match cannot be matched whole.
  try {
    CutInBlocks(text, LinesAt("b$"), 1 << 16);
    FAIL() << "a line beyond the bound was matched";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(),
                 "A line longer than 16 MiB may match the pattern: lines are matched whole, and "
                 "one this long cannot be");
  }
  // One held only for its title names its piece by its start.
  const std::vector<Piece> titled = CutInBlocks(longLine + "\n# b\n", LinesAt("^# (b)"), 1 << 16);
  ASSERT_EQ(titled.size(), 2u);
  EXPECT_EQ(titled[0].title, std::string(LineSplitter::kLongestTitle, 'x'));
  EXPECT_EQ(titled[0].bytes, longLine + "\n");
}

TEST(LinePattern, ABadPatternNamesWhereItFails) {
  EXPECT_EQ(PatternError("^(ab"), "Bad pattern at character 5: missing closing parenthesis");
  EXPECT_EQ(PatternError("\xc3\xa9[z-a]"),
            "Bad pattern at character 5: range out of order in character class");
  EXPECT_EQ(PatternError("^# (.*)"), std::nullopt);
}

// Every match ends within its bound: patterns that backtrack without end on a line fail with one
// message naming the line, whichever way the library runs out (its count, its stack, or a required
// byte sought again from every start); a pattern that only needs many steps of little cost on a
// long line still matches, and so does one that opts out of compiling.
TEST(LinePattern, EveryMatchEndsWithinItsBound) {
  const std::string longLine(600'000, 'a');
  struct Case {
    const char* pattern;
    std::string line;
    enum { matches, fails, tooCostly } expected;
  } const cases[] = {
      {".*.*=.*;", longLine + ";", Case::tooCostly},
      {".*.*=.*;", longLine, Case::fails},
      {"^(\\w+\\s?)*$", std::string(30, 'a') + "!", Case::tooCostly},
      {"(*NO_JIT)^(\\w+\\s?)*$", std::string(30, 'a') + "!", Case::tooCostly},
      {"^(a|b)*$", std::string(300'000, 'b'), Case::matches},
      {"^(\\w+,)*\\w+$", [] {
         std::string fields;
         for (int i = 0; i < 60'000; ++i) fields += "field,";
         return fields + "last";
       }(), Case::matches},
      {"(*NO_JIT)^From (\\S+)", "From a@b.c Mon", Case::matches},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    LinePattern pattern(c.pattern);
    switch (c.expected) {
      case Case::matches:
        EXPECT_TRUE(pattern.MatchLine(c.line).has_value());
        break;
      case Case::fails:
        EXPECT_FALSE(pattern.MatchLine(c.line).has_value());
        break;
      case Case::tooCostly:
        try {
          pattern.MatchLine(c.line);
          ADD_FAILURE() << "matched within the bound";
        } catch (const MatchTooCostly& failure) {
          const std::string start = "\"" + c.line.substr(0, 20);
          EXPECT_NE(std::string(failure.what()).find("too costly for the line that begins " + start),
                    std::string::npos)
              << failure.what();
        }
        break;
    }
  }
}

TEST(NameTemplate, RefusesWhatCannotName) {
  const char* refused[] = {"datei", "{title}/x", "a{b}{n}", "{n}}", "{", "{N}"};
  for (const char* text : refused) {
    EXPECT_THROW(ParseNameTemplate(text), Failure) << text;
  }
  EXPECT_TRUE(ParseNameTemplate("{{{n}}}-{title}.md").Titled());
  PieceFilePaths paths("d", ParseNameTemplate("{{{n}}}.md"), 7);
  EXPECT_EQ(paths.PathOf(1), "d/{7}.md");
}

TEST(SafeTitle, MakesAnyTitleAName) {
  struct Case {
    std::string title;
    std::size_t room;
    std::string expected;
  };
  const std::string euro = "\xe2\x82\xac";
  std::string utf8;
  for (int i = 0; i < 100; ++i) utf8 += euro;  // 300 bytes
  const Case cases[] = {
      {"a/b", 255, "a_b"},
      {std::string("a\0b\tc\x1b\x7f", 7), 255, "a_b_c__"},
      {"x\xc2\x85y", 255, "x_y"},  // a C1 control: NEXT LINE
      {"..hidden ", 255, "hidden"},
      {" . x .", 255, "x ."},
      {"   ", 255, "_"},
      {"", 255, "_"},
      {utf8, 255, utf8.substr(0, 255)},
      {utf8, 254, utf8.substr(0, 252)},
      {"ab   cd", 4, "ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeTitle(c.title, c.room), c.expected) << c.title;
  }
}

TEST(PieceFilePaths, TitledNamesCollideIntoMarksAndFitTheLimit) {
  PieceFilePaths paths("d", ParseNameTemplate("{title}.md"));
  std::vector<std::string> names;
  for (const char* title : {"Intro", "Intro", "Intro-2", "Intro", "", "/"}) {
    names.push_back(paths.NameTitled(static_cast<std::int64_t>(names.size()) + 1, title));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"d/Intro.md", "d/Intro-2.md", "d/Intro-2-2.md",
                                             "d/Intro-3.md", "d/_.md", "d/_-2.md"}));
  // A number right before a title does not keep names apart: 1 and "1x" is 11 and "x".
  PieceFilePaths glued("d", ParseNameTemplate("{n}{title}"));
  EXPECT_EQ(glued.NameTitled(1, "1x"), "d/11x");
  for (std::int64_t k = 2; k < 11; ++k) glued.NameTitled(k, "y");
  EXPECT_EQ(glued.NameTitled(11, "x"), "d/11x-2");
  PieceFilePaths numbered("d", ParseNameTemplate("{n}-{title}.txt"), 9);
  const std::string& longName = numbered.NameTitled(2, std::string(400, 'y'));
  EXPECT_EQ(longName, "d/10-" + std::string(NAME_MAX - 7, 'y') + ".txt");
  EXPECT_EQ(numbered.PathOf(2), longName);  // the same name asked again
}

}  // namespace
}  // namespace varkello
