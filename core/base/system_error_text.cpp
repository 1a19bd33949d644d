// Error texts from the C library's table, which holds the classic Linux texts.
#include "core/base/system_error_text.h"

#include <string.h>

namespace varkello {

std::string SystemErrorText(int errorNumber) {
  // strerrordesc_np is glibc's untranslated table; strerror would follow LC_MESSAGES.
  const char* text = ::strerrordesc_np(errorNumber);
  if (text == nullptr) return "Unknown error " + std::to_string(errorNumber);
  return text;
}

}  // namespace varkello
