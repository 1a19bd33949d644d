// UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above U+10FFFF.
#include "core/text/text_check.h"

#include <cstring>

#include "core/base/utf8_rules.h"

namespace varkello {
namespace {

// Bytes Windows-1252 gives no character.
bool UndefinedInWindows1252(unsigned char byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// Whether eight bytes are all ASCII: the common case, passed over a word at a time.
bool AllAscii(const unsigned char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

}  // namespace

void TextCheck::NotUtf8At(std::uint64_t offset, unsigned char byte) {
  if (!findings_.notUtf8) findings_.notUtf8 = TextFindings::NotUtf8{offset, byte};
  needed_ = 0;
}

void TextCheck::Feed(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  if (!findings_.firstNul) {
    if (const void* nul = std::memchr(data, '\0', size)) {
      findings_.firstNul = offset_ + static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - data);
    }
  }
  for (std::size_t at = 0; at < size;) {
    if (needed_ == 0 && at + 8 <= size && AllAscii(data + at)) {
      at += 8;
      continue;
    }
    const unsigned char byte = data[at];
    const std::uint64_t offset = offset_ + at;
    ++at;
    if (UndefinedInWindows1252(byte)) findings_.readsAsWindows1252 = false;
    if (findings_.notUtf8) continue;  // only the Windows-1252 question is still open
    if (needed_ > 0) {
      if (byte < low_ || byte > high_) {
        NotUtf8At(leadOffset_, lead_);
        continue;
      }
      --needed_;
      low_ = 0x80;
      high_ = 0xBF;
      continue;
    }
    if (byte < 0x80) continue;
    leadOffset_ = offset;
    lead_ = byte;
    const Utf8Lead lead = Utf8LeadOf(byte);
    if (lead.following < 0) {
      NotUtf8At(offset, byte);
      continue;
    }
    needed_ = lead.following;
    low_ = lead.secondLow;
    high_ = lead.secondHigh;
  }
  offset_ += size;
}

void TextCheck::Finish() {
  if (needed_ > 0) NotUtf8At(leadOffset_, lead_);
}

TextSource::Block CheckedText::Next() {
  const Block block = text_.Next();
  check_.Feed(block.bytes);
  if (block.end) check_.Finish();
  return block;
}

bool CheckedText::Rewind() {
  if (!text_.Rewind()) return false;
  check_ = TextCheck();
  return true;
}

}  // namespace varkello
