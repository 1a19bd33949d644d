// A growable run of bytes that starts on a page, for every buffer the kernel copies into or out
// of (reading the text, the temporary file, held bytes, gathered writes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace varkello {

// The kernel copies a buffer that starts a few bytes past a cache line at about two thirds of
// the speed of an aligned one on some processors (new and std::string give 16 bytes past one);
// bench/copy_floor shows it. Bytes past size() are not initialised.
class PageAlignedBytes {
 public:
  static constexpr std::size_t kPage = 4096;

  PageAlignedBytes() = default;
  explicit PageAlignedBytes(std::size_t size) { resize(size); }

  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  operator std::string_view() const { return {bytes_.get(), size_}; }  // NOLINT: a view of it

  void clear() { size_ = 0; }
  // Keeps the first bytes; those it adds are not initialised.
  void resize(std::size_t size) {
    reserve(size);
    size_ = size;
  }
  void append(std::string_view more) {
    if (more.empty()) return;
    reserve(size_ + more.size());
    std::memcpy(bytes_.get() + size_, more.data(), more.size());
    size_ += more.size();
  }
  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    const std::size_t grown = std::max(capacity, capacity_ * 2);
    const std::size_t rounded = (grown + kPage - 1) / kPage * kPage;
    Bytes larger(static_cast<char*>(std::aligned_alloc(kPage, rounded)));
    if (!larger) throw std::bad_alloc();
    if (size_ > 0) std::memcpy(larger.get(), bytes_.get(), size_);
    bytes_ = std::move(larger);
    capacity_ = rounded;
  }

 private:
  struct Free {
    void operator()(char* bytes) const { std::free(bytes); }
  };
  using Bytes = std::unique_ptr<char, Free>;
  Bytes bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace varkello
