// The completion message.
#include "core/operation_defaults.h"

#include "core/message_catalogue.h"

namespace varkello {

std::string CompletionMessage(std::int64_t filesWritten) {
  // German has one form here, for 1 too; a language with a singular gets it from its catalogue.
  return TrCounted("Fertig. Es wurden %1 Textdateien angelegt.",
                   "Fertig. Es wurden %1 Textdateien angelegt.", filesWritten);
}

}  // namespace varkello
