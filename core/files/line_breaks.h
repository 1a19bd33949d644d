// Breaking a piece into lines, and the bytes of a piece file: every line followed by one LF.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace varkello {

// The lines of piece, without their line-break bytes: CR LF, a lone CR and a lone LF each end a
// line; a break at the very end does not start an empty last line; an empty piece has no lines.
// They are what FileBytesConverter turns the piece into, read back between its LFs.
std::vector<std::string_view> BreakLines(std::string_view piece);

// Turns a piece, arriving in parts of any size, into the bytes of its file: the same bytes as
// its lines each followed by one LF. Each CR LF and each lone CR becomes one LF, also when the
// CR ends one part and the LF starts the next; a last line without its LF gets one. Bytes are
// handed to out(std::string_view) as views into the parts wherever possible.
class FileBytesConverter {
 public:
  template <typename Out>
  void Add(std::string_view bytes, Out&& out) {
    if (bytes.empty()) return;
    if (afterCarriageReturn_ && bytes[0] == '\n') bytes.remove_prefix(1);
    afterCarriageReturn_ = false;
    while (!bytes.empty()) {
      const void* found = std::memchr(bytes.data(), '\r', bytes.size());
      if (found == nullptr) {
        out(bytes);
        last_ = bytes.back();
        return;
      }
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
      if (at + 1 < bytes.size() && bytes[at + 1] == '\n') {
        // CR LF: only the CR goes; its LF starts the next run, so a line costs one part.
        if (at > 0) out(bytes.substr(0, at));
        bytes.remove_prefix(at + 1);
        continue;
      }
      if (at > 0) out(bytes.substr(0, at));
      out(std::string_view("\n", 1));
      last_ = '\n';
      bytes.remove_prefix(at + 1);
      if (bytes.empty()) {
        afterCarriageReturn_ = true;
      } else if (bytes[0] == '\n') {
        bytes.remove_prefix(1);
      }
    }
  }

  // The same for a part known to hold no CR, without looking for one.
  template <typename Out>
  void AddWithoutCarriageReturn(std::string_view bytes, Out&& out) {
    if (bytes.empty()) return;
    if (afterCarriageReturn_ && bytes[0] == '\n') bytes.remove_prefix(1);
    afterCarriageReturn_ = false;
    if (bytes.empty()) return;
    out(bytes);
    last_ = bytes.back();
  }

  // The same as Add, the bytes written to out instead, which has room for bytes.size() + 16
  // (whole vectors are stored); gives back how many it wrote. Faster than Add for a part of many
  // CR LF lines, which Add gives out line by line.
  std::size_t AddInto(std::string_view bytes, char* out);

  // The piece has ended; the converter is ready for the next one.
  template <typename Out>
  void Finish(Out&& out) {
    if (last_ != '\n') out(std::string_view("\n", 1));
    last_ = '\n';
    afterCarriageReturn_ = false;
  }

 private:
  bool afterCarriageReturn_ = false;
  char last_ = '\n';  // the last byte given out; an empty piece needs no LF
};


}  // namespace varkello
