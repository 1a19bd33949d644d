// Finding where a delimiter may start: the next place where a byte of one set is followed by a
// byte of another, sixteen bytes at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace varkello {

// Up to three byte values.
class ByteSet {
 public:
  ByteSet() = default;
  void Add(unsigned char byte);
  bool Has(unsigned char byte) const;
  bool Empty() const { return count_ == 0; }

 private:
  friend std::size_t FindBytePair(std::string_view, std::size_t, const ByteSet&, const ByteSet&);
  unsigned char bytes_[3] = {};
  int count_ = 0;
};

// The first position i >= at where text[i] is in first and text[i + 1] is in second (any byte
// when second is empty), or the last position when only its byte is in first (what follows it
// is not known yet); npos when there is none.
std::size_t FindBytePair(std::string_view text, std::size_t at, const ByteSet& first,
                         const ByteSet& second);

}  // namespace varkello
