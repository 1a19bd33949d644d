// A text read as editors read it: as UTF-8, whatever encoding its byte-order mark or its reader
// names.
#pragma once

#include <iconv.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/page_aligned_bytes.h"
#include "core/text/text_source.h"

namespace varkello {

// An iconv conversion into UTF-8, closed with its owner; none when iconv does not know `from`.
class Utf8Converter {
 public:
  Utf8Converter() = default;
  explicit Utf8Converter(const std::string& from) : handle_(::iconv_open("UTF-8", from.c_str())) {}
  ~Utf8Converter() { Close(); }
  Utf8Converter(Utf8Converter&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  Utf8Converter& operator=(Utf8Converter&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = kNone;
    }
    return *this;
  }
  Utf8Converter(const Utf8Converter&) = delete;
  Utf8Converter& operator=(const Utf8Converter&) = delete;

  bool IsOpen() const { return handle_ != kNone; }
  iconv_t Get() const { return handle_; }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  void Close() {
    if (IsOpen()) ::iconv_close(handle_);
    handle_ = kNone;
  }
  iconv_t handle_ = kNone;
};

// The text of raw as UTF-8, block by block in bounded memory. A leading UTF-8 byte-order mark is
// dropped and UTF-16 with its byte-order mark converted; with an encoding named, every byte is
// converted from it (any name iconv knows). Otherwise bytes stay bytes. Fails with "cannot read
// "<name>": not <ENCODING> text (byte <N>)" where the text does not read in its encoding.
class DecodedText final : public TextSource {
 public:
  // Fails with "unknown encoding: <encoding>" when iconv does not know it.
  DecodedText(TextSource& raw, std::string name, std::string encoding = {},
              Utf8Mark mark = Utf8Mark::drop);
  DecodedText(const DecodedText&) = delete;
  DecodedText& operator=(const DecodedText&) = delete;

  Block Next() override;
  std::optional<FileIdentity> File() const override { return raw_.File(); }
  bool Rewind() override;
  const std::atomic<bool>* Stop() const override { return raw_.Stop(); }
  std::optional<std::uint64_t> Consumed() const override { return raw_.Consumed(); }
  TextEncoding Encoding() const override { return {encoding_, utf8Mark_}; }

 private:
  Block Decide(Block first);
  Block Convert(std::string_view bytes, bool end);
  void StartConverting(const std::string& from);

  TextSource& raw_;
  std::string name_;
  std::string encoding_;  // as named, or what the byte-order mark says, once known
  bool decided_ = false;
  std::string head_;  // the first bytes while too few came to tell the byte-order mark
  Utf8Converter converter_;
  std::string leftover_;  // a sequence cut by a block's end, waiting for the rest
  bool utf8Mark_ = false;  // the text began with a UTF-8 byte-order mark
  PageAlignedBytes converted_;
  std::uint64_t bytesBefore_ = 0;  // raw bytes converted before the current block
  bool dropUtf8Mark_ = false;      // a converted text may begin with U+FEFF itself
  Utf8Mark mark_;
};

// A text held whole, read so: the same rules for a text that fits in memory.
std::string DecodedWhole(std::string_view bytes, const std::string& name,
                         const std::string& encoding = {});

// Whether iconv can convert from encoding to UTF-8.
bool EncodingKnown(const std::string& encoding);

}  // namespace varkello
