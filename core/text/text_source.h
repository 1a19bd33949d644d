// Where the text to split comes from: block by block, from a file, a pipe or memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/file_identity.h"

namespace varkello {

// The encoding a text came in.
struct TextEncoding {
  std::string name;       // as iconv knows it; empty: UTF-8 (or bytes no encoding was named for)
  bool utf8Mark = false;  // a UTF-8 byte-order mark opened it

  bool operator==(const TextEncoding&) const = default;
};

// What becomes of a UTF-8 byte-order mark at the start of the text: dropped, as editors read
// text, or kept where it stands, for files that keep the text's bytes as they are.
enum class Utf8Mark { drop, keep };

// The text, read front to back in blocks.
class TextSource {
 public:
  struct Block {
    std::string_view bytes;  // valid until the next call
    bool end = false;        // the text ends with these bytes
  };

  virtual ~TextSource() = default;
  // The next bytes of the text. An empty block that is not the end means that waiting for input
  // was interrupted by a signal. Fails with a Failure when the text cannot be read.
  virtual Block Next() = 0;
  // The regular file the text is read from, if it is one.
  virtual std::optional<FileIdentity> File() const { return std::nullopt; }
  // Goes back to the start of the text, so that it can be read again; false when it cannot
  // (a pipe, a terminal).
  virtual bool Rewind() { return false; }
  // The stop a pass over this text heeds, when it has one (StoppableText): a pass that matches
  // line patterns looks at it after every line, not only between blocks.
  virtual const std::atomic<bool>* Stop() const { return nullptr; }
  // How many bytes of its file it has read, where that is not what it gave (a compressed or
  // converted text): for telling the share of a file done.
  virtual std::optional<std::uint64_t> Consumed() const { return std::nullopt; }
  // The encoding the text came in, known once its first bytes are read (DecodedText).
  virtual TextEncoding Encoding() const { return {}; }
};

// Raised by StoppableText once its stop is set.
struct TextStopped {};

// The text of another source, read only while stop is not set: then Next fails with
// TextStopped, so that a pass over a long text ends at the next block.
class StoppableText final : public TextSource {
 public:
  StoppableText(TextSource& text, const std::atomic<bool>& stop) : text_(text), stop_(stop) {}
  Block Next() override {
    if (stop_.load(std::memory_order_relaxed)) throw TextStopped{};
    return text_.Next();
  }
  std::optional<FileIdentity> File() const override { return text_.File(); }
  bool Rewind() override { return text_.Rewind(); }
  const std::atomic<bool>* Stop() const override { return &stop_; }
  std::optional<std::uint64_t> Consumed() const override { return text_.Consumed(); }
  TextEncoding Encoding() const override { return text_.Encoding(); }

 private:
  TextSource& text_;
  const std::atomic<bool>& stop_;
};

// A text already held whole, given as one block that is also its end. Read from a file in
// encoding, it tells so; where that file began with a UTF-8 byte-order mark, which the text no
// longer holds, the mark comes first as a block of its own when it is to be kept.
class TextInMemory final : public TextSource {
 public:
  explicit TextInMemory(std::string_view text, TextEncoding encoding = {},
                        Utf8Mark mark = Utf8Mark::drop)
      : text_(text),
        encoding_(std::move(encoding)),
        markFirst_(encoding_.utf8Mark && mark == Utf8Mark::keep) {}

  Block Next() override {
    if (markFirst_ && !markGiven_) {
      markGiven_ = true;
      return {"\xEF\xBB\xBF", false};
    }
    if (given_) return {{}, true};
    given_ = true;
    return {text_, true};
  }
  bool Rewind() override {
    given_ = markGiven_ = false;
    return true;
  }
  TextEncoding Encoding() const override { return encoding_; }

 private:
  std::string_view text_;
  TextEncoding encoding_;
  bool markFirst_;
  bool markGiven_ = false;
  bool given_ = false;
};

}  // namespace varkello
