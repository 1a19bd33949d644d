// Compressed texts read as they are: every format round trip, in blocks of any size, members one
// after another, and damaged or cut-short data failing clearly.
#include "core/text/decompressed_text.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <functional>
#include <random>
#include <string>

#include "core/run/prepared_run.h"
#include "tests/support/failure_message.h"
#include "tests/support/gzip_bytes.h"
#include "tests/support/ragged_text.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

std::string Gzip(const std::string& text) { return testing::GzipBytes(text); }

std::string Zstd(const std::string& text) {
  std::string out(ZSTD_compressBound(text.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
  return out;
}

std::string Xz(const std::string& text) {
  std::string out(lzma_stream_buffer_bound(text.size()), '\0');
  std::size_t size = 0;
  EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                                    reinterpret_cast<const std::uint8_t*>(text.data()),
                                    text.size(), reinterpret_cast<std::uint8_t*>(out.data()),
                                    &size, out.size()),
            LZMA_OK);
  out.resize(size);
  return out;
}

std::string Bzip2(const std::string& text) {
  std::string out(text.size() + text.size() / 100 + 600, '\0');
  auto size = static_cast<unsigned>(out.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(text.data()),
                                     static_cast<unsigned>(text.size()), 9, 0, 0),
            BZ_OK);
  out.resize(size);
  return out;
}

struct Format {
  const char* name;
  std::function<std::string(const std::string&)> compress;
};
const Format kFormats[] = {{"gzip", Gzip}, {"zstd", Zstd}, {"xz", Xz}, {"bzip2", Bzip2}};

std::string ReadAll(TextSource& text) {
  std::string whole;
  for (TextSource::Block block = text.Next();; block = text.Next()) {
    whole.append(block.bytes);
    if (block.end) return whole;
  }
}

std::string SomeText(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) text += "Zeile " + std::to_string(random() % 1000) + ".\n";
  return text;
}

// Each format, two members one after the other (as `cat a.gz b.gz` makes), through blocks of one
// byte to a few KiB: the text comes back byte for byte, and rewinding reads it again.
TEST(DecompressedText, GivesBackTheTextOfEveryFormat) {
  const std::string first = SomeText(300000, 1), second = SomeText(1000, 2);
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::string compressed = format.compress(first) + format.compress(second);
    EXPECT_EQ(CompressionOf(compressed), format.name);
    for (const std::size_t most : {std::size_t{1}, std::size_t{7}, std::size_t{5000}}) {
      testing::RaggedText blocks(compressed, static_cast<unsigned>(most), most);
      DecompressedText text(blocks, "t");
      ASSERT_EQ(ReadAll(text), first + second) << "blocks of at most " << most;
    }
    TextInMemory whole(compressed);
    DecompressedText text(whole, "t");
    EXPECT_EQ(ReadAll(text), first + second);
    ASSERT_TRUE(text.Rewind());
    EXPECT_EQ(ReadAll(text), first + second);
  }
}

// A text that is not compressed passes as it is, also one shorter than any format's mark.
TEST(DecompressedText, PlainTextPassesAsItIs) {
  for (const std::string plain : {"", "a", "a.b.c", "BZh is no bzip2", "\x1f"}) {
    TextInMemory whole(plain);
    DecompressedText text(whole, "t");
    EXPECT_EQ(ReadAll(text), plain);
  }
}

TEST(DecompressedText, DamagedOrCutShortDataFailsNamingTheFile) {
  const std::string original = SomeText(200000, 3);
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::string compressed = format.compress(original);
    std::string damaged = compressed;
    for (std::size_t at = damaged.size() / 3; at < damaged.size() / 3 + 64; ++at) damaged[at] ^= 0x5a;
    TextInMemory broken(damaged);
    DecompressedText text(broken, "export.csv." + std::string(format.name));
    const std::string message = testing::FailureMessageOf([&] { ReadAll(text); });
    EXPECT_EQ(message.substr(0, message.find('(')),
              "cannot read \"export.csv." + std::string(format.name) + "\": damaged " +
                  format.name + " data ")
        << message;
    TextInMemory cut(std::string_view(compressed).substr(0, compressed.size() / 2));
    DecompressedText shortened(cut, "export");
    EXPECT_EQ(testing::FailureMessageOf([&] { ReadAll(shortened); }),
              "cannot read \"export\": the " + std::string(format.name) + " data ends early");
  }
}

// A run over a compressed file whose data breaks in the middle of a piece fails with the reason
// and removes the piece it had begun; the pieces before it are whole.
TEST(DecompressedText, ARunOverDamagedDataRemovesTheUnfinishedPiece) {
  testing::TempDirectory root;
  const std::string pieces = "eins." + std::string(400000, 'x') + ".drei";
  std::string compressed = Gzip(pieces);
  compressed.resize(compressed.size() - 20);  // cut inside the long second piece
  const std::string path = root / "text.gz";
  testing::WriteFileBytes(path, compressed);
  const PreparedRun run({".", root / "o", "f", "", {}});
  const auto text = run.OpenText({path});
  const std::string message = testing::FailureMessageOf([&] { run.Save(*text); });
  EXPECT_EQ(message, "cannot read \"" + path + "\": the gzip data ends early; removed the "
                     "unfinished \"" + (root / "o/f2") + "\"");
  EXPECT_EQ(testing::FilesBelow(root / "o"),
            (std::map<std::string, std::string>{{"f1", "eins\n"}}));
}

}  // namespace
}  // namespace varkello
