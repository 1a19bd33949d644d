// Writing a file's bytes in another encoding than the UTF-8 they are cut in.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

#include "core/rules/split_rules.h"
#include "core/text/text_source.h"

namespace varkello {

// The encoding files are written in.
struct FileEncoding {
  std::string name;  // as iconv knows it; empty: UTF-8, the bytes as they are
  std::string mark;  // the byte-order mark that starts every file; empty: none

  bool Plain() const { return name.empty() && mark.empty(); }
  bool operator==(const FileEncoding&) const = default;
};

// The files' encoding under rule, for a text that came in text's encoding: the text's own
// (UTF-16 and UTF-8 with their marks), another one named, or UTF-8 as it stands.
FileEncoding FileEncodingFor(const OutputEncoding& rule, const TextEncoding& text);

// Whether iconv can write UTF-8 text in name.
bool OutputEncodingKnown(const std::string& name);

// UTF-8 into an encoding, whole sequences at a time: one that the end of the bytes given cuts in
// two is left for the caller to give again with the rest.
class Utf8Encoder {
 public:
  // Fails with "unknown encoding: <name>".
  explicit Utf8Encoder(const std::string& name);
  ~Utf8Encoder();
  Utf8Encoder(const Utf8Encoder&) = delete;
  Utf8Encoder& operator=(const Utf8Encoder&) = delete;

  // Appends to out the bytes of utf8 in the encoding, up to its last whole sequence; how many
  // bytes of utf8 that took. A character the encoding does not have, or bytes that are no
  // UTF-8, fail with "cannot write "<shownPath>" as <name>: <what>".
  std::size_t Encode(std::string_view utf8, std::string& out, const std::string& shownPath);

 private:
  std::string name_;
  iconv_t handle_;
};

// How much of bytes ends on a whole UTF-8 sequence: all of it, less a sequence its end cuts.
std::size_t WholeUtf8Prefix(std::string_view bytes);

}  // namespace varkello
