// Encoding files with iconv.
#include "core/files/file_encoding.h"

#include <algorithm>
#include <cerrno>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"

namespace varkello {
namespace {

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

// The length of the UTF-8 sequence bytes begin with, or 0 where they begin with none.
std::size_t Utf8SequenceLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                             : lead >= 0xE0                ? 3
                             : lead >= 0xC2                ? 2
                                                           : 0;
  if (length == 0 || length > bytes.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

FileEncoding FileEncodingFor(const OutputEncoding& rule, const TextEncoding& text) {
  switch (rule.kind) {
    case OutputEncoding::Kind::utf8:
      return {};
    case OutputEncoding::Kind::named:
      return {rule.name, {}};
    case OutputEncoding::Kind::input:
      break;
  }
  if (text.name == "UTF-16LE") return {"UTF-16LE", "\xFF\xFE"};
  if (text.name == "UTF-16BE") return {"UTF-16BE", "\xFE\xFF"};
  if (!text.name.empty()) return {text.name, {}};
  return {{}, text.utf8Mark ? "\xEF\xBB\xBF" : ""};
}

bool OutputEncodingKnown(const std::string& name) {
  const iconv_t handle = ::iconv_open(name.c_str(), "UTF-8");
  if (handle == kNoHandle) return false;
  ::iconv_close(handle);
  return true;
}

Utf8Encoder::Utf8Encoder(const std::string& name)
    : name_(name), handle_(name.empty() ? kNoHandle : ::iconv_open(name.c_str(), "UTF-8")) {
  if (!name.empty() && handle_ == kNoHandle) throw Failure("unknown encoding: " + name);
}

Utf8Encoder::~Utf8Encoder() {
  if (handle_ != kNoHandle) ::iconv_close(handle_);
}

std::size_t WholeUtf8Prefix(std::string_view bytes) {
  // A lead byte among the last three whose sequence runs past the end is cut.
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? bytes.size() - back : bytes.size();
  }
  return bytes.size();
}

std::size_t Utf8Encoder::Encode(std::string_view utf8, std::string& out,
                                const std::string& shownPath) {
  const std::size_t whole = WholeUtf8Prefix(utf8);
  if (handle_ == kNoHandle) {
    out.append(utf8.substr(0, whole));
    return whole;
  }
  const std::size_t before = out.size();
  // At most four bytes a UTF-8 byte, in any encoding iconv writes.
  out.resize(before + whole * 4 + 16);
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = whole;
  char* made = out.data() + before;
  std::size_t outLeft = out.size() - before;
  if (::iconv(handle_, &in, &inLeft, &made, &outLeft) == static_cast<std::size_t>(-1)) {
    const std::string_view rest = utf8.substr(static_cast<std::size_t>(in - utf8.data()));
    out.resize(before);
    // The character iconv stopped at, where it is whole UTF-8: the encoding lacks it.
    const std::size_t length = Utf8SequenceLength(rest);
    throw Failure("cannot write " + QuotedName(shownPath) + " as " + name_ + ": " +
                  (length > 0 ? name_ + " has no " + QuotedName(std::string(rest.substr(0, length)))
                              : std::string("the bytes there are no UTF-8 text")));
  }
  out.resize(out.size() - outLeft);
  return whole;
}

}  // namespace varkello
