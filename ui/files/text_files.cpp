// Reading files for the text area. Sizes are checked from the file system before any byte is read,
// so a 2 GiB log is refused at once; the read itself stops one byte past the limit, for files that
// grow meanwhile and for virtual files that report no size.
#include "ui/files/text_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "core/base/failure.h"
#include "core/base/message_catalogue.h"
#include "core/text/decoded_text.h"
#include "core/text/decompressed_text.h"
#include "core/text/text_check.h"
#include "ui/components/gobject_ptr.h"

namespace varkello::ui {
namespace {

// Small enough that a stop is noticed soon on a slow location, large enough to cost nothing.
constexpr gsize kReadChunk = gsize{256} << 10;

struct GErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

std::string Refusal(GFile* file, std::string_view reason) {
  return Fill(Tr("Die Datei „%1“ lässt sich nicht einfügen: %2"), {ShownName(file), reason});
}

// GIO's messages name the file again; the common reasons read as the system's own words instead.
std::string Reason(const GError* error) {
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_NOT_FOUND:
        return Tr("Datei oder Verzeichnis nicht gefunden");
      case G_IO_ERROR_PERMISSION_DENIED:
        return Tr("Keine Berechtigung");
      case G_IO_ERROR_IS_DIRECTORY:
        return Tr("Ist ein Verzeichnis");
      default:
        break;
    }
  }
  return error->message;
}

// how: its size, or nothing when the size was not told beforehand; withFilesBefore: the size is
// that of the files before it too.
std::string TooLarge(GFile* file, std::optional<std::int64_t> size, bool withFilesBefore,
                     std::int64_t limit) {
  const std::string most = SizeForPeople(limit);
  if (!size) {
    return Refusal(file, Fill(Tr("Sie enthält mehr als die %1, die das Textfeld aufnimmt. "
                                 "varkello-split teilt Dateien jeder Größe."),
                              {most}));
  }
  return Refusal(file, Fill(withFilesBefore
                                ? Tr("Mit den Dateien davor sind es %1, mehr als die %2, die das "
                                     "Textfeld aufnimmt. varkello-split teilt Dateien jeder Größe.")
                                : Tr("Sie enthält %1, mehr als die %2, die das Textfeld aufnimmt. "
                                     "varkello-split teilt Dateien jeder Größe."),
                            {SizeForPeople(*size), most}));
}

// The file's size, or a refusal for what is not a file to read.
std::string CheckKind(GFile* file, std::int64_t& size) {
  GError* raw = nullptr;
  const GObjectPtr<GFileInfo> info = GObjectPtr<GFileInfo>::Adopt(
      g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE,
                        G_FILE_QUERY_INFO_NONE, nullptr, &raw));
  const ErrorPtr error(raw);
  if (!info) return Refusal(file, Reason(error.get()));
  switch (g_file_info_get_file_type(info.Get())) {
    case G_FILE_TYPE_DIRECTORY:
      return Refusal(file, Tr("Ist ein Verzeichnis"));
    case G_FILE_TYPE_SPECIAL:  // a FIFO would block the window; a device never ends
      return Refusal(file, Tr("Keine gewöhnliche Datei"));
    default:
      break;
  }
  size = g_file_info_get_size(info.Get());
  return {};
}

// Appends the file's bytes to text, reading at most up to limit plus one byte. Sets stopped and
// gives up when the job asks for a stop.
std::string Append(GFile* file, std::string& text, std::int64_t limit, JobState* job,
                   bool& stopped) {
  GError* raw = nullptr;
  const GObjectPtr<GFileInputStream> stream =
      GObjectPtr<GFileInputStream>::Adopt(g_file_read(file, nullptr, &raw));
  ErrorPtr error(raw);
  if (!stream) return Refusal(file, Reason(error.get()));
  while (true) {
    if (job != nullptr && job->stopRequested) {
      stopped = true;
      return {};
    }
    const std::size_t before = text.size();
    const auto room = static_cast<gsize>(limit + 1 - static_cast<std::int64_t>(before));
    const gsize want = std::min(kReadChunk, room);
    text.resize(before + want);
    gsize got = 0;
    raw = nullptr;
    const gboolean ok = g_input_stream_read_all(G_INPUT_STREAM(stream.Get()), text.data() + before,
                                                want, &got, nullptr, &raw);
    error.reset(raw);
    text.resize(before + got);
    if (job != nullptr) job->done += static_cast<std::int64_t>(got);
    if (!ok) return Refusal(file, Reason(error.get()));
    if (static_cast<std::int64_t>(text.size()) > limit) {
      return TooLarge(file, std::nullopt, false, limit);
    }
    if (got < want) return {};
  }
}

// A compressed file's bytes (gzip, zstd, xz, bzip2) decompressed in place, at most room bytes;
// tooLarge when there are more. A refusal for damaged data.
std::string Decompress(GFile* file, std::string& bytes, std::int64_t room, bool& tooLarge) {
  if (!CompressionOf(bytes)) return {};
  TextInMemory compressed(bytes);
  DecompressedText text(compressed, ShownName(file));
  std::string whole;
  try {
    for (TextSource::Block block = text.Next();; block = text.Next()) {
      whole.append(block.bytes);
      if (static_cast<std::int64_t>(whole.size()) > room) {
        tooLarge = true;
        return {};
      }
      if (block.end) break;
    }
  } catch (const Failure& failure) {
    return Refusal(file, failure.what());
  }
  bytes = std::move(whole);
  return {};
}

// "0xFC"
std::string ByteText(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Turns a file's bytes into the text the text area holds, by the reader every road shares: a
// UTF-8 byte-order mark goes, UTF-16 with a byte-order mark is converted, and text that is not
// UTF-8 but reads as Windows-1252 is converted when asWindows1252, and otherwise asked about
// (question is set). NUL bytes, which no text holds, and anything else are refused.
std::string Decode(GFile* file, std::string& bytes, bool asWindows1252,
                   std::optional<NotUtf8Text>& question, TextEncoding& encoding) {
  const std::string name = ShownName(file);
  const std::string_view start(bytes.data(), std::min<std::size_t>(bytes.size(), 3));
  encoding = {start.starts_with("\xFF\xFE")   ? "UTF-16LE"
              : start.starts_with("\xFE\xFF") ? "UTF-16BE"
                                              : "",
              start == "\xEF\xBB\xBF"};
  try {
    bytes = DecodedWhole(bytes, name);
  } catch (const Failure&) {  // only a byte-order mark makes it convert, and so fail
    return Refusal(file, Tr("Kein UTF-16-Text, obwohl sie mit dessen Byte-Order-Mark beginnt"));
  }
  TextCheck check;
  check.Feed(bytes);
  check.Finish();
  const TextFindings& found = check.Findings();
  if (found.firstNul) {
    return Refusal(file, Fill(Tr("Enthält ein NUL-Byte (bei Offset %1), das das Textfeld nicht "
                                 "aufnehmen kann"),
                              {std::to_string(*found.firstNul)}));
  }
  if (!found.notUtf8) return {};
  if (!found.readsAsWindows1252) {
    return Refusal(file, Fill(Tr("Kein UTF-8-Text (Byte %1 bei Offset %2)"),
                              {ByteText(found.notUtf8->byte),
                               std::to_string(found.notUtf8->offset)}));
  }
  if (asWindows1252) {
    bytes = DecodedWhole(bytes, name, kWindows1252);
    encoding = {kWindows1252, false};
  } else if (!question) {
    question = NotUtf8Text{name, found.notUtf8->byte, found.notUtf8->offset};
  }
  return {};
}

}  // namespace

TextFromFiles ReadTextFiles(const FileList& files, std::int64_t limit, bool asWindows1252,
                            JobState* job) {
  std::int64_t total = 0;
  for (const GObjectPtr<GFile>& each : files) {
    GFile* file = each.Get();
    std::int64_t size = 0;
    if (std::string refusal = CheckKind(file, size); !refusal.empty()) {
      return FilesRefused{std::move(refusal)};
    }
    total += size;
    if (total > limit && files.size() == 1) {
      if (const GText path(g_file_get_path(file)); !path.View().empty()) {
        return FileTooLarge{std::string(path.View()), ShownName(file), total};
      }
    }
    if (total > limit) {
      return FilesRefused{TooLarge(file, total, &each != &files.front(), limit)};
    }
  }
  if (job != nullptr) job->total = total;
  TextsRead result;
  std::optional<NotUtf8Text> question;
  std::string bytes;
  for (const GObjectPtr<GFile>& each : files) {
    if (job != nullptr) job->count = &each - files.data();
    bytes.clear();
    bool stopped = false;
    std::string refusal = Append(
        each.Get(), bytes, limit - static_cast<std::int64_t>(result.text.size()), job, stopped);
    if (stopped) return ReadStopped{};
    // A compressed file goes in as its text; one whose text is too large waits for the click,
    // as a large file does, and is split as it streams.
    bool tooLarge = false;
    if (refusal.empty()) {
      refusal = Decompress(each.Get(), bytes,
                           limit - static_cast<std::int64_t>(result.text.size()), tooLarge);
    }
    if (tooLarge) {
      const GText path(g_file_get_path(each.Get()));
      if (files.size() == 1 && !path.View().empty()) {
        return FileTooLarge{std::string(path.View()), ShownName(each.Get()), total};
      }
      refusal = TooLarge(each.Get(), std::nullopt, &each != &files.front(), limit);
    }
    TextEncoding encoding;
    if (refusal.empty()) refusal = Decode(each.Get(), bytes, asWindows1252, question, encoding);
    if (!refusal.empty()) return FilesRefused{std::move(refusal)};
    if (&each == &files.front()) result.encoding = encoding;
    result.text += bytes;
  }
  if (question) return *question;  // nothing goes in before the question is answered
  return result;
}

std::string ShownName(GFile* file) {
  return std::string(GText(g_file_get_parse_name(file)).View());
}

std::string SizeForPeople(std::int64_t bytes) {
  constexpr std::int64_t kMiB = std::int64_t{1} << 20;
  constexpr std::int64_t kGiB = std::int64_t{1} << 30;
  char text[32];
  if (bytes >= kGiB) {
    std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / kGiB);
  } else if (bytes >= kMiB && bytes % kMiB == 0) {
    std::snprintf(text, sizeof text, "%lld MiB", static_cast<long long>(bytes / kMiB));
  } else if (bytes >= kMiB) {
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / kMiB);
  } else {
    return TrCounted("%1 Byte", "%1 Bytes", bytes);
  }
  return text;
}

std::string Windows1252Question(const NotUtf8Text& file) {
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", file.byte);
  return Fill(Tr("„%1“ ist kein UTF-8-Text (Byte %2 an Stelle %3).\nAls Windows-1252 gelesen, ist "
                 "es Text: mit Umlauten, € und typografischen Anführungszeichen."),
              {file.shownName, byte, std::to_string(file.offset + 1)});
}

}  // namespace varkello::ui
