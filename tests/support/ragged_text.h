// A text delivered in blocks of awkward sizes, to put block boundaries at every kind of place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <string_view>

#include "core/text/text_source.h"

namespace varkello::testing {

// Gives the text in blocks of 1 to mostBytes bytes, the sizes drawn from seed.
class RaggedText final : public TextSource {
 public:
  RaggedText(std::string_view text, unsigned seed, std::size_t mostBytes)
      : text_(text), random_(seed), size_(1, mostBytes) {}

  Block Next() override {
    if (text_.empty()) return {{}, true};
    const std::size_t size = std::min(size_(random_), text_.size());
    const std::string_view block = text_.substr(0, size);
    text_.remove_prefix(size);
    return {block, false};
  }

 private:
  std::string_view text_;
  std::minstd_rand random_;
  std::uniform_int_distribution<std::size_t> size_;
};

}  // namespace varkello::testing
