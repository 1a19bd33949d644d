// Texts of files for the text area: read through GIO, so that file managers' addresses (escapes,
// non-ASCII names) and the desktop's virtual file systems work, and taken only when the text area
// can hold them unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/text/text_source.h"
#include "ui/components/file_drop.h"
#include "ui/components/job_progress.h"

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

// The encoding a text that is not UTF-8 is read in when the user says so: Latin-1 with € and
// typographic quotes, what such files from Windows mostly are.
inline constexpr const char* kWindows1252 = "WINDOWS-1252";

// A file that is not UTF-8 but reads as Windows-1252, and where it stops being UTF-8.
struct NotUtf8Text {
  std::string shownName;
  unsigned char byte = 0;
  std::uint64_t offset = 0;  // of that byte, from 0
};

// The question for such a file: "„NAME“ ist kein UTF-8-Text (Byte 0xFC an Stelle 24). …", the
// place counted from 1 as people count.
std::string Windows1252Question(const NotUtf8Text& file);

// The files' texts one after the other, nothing between them, and the encoding the first came
// in (for files written as it was).
struct TextsRead {
  std::string text;
  TextEncoding encoding;
};
// Why the first file that could not be taken was refused; nothing goes in.
struct FilesRefused {
  std::string reason;
};
// A stop was requested; nothing goes in.
struct ReadStopped {};

// What reading files for the text area came to: their texts, a refusal, a single file too large
// (which can wait for the click instead), the first file that is not UTF-8 (to ask about; nothing
// goes in before the answer), or a stop.
using TextFromFiles = std::variant<TextsRead, FilesRefused, FileTooLarge, NotUtf8Text, ReadStopped>;

// Reads files in order. Each must be a readable file (not a folder, FIFO or device) of text
// without NUL bytes, and together they may hold at most limit bytes, which is checked from their
// sizes before anything is read. All or nothing: one file refused refuses them all. A single
// local file larger than limit is not refused but told as FileTooLarge, unread. Text is UTF-8 (a
// byte-order mark dropped) or UTF-16 with a byte-order mark; text that reads as Windows-1252 is
// converted when asWindows1252, and otherwise told as NotUtf8Text for the caller to ask about.
// When job is given, the read tells it the bytes read of the files' sizes and the index of the
// file being read (done, total, count), and stops between two reads once a stop is requested.
TextFromFiles ReadTextFiles(const FileList& files, std::int64_t limit = kLargestInsertedText,
                            bool asWindows1252 = false, JobState* job = nullptr);

// The file's name as people read it: a path, or an address for what is not local.
std::string ShownName(GFile* file);

// "64 MiB", "2.0 GiB", "512 bytes": sizes as the refusal texts give them.
std::string SizeForPeople(std::int64_t bytes);

}  // namespace varkello::ui
