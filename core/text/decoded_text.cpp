// Decoding with iconv, one block at a time: a sequence that a block's end cuts in two waits for
// the next block; nothing else is held.
#include "core/text/decoded_text.h"

#include <cerrno>
#include <utility>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"

namespace varkello {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

bool EncodingKnown(const std::string& encoding) { return Utf8Converter(encoding).IsOpen(); }

DecodedText::DecodedText(TextSource& raw, std::string name, std::string encoding, Utf8Mark mark)
    : raw_(raw),
      name_(std::move(name)),
      encoding_(std::move(encoding)),
      mark_(mark) {
  if (!encoding_.empty() && !EncodingKnown(encoding_)) {
    throw Failure("unknown encoding: " + encoding_);
  }
}

bool DecodedText::Rewind() {
  if (!raw_.Rewind()) return false;
  decided_ = false;
  head_.clear();
  leftover_.clear();
  bytesBefore_ = 0;
  return true;
}

void DecodedText::StartConverting(const std::string& from) {
  converter_ = Utf8Converter(from);
  if (!converter_.IsOpen()) throw Failure("unknown encoding: " + from);
  encoding_ = from;
}

TextSource::Block DecodedText::Next() {
  Block block = raw_.Next();
  if (!decided_) return Decide(block);
  if (!converter_.IsOpen()) return block;
  return Convert(block.bytes, block.end);
}

// The byte-order mark needs the first three bytes; a pipe may give fewer at first.
TextSource::Block DecodedText::Decide(Block first) {
  if (head_.empty() && (first.bytes.size() >= 3 || first.end)) {
    // The usual case: told from the first block, which is given on as it is.
  } else {
    head_.append(first.bytes);
    if (head_.size() < 3 && !first.end) return {{}, false};
    first.bytes = head_;
  }
  decided_ = true;
  const std::string_view bytes = first.bytes;
  utf8Mark_ = encoding_.empty() && bytes.starts_with(kUtf8Mark);
  if (!encoding_.empty()) {
    StartConverting(encoding_);
    dropUtf8Mark_ = mark_ == Utf8Mark::drop;
    return Convert(bytes, first.end);
  }
  if (bytes.starts_with(kUtf8Mark) && mark_ == Utf8Mark::drop)
    return {bytes.substr(kUtf8Mark.size()), first.end};
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    StartConverting(bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE");
    bytesBefore_ = 2;
    return Convert(bytes.substr(2), first.end);
  }
  return first;
}

TextSource::Block DecodedText::Convert(std::string_view bytes, bool end) {
  std::string input = std::move(leftover_);
  leftover_.clear();
  input.append(bytes);
  converted_.resize(input.size() * 4 + 16);
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = converted_.data();
  std::size_t outLeft = converted_.size();
  while (inLeft > 0) {
    if (::iconv(converter_.Get(), &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) {
      break;
    }
    if (errno == EINVAL && !end) {  // cut by the block's end: the rest comes with the next
      leftover_.assign(in, inLeft);
      break;
    }
    const std::uint64_t at = bytesBefore_ + static_cast<std::uint64_t>(in - input.data()) + 1;
    throw Failure("cannot read " + QuotedName(name_) + ": not " + encoding_ + " text (byte " +
                  std::to_string(at) + ")");
  }
  bytesBefore_ += input.size() - leftover_.size();
  std::string_view text(converted_.data(), converted_.size() - outLeft);
  if (dropUtf8Mark_ && (text.size() >= kUtf8Mark.size() || end)) {
    utf8Mark_ = text.starts_with(kUtf8Mark);
    if (utf8Mark_) text.remove_prefix(kUtf8Mark.size());
    dropUtf8Mark_ = false;
  }
  return {text, end};
}

std::string DecodedWhole(std::string_view bytes, const std::string& name,
                         const std::string& encoding) {
  TextInMemory raw(bytes);
  DecodedText decoded(raw, name, encoding);
  std::string text;
  for (;;) {
    const TextSource::Block block = decoded.Next();
    text.append(block.bytes);
    if (block.end) return text;
  }
}

}  // namespace varkello
