// The compressors against the libraries' own decompression: any length, fed in parts of any size,
// comes back byte for byte, also where the blocks compressed apart meet.
#include "core/files/compress/file_compressor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/files/compress/gzip_blocks.h"
#include "tests/support/decompressed_bytes.h"

namespace varkello {
namespace {

// Text that compresses as text does, with stretches that repeat across block borders.
std::string Texty(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  const std::string words[] = {"Berlin", "Hamburg", ";", "\n", "\"", "42", " ", "München"};
  std::string text;
  while (text.size() < size) text += words[random() % 8];
  text.resize(size);
  return text;
}

TEST(FileCompressor, GivesBackEveryByteInEachFormat) {
  constexpr std::size_t kBlock = GzipBlocks::kBlock;
  const std::size_t sizes[] = {
      0, 1, 1000, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 17, (std::size_t{5} << 20) + 3};
  std::mt19937 random(42);
  for (const Compression::Format format : {Compression::Format::gzip, Compression::Format::zstd}) {
    for (const int level : {0, 1, 9}) {
      for (const std::size_t size : sizes) {
        const std::string text = Texty(size, static_cast<unsigned>(size));
        const auto compressor = MakeFileCompressor({format, level});
        std::string file;
        const CompressedOut out = [&file](std::string_view bytes) { file.append(bytes); };
        for (std::size_t at = 0; at < text.size();) {
          const std::size_t take = std::min<std::size_t>(text.size() - at, 1 + random() % 300000);
          compressor->Add(std::string_view(text).substr(at, take), out);
          at += take;
        }
        compressor->Finish(out);
        const std::optional<std::string> back = testing::DecompressedAs(format, file);
        ASSERT_TRUE(back) << CompressedEnding(format) << " level " << level << " size " << size;
        ASSERT_EQ(back->size(), text.size()) << CompressedEnding(format) << " size " << size;
        ASSERT_TRUE(*back == text) << CompressedEnding(format) << " size " << size;
        if (size > 1000) {
          EXPECT_LT(file.size(), text.size() / 2) << "it compresses";
        }
      }
    }
  }
}

// Parts compressed as whole streams join into a file that reads as the parts joined, and the
// file cut back to the end of any part reads as the parts before.
TEST(WholeStreamCompressor, PartsJoinAndCutBackAtAnyPart) {
  for (const Compression::Format format : {Compression::Format::gzip, Compression::Format::zstd}) {
    WholeStreamCompressor compressor({format, 0});
    std::string file, joined;
    std::vector<std::pair<std::size_t, std::size_t>> ends;  // in the file, in the bytes
    for (const std::size_t size : {std::size_t{10}, std::size_t{0}, std::size_t{70000},
                                   std::size_t{1}, std::size_t{300000}}) {
      const std::string part = Texty(size, static_cast<unsigned>(size) + 7);
      file.append(compressor.Compress(part));
      joined += part;
      ends.emplace_back(file.size(), joined.size());
    }
    for (const auto& [fileEnd, bytesEnd] : ends) {
      const std::optional<std::string> back =
          testing::DecompressedAs(format, file.substr(0, fileEnd));
      ASSERT_TRUE(back) << CompressedEnding(format) << " cut at " << fileEnd;
      EXPECT_TRUE(*back == joined.substr(0, bytesEnd)) << CompressedEnding(format);
    }
  }
}

}  // namespace
}  // namespace varkello
