// Reading files for the text area. Sizes are checked from the file system before any byte is read,
// so a 2 GiB log is refused at once; the read itself stops one byte past the limit, for files that
// grow meanwhile and for virtual files that report no size.
#include "ui/text_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "ui/components/gobject_ptr.h"

namespace varkello::ui {
namespace {

constexpr gsize kReadChunk = gsize{1} << 20;

struct GErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

std::string DisplayName(GFile* file) {
  return std::string(GText(g_file_get_parse_name(file)).View());
}

std::string Refusal(GFile* file, std::string_view reason) {
  return "Unable to insert file \"" + DisplayName(file) + "\": " + std::string(reason);
}

// GIO's messages name the file again; the common reasons read as the system's own words instead.
std::string Reason(const GError* error) {
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_NOT_FOUND:
        return "No such file or directory";
      case G_IO_ERROR_PERMISSION_DENIED:
        return "Permission denied";
      case G_IO_ERROR_IS_DIRECTORY:
        return "Is a directory";
      default:
        break;
    }
  }
  return error->message;
}

// how: "It holds 2.0 GiB, more than", "It holds more than"
std::string TooLarge(GFile* file, const std::string& how, std::int64_t limit) {
  return Refusal(file, how + " the " + SizeForPeople(limit) +
                           " the text area takes. varkello-split splits files of any size.");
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
      return Refusal(file, "Is a directory");
    case G_FILE_TYPE_SPECIAL:  // a FIFO would block the window; a device never ends
      return Refusal(file, "Not a regular file");
    default:
      break;
  }
  size = g_file_info_get_size(info.Get());
  return {};
}

// Appends the file's bytes to text, reading at most up to limit plus one byte.
std::string Append(GFile* file, std::string& text, std::int64_t limit) {
  GError* raw = nullptr;
  const GObjectPtr<GFileInputStream> stream =
      GObjectPtr<GFileInputStream>::Adopt(g_file_read(file, nullptr, &raw));
  ErrorPtr error(raw);
  if (!stream) return Refusal(file, Reason(error.get()));
  while (true) {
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
    if (!ok) return Refusal(file, Reason(error.get()));
    if (static_cast<std::int64_t>(text.size()) > limit) {
      return TooLarge(file, "It holds more than", limit);
    }
    if (got < want) return {};
  }
}

std::string CheckText(GFile* file, std::string_view text) {
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    const auto offset = static_cast<const char*>(nul) - text.data();
    return Refusal(file, "Contains a NUL byte (at offset " + std::to_string(offset) +
                             "), which the text area cannot hold");
  }
  const char* end = nullptr;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end)) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*end));
    return Refusal(file, "Not UTF-8 text (byte " + std::string(byte) + " at offset " +
                             std::to_string(end - text.data()) + ")");
  }
  return {};
}

}  // namespace

TextFromFiles ReadTextFiles(const FileList& files, std::int64_t limit) {
  std::int64_t total = 0;
  for (const GObjectPtr<GFile>& each : files) {
    GFile* file = each.Get();
    std::int64_t size = 0;
    if (std::string refusal = CheckKind(file, size); !refusal.empty()) return {{}, refusal, {}};
    total += size;
    if (total > limit && files.size() == 1) {
      if (const GText path(g_file_get_path(file)); !path.View().empty()) {
        return {{}, {}, FileTooLarge{std::string(path.View()), DisplayName(file), total}};
      }
    }
    if (total > limit) {
      const std::string how =
          &each == &files.front()
              ? "It holds " + SizeForPeople(total) + ", more than"
              : "With the files before it, it makes " + SizeForPeople(total) + ", more than";
      return {{}, TooLarge(file, how, limit), {}};
    }
  }
  TextFromFiles result;
  for (const GObjectPtr<GFile>& each : files) {
    const std::size_t start = result.text.size();
    std::string refusal = Append(each.Get(), result.text, limit);
    if (refusal.empty()) {
      refusal = CheckText(each.Get(), std::string_view(result.text).substr(start));
    }
    if (!refusal.empty()) return {{}, std::move(refusal), {}};
  }
  return result;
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
    std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
  }
  return text;
}

}  // namespace varkello::ui
