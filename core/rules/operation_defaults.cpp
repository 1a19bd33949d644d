// The completion message.
#include "core/rules/operation_defaults.h"

#include "core/base/message_catalogue.h"

namespace varkello {

std::string CompletionMessage(std::int64_t filesWritten, std::string_view shownCount) {
  // German has one form here, for 1 too; a language with a singular gets it from its catalogue.
  const std::string digits = std::to_string(filesWritten);
  return Fill(TrPlural("Fertig. Es wurden %1 Textdateien angelegt.",
                       "Fertig. Es wurden %1 Textdateien angelegt.", filesWritten),
              {shownCount.empty() ? std::string_view(digits) : shownCount});
}

}  // namespace varkello
