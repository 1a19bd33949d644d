// The completion message.
#include "core/operation_defaults.h"

namespace varkello {

std::string CompletionMessage(std::int64_t filesWritten) {
  return "Fertig. Es wurden " + std::to_string(filesWritten) + " Textdateien angelegt.";
}

}  // namespace varkello
