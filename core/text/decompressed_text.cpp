// Decompressing while streaming, with the libraries made for each format.
#include "core/text/decompressed_text.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"

namespace varkello {
namespace {

constexpr std::size_t kOutBlock = std::size_t{256} << 10;

// A damaged stream: its reason as the library tells it.
struct Damaged {
  std::string reason;
};

class Gzip final : public Decompressor {
 public:
  Gzip() {
    // 32 on top of the window bits: a gzip or a zlib header, told by the library.
    if (inflateInit2(&stream_, 15 + 32) != Z_OK) throw std::bad_alloc();
  }
  ~Gzip() override { inflateEnd(&stream_); }
  std::size_t Step(std::string_view& in, char* out, std::size_t room, bool& ended) override {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream_.avail_in = static_cast<uInt>(in.size());
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = static_cast<uInt>(room);
    const int result = inflate(&stream_, Z_NO_FLUSH);
    in.remove_prefix(in.size() - stream_.avail_in);
    if (result == Z_STREAM_END) ended = true;
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
      throw Damaged{stream_.msg != nullptr ? stream_.msg : "error " + std::to_string(result)};
    }
    return room - stream_.avail_out;
  }
  void NextMember() override { inflateReset(&stream_); }

 private:
  z_stream stream_{};
};

class Zstd final : public Decompressor {
 public:
  Zstd() : stream_(ZSTD_createDStream()) {
    if (stream_ == nullptr) throw std::bad_alloc();
  }
  ~Zstd() override { ZSTD_freeDStream(stream_); }
  std::size_t Step(std::string_view& in, char* out, std::size_t room, bool& ended) override {
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    ZSTD_outBuffer output{out, room, 0};
    const std::size_t result = ZSTD_decompressStream(stream_, &output, &input);
    in.remove_prefix(input.pos);
    if (ZSTD_isError(result)) throw Damaged{ZSTD_getErrorName(result)};
    ended = result == 0;
    return output.pos;
  }
  void NextMember() override {}  // frames follow one another in one stream

 private:
  ZSTD_DStream* stream_;
};

class Xz final : public Decompressor {
 public:
  Xz() {
    if (lzma_stream_decoder(&stream_, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
      throw std::bad_alloc();
    }
  }
  ~Xz() override { lzma_end(&stream_); }
  std::size_t Step(std::string_view& in, char* out, std::size_t room, bool& ended) override {
    stream_.next_in = reinterpret_cast<const std::uint8_t*>(in.data());
    stream_.avail_in = in.size();
    stream_.next_out = reinterpret_cast<std::uint8_t*>(out);
    stream_.avail_out = room;
    // With concatenated streams the decoder is told the input's end, and says the stream ended.
    const lzma_ret result = lzma_code(&stream_, in.empty() ? LZMA_FINISH : LZMA_RUN);
    in.remove_prefix(in.size() - stream_.avail_in);
    if (result == LZMA_STREAM_END) ended = true;
    if (result != LZMA_OK && result != LZMA_STREAM_END && result != LZMA_BUF_ERROR) {
      throw Damaged{result == LZMA_DATA_ERROR     ? "compressed data is corrupt"
                    : result == LZMA_FORMAT_ERROR ? "not in the .xz format"
                                                  : "error " + std::to_string(result)};
    }
    return room - stream_.avail_out;
  }
  void NextMember() override {}

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

class Bzip2 final : public Decompressor {
 public:
  Bzip2() { Start(); }
  ~Bzip2() override { BZ2_bzDecompressEnd(&stream_); }
  std::size_t Step(std::string_view& in, char* out, std::size_t room, bool& ended) override {
    stream_.next_in = const_cast<char*>(in.data());
    stream_.avail_in = static_cast<unsigned>(in.size());
    stream_.next_out = out;
    stream_.avail_out = static_cast<unsigned>(room);
    const int result = BZ2_bzDecompress(&stream_);
    in.remove_prefix(in.size() - stream_.avail_in);
    if (result == BZ_STREAM_END) ended = true;
    if (result != BZ_OK && result != BZ_STREAM_END) {
      throw Damaged{result == BZ_DATA_ERROR || result == BZ_DATA_ERROR_MAGIC
                        ? "compressed data is corrupt"
                        : "error " + std::to_string(result)};
    }
    return room - stream_.avail_out;
  }
  void NextMember() override {
    BZ2_bzDecompressEnd(&stream_);
    Start();
  }

 private:
  void Start() {
    stream_ = {};
    if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw std::bad_alloc();
  }
  bz_stream stream_{};
};

std::unique_ptr<Decompressor> DecoderFor(const std::string& format) {
  if (format == "gzip") return std::make_unique<Gzip>();
  if (format == "zstd") return std::make_unique<Zstd>();
  if (format == "xz") return std::make_unique<Xz>();
  return std::make_unique<Bzip2>();
}

}  // namespace

namespace {

// Whether start is too short to tell and could still begin one of the formats' marks (bzip2's
// fourth byte, its block size, is one of nine).
bool MayBeAMark(std::string_view start) {
  constexpr std::string_view kMarks[] = {"\x1f\x8b", "\x28\xb5\x2f\xfd",
                                         std::string_view("\xfd" "7zXZ\0", 6), "BZh?"};
  for (const std::string_view mark : kMarks) {
    if (start.size() >= mark.size()) continue;
    const std::size_t compared = std::min(start.size(), mark.find('?'));
    if (mark.substr(0, compared) == start.substr(0, compared)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> CompressionOf(std::string_view start) {
  const auto begins = [start](std::string_view magic) { return start.starts_with(magic); };
  if (begins("\x1f\x8b")) return "gzip";
  if (begins("\x28\xb5\x2f\xfd")) return "zstd";
  if (begins(std::string_view("\xfd" "7zXZ\0", 6))) return "xz";
  if (start.size() >= 4 && begins("BZh") && start[3] >= '1' && start[3] <= '9') return "bzip2";
  return std::nullopt;
}

DecompressedText::DecompressedText(TextSource& raw, std::string name)
    : raw_(raw), name_(std::move(name)) {}

DecompressedText::~DecompressedText() = default;

TextSource::Block DecompressedText::Decide(Block first) {
  // The text's first bytes are waited for only while they may still be a format's mark: a text
  // that begins otherwise goes on at once, as it comes.
  head_.append(first.bytes);
  if (MayBeAMark(head_) && !first.end) return {{}, false};
  decided_ = true;
  const std::optional<std::string> format = CompressionOf(head_);
  if (!format) {
    first.bytes = head_;
    return first;
  }
  format_ = *format;
  decoder_ = DecoderFor(format_);
  in_ = head_;
  rawEnded_ = first.end;
  return Next();
}

TextSource::Block DecompressedText::Next() {
  if (!decided_) {
    Block first = raw_.Next();
    if (first.bytes.empty() && !first.end) return first;  // a signal broke the wait
    return Decide(first);
  }
  if (!decoder_) {
    head_.clear();
    return raw_.Next();
  }
  if (out_.size() < kOutBlock) out_.resize(kOutBlock);
  for (;;) {
    if (in_.empty() && !rawEnded_) {
      const Block block = raw_.Next();
      in_ = block.bytes;
      rawEnded_ = block.end;
      if (in_.empty() && !block.end) return {{}, false};  // a signal broke the wait
    }
    if (memberEnded_) {
      if (in_.empty() && rawEnded_) return {{}, true};
      if (in_.empty()) continue;
      decoder_->NextMember();
      memberEnded_ = false;
    }
    std::size_t made = 0;
    try {
      made = decoder_->Step(in_, out_.data(), kOutBlock, memberEnded_);
    } catch (const Damaged& damaged) {
      throw Failure("cannot read " + QuotedName(name_) + ": damaged " + format_ + " data (" +
                    damaged.reason + ")");
    }
    if (made > 0) return {{out_.data(), made}, false};
    // Nothing made, no member ended, and no byte left to give it: the stream was cut short.
    if (!memberEnded_ && in_.empty() && rawEnded_) {
      throw Failure("cannot read " + QuotedName(name_) + ": the " + format_ +
                    " data ends early");
    }
  }
}

bool DecompressedText::Rewind() {
  if (!raw_.Rewind()) return false;
  decided_ = false;
  head_.clear();
  decoder_.reset();
  in_ = {};
  rawEnded_ = memberEnded_ = false;
  return true;
}

}  // namespace varkello
