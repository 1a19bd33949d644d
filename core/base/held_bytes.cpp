// Holding bytes in memory and, past the bound, in a temporary file.
#include "core/base/held_bytes.h"

namespace varkello {

void HeldBytes::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  const bool spilled = spilled_ && spilled_->Size() > 0;
  if (!spilled && memory_.size() + bytes.size() <= inMemory_) {
    memory_.append(bytes);
    return;
  }
  if (!spilled_) spilled_ = std::make_unique<TemporaryFile>();
  spilled_->Append(memory_);
  memory_.clear();
  spilled_->Append(bytes);
}

void HeldBytes::Clear() {
  memory_.clear();
  if (spilled_ && spilled_->Size() > 0) spilled_->Clear();
}

}  // namespace varkello
