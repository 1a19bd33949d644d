// Bytes held back until it is known where they go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/page_aligned_bytes.h"
#include "core/base/temporary_file.h"

namespace varkello {

// Held in memory up to a bound and beyond it in an unlinked temporary file, so that memory stays
// bounded whatever the text.
class HeldBytes {
 public:
  static constexpr std::size_t kInMemory = std::size_t{1} << 20;

  explicit HeldBytes(std::size_t inMemory = kInMemory) : inMemory_(inMemory) {}

  void Append(std::string_view bytes);
  // Hands every held byte to out(std::string_view), in order and in parts, and forgets them.
  template <typename Out>
  void PassOn(Out&& out) {
    if (spilled_ && spilled_->Size() > 0) {
      for (std::string_view part = spilled_->ReadNext(); !part.empty();
           part = spilled_->ReadNext()) {
        out(part);
      }
      spilled_->Clear();
    }
    if (!memory_.empty()) out(std::string_view(memory_));
    memory_.clear();
  }
  void Clear();
  std::uint64_t Size() const { return memory_.size() + (spilled_ ? spilled_->Size() : 0); }

 private:
  std::size_t inMemory_;
  PageAlignedBytes memory_;
  std::unique_ptr<TemporaryFile> spilled_;  // made when first needed
};

}  // namespace varkello
