// Files written in the text's own encoding, or another: each holds what iconv makes of the file
// the run writes in UTF-8, the byte-order mark first where the text had one, under every way of
// making files and through compression.
#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <string>

#include "core/files/file_encoding.h"
#include "core/run/prepared_run.h"
#include "tests/support/decompressed_bytes.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

using Files = std::map<std::string, std::string>;

// What iconv makes of utf8 in encoding to.
std::string Iconv(const std::string& utf8, const char* to) {
  const iconv_t handle = ::iconv_open(to, "UTF-8");
  std::string out(utf8.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* made = out.data();
  std::size_t outLeft = out.size();
  EXPECT_NE(::iconv(handle, &in, &inLeft, &made, &outLeft), static_cast<std::size_t>(-1)) << to;
  ::iconv_close(handle);
  out.resize(out.size() - outLeft);
  return out;
}

Files RunOn(const std::string& input, const std::string& encoding, const std::string& delimiter,
            const SplitRules& rules, const std::string& directory) {
  const PreparedRun run({delimiter, directory, "teil", ".csv", rules});
  const auto text = run.OpenText({input, encoding});
  run.Save(*text);
  return testing::FilesBelow(directory);
}

SplitRules WithHeader(Chunking chunks) {
  SplitRules rules;
  rules.quotes = QuoteRule::Csv;
  rules.chunks = chunks;
  rules.chunks->header = true;
  return rules;
}

TEST(OutputEncoding, WritesEveryFileInTheTextsOwnEncoding) {
  testing::TempDirectory root;
  // A spreadsheet's export: a header, quoted fields over two lines, letters beyond ASCII, an
  // empty record, CR LF.
  const std::string utf8 =
      "Name;Ort\r\n\"Müller, Jörg\";Köln\r\n\"zwei\r\nZeilen\";Straße\r\n\r\nÆsir;Ørsted\r\n";
  const struct {
    const char* name;
    std::string bytes;     // the text's file
    std::string encoding;  // --encoding, if any
    const char* iconvName;
    std::string mark;
  } inputs[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, "", "UTF-8", "\xEF\xBB\xBF"},
      {"UTF-16LE with its mark", "\xFF\xFE" + Iconv(utf8, "UTF-16LE"), "", "UTF-16LE", "\xFF\xFE"},
      {"UTF-16BE with its mark", "\xFE\xFF" + Iconv(utf8, "UTF-16BE"), "", "UTF-16BE", "\xFE\xFF"},
      {"windows-1252, named", Iconv(utf8, "WINDOWS-1252"), "windows-1252", "WINDOWS-1252", ""},
  };
  SplitRules pieces;
  SplitRules keyed = WithHeader({});
  keyed.keys = KeyRule{2, "", "", ';'};
  const struct {
    const char* name;
    std::string delimiter;
    SplitRules rules;
  } runs[] = {
      {"one piece a file", "\n", pieces},
      {"two records a file with the header", "\n", WithHeader({2})},
      {"one file per key", "\n", keyed},
      {"in turn", "\n", WithHeader({0, 0, false, 2})},
  };
  int n = 0;
  for (const auto& input : inputs) {
    const std::string path = root / ("input" + std::to_string(n));
    testing::WriteFileBytes(path, input.bytes);
    for (const auto& run : runs) {
      // The same run in UTF-8, without the mark the text may have had, is what is encoded.
      SplitRules plainRules = run.rules;
      const std::string plainText = root / ("plain-text" + std::to_string(n));
      testing::WriteFileBytes(plainText, utf8);
      const Files plain =
          RunOn(plainText, "", run.delimiter, plainRules, root / ("plain" + std::to_string(n)));
      ASSERT_GT(plain.size(), 1u) << run.name;
      for (const bool gzip : {false, true}) {
        SplitRules rules = run.rules;
        rules.outputEncoding = {OutputEncoding::Kind::input, {}};
        if (gzip) rules.compression = {Compression::Format::gzip, 0};
        const Files files =
            RunOn(path, input.encoding, run.delimiter, rules, root / ("out" + std::to_string(n++)));
        ASSERT_EQ(files.size(), plain.size()) << input.name << ", " << run.name;
        for (const auto& [name, bytes] : plain) {
          const std::string written = gzip ? files.at(name + ".gz") : files.at(name);
          const std::optional<std::string> read =
              gzip ? testing::GunzipAll(written) : std::optional<std::string>(written);
          ASSERT_TRUE(read) << name;
          EXPECT_EQ(*read, input.mark + Iconv(bytes, input.iconvName))
              << input.name << ", " << run.name << ", " << name << (gzip ? ", gzip" : "");
        }
      }
    }
  }
}

// Another encoding named: what it lacks fails the run naming the file, which goes.
TEST(OutputEncoding, ACharacterTheEncodingLacksFailsTheRunNamingTheFile) {
  testing::TempDirectory root;
  const std::string path = root / "text";
  testing::WriteFileBytes(path, "Köln.€uro.Bonn");
  SplitRules rules;
  rules.outputEncoding = {OutputEncoding::Kind::named, "ISO-8859-1"};
  const std::string out = root / "o";
  try {
    RunOn(path, "", ".", rules, out);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "cannot write \"" + out +
                  "/teil2.csv\" as ISO-8859-1: "
                  "ISO-8859-1 has no \"€\"; removed the unfinished \"" +
                  out + "/teil2.csv\"");
  }
  EXPECT_EQ(testing::FilesBelow(out), (Files{{"teil1.csv", "K\xF6ln\n"}}));
}

TEST(OutputEncoding, TheFilesEncodingFollowsTheRuleAndTheText) {
  using Kind = OutputEncoding::Kind;
  const struct {
    OutputEncoding rule;
    TextEncoding text;
    FileEncoding files;
  } cases[] = {
      {{Kind::utf8, {}}, {"UTF-16LE", false}, {}},
      {{Kind::input, {}}, {"", false}, {}},
      {{Kind::input, {}}, {"", true}, {"", "\xEF\xBB\xBF"}},
      {{Kind::input, {}}, {"UTF-16BE", false}, {"UTF-16BE", "\xFE\xFF"}},
      {{Kind::input, {}}, {"windows-1252", false}, {"windows-1252", ""}},
      {{Kind::named, "latin1"}, {"UTF-16LE", false}, {"latin1", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileEncodingFor(c.rule, c.text), c.files) << c.text.name << " " << c.rule.name;
  }
}

}  // namespace
}  // namespace varkello
