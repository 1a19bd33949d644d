// The completion message.
#include "core/rules/operation_defaults.h"

#include "core/base/message_catalogue.h"

namespace varkello {

std::string CompletionMessage(std::int64_t filesWritten) {
  // German has one form here, for 1 too; a language with a singular gets it from its catalogue.
  return Fill(TrPlural("Fertig. Es wurden %1 Textdateien angelegt.",
                       "Fertig. Es wurden %1 Textdateien angelegt.", filesWritten),
              {std::to_string(filesWritten)});
}

}  // namespace varkello
