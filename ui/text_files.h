// Texts of files for the text area: read through GIO, so that file managers' addresses (escapes,
// non-ASCII names) and the desktop's virtual file systems work, and taken only when the text area
// can hold them unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/components/file_drop.h"

namespace varkello::ui {

// The most the text area takes at once: it inserts and lays out 16 MiB of log lines in about ten
// seconds here (bench/memo_bench --files), during which the window answers slowly. Larger files
// are for varkello-split.
inline constexpr std::int64_t kLargestInsertedText = std::int64_t{16} << 20;

// One local file too large for the text area, which can be split as it lies on disk instead.
struct FileTooLarge {
  std::string path;       // in the local file system
  std::string shownName;  // as people read it
  std::int64_t size = 0;
};

struct TextFromFiles {
  std::string text;     // the files' texts one after the other, nothing between them
  std::string refusal;  // empty, or why the first file that could not be taken was refused
  std::optional<FileTooLarge> tooLarge;  // set instead of a refusal for a single local file
};

// Reads files in order. Each must be a readable file (not a folder, FIFO or device) of UTF-8 text
// without NUL bytes, and together they may hold at most limit bytes, which is checked from their
// sizes before anything is read. When one is refused, text is empty: all or nothing. A single
// local file larger than limit is not refused but told as tooLarge, unread.
TextFromFiles ReadTextFiles(const FileList& files, std::int64_t limit = kLargestInsertedText);

// "64 MiB", "2.0 GiB", "512 bytes": sizes as the refusal texts give them.
std::string SizeForPeople(std::int64_t bytes);

}  // namespace varkello::ui
