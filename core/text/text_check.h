// What a text holds that decides how it can be read: whether it is UTF-8, whether it would read as
// Windows-1252 instead, whether it holds a NUL byte. Found in one pass as the text streams by.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text/text_source.h"

namespace varkello {

struct TextFindings {
  // The first byte at which the text stops being UTF-8: the first byte of the sequence that is
  // broken, counted from 0.
  struct NotUtf8 {
    std::uint64_t offset = 0;
    unsigned char byte = 0;
  };
  std::optional<NotUtf8> notUtf8;
  // Whether every byte has a character in Windows-1252, which leaves five bytes undefined.
  bool readsAsWindows1252 = true;
  std::optional<std::uint64_t> firstNul;  // offset of the first NUL byte
};

// Looks at a text block by block; a sequence may be cut anywhere between two blocks.
class TextCheck {
 public:
  void Feed(std::string_view bytes);
  // The text has ended: a sequence still open is broken.
  void Finish();
  const TextFindings& Findings() const { return findings_; }

 private:
  void NotUtf8At(std::uint64_t offset, unsigned char byte);

  TextFindings findings_;
  std::uint64_t offset_ = 0;  // of the next byte fed
  // The sequence under way: how many continuation bytes it still needs, the range the next one
  // must lie in, and where it began.
  int needed_ = 0;
  unsigned char low_ = 0x80, high_ = 0xBF;
  std::uint64_t leadOffset_ = 0;
  unsigned char lead_ = 0;
};

// The text of another source, unchanged, looked at by a TextCheck as it is read. Rewinding starts
// the check anew.
class CheckedText final : public TextSource {
 public:
  explicit CheckedText(TextSource& text) : text_(text) {}
  Block Next() override;
  std::optional<FileIdentity> File() const override { return text_.File(); }
  bool Rewind() override;
  const std::atomic<bool>* Stop() const override { return text_.Stop(); }
  std::optional<std::uint64_t> Consumed() const override { return text_.Consumed(); }
  // What the text read so far holds; complete once its end has been read.
  const TextFindings& Findings() const { return check_.Findings(); }

 private:
  TextSource& text_;
  TextCheck check_;
};

}  // namespace varkello
