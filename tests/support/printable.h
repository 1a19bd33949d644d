// Readable test-case names: byte strings printed with escapes instead of raw object dumps.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace varkello::testing {

inline std::string Printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown = "\"";
  for (char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    if (value == '\n') {
      shown += "\\n";
    } else if (value == '\r') {
      shown += "\\r";
    } else if (value < 0x20 || value >= 0x7f || value == '"' || value == '\\') {
      shown += "\\x";
      shown += kHex[value >> 4];
      shown += kHex[value & 0xf];
    } else {
      shown += byte;
    }
  }
  return shown + "\"";
}

}  // namespace varkello::testing
