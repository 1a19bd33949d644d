// gettext's catalogue of the program's texts.
#include "core/base/message_catalogue.h"

#include <libintl.h>

#include <filesystem>
#include <vector>

namespace varkello {
namespace {

// Where the catalogues lie relative to the running program: <prefix>/bin/varkello next to
// <prefix>/share/locale. A moved installation or the build tree thus finds its own.
std::string LocaleDirectoryBesideTheProgram() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path beside = program.parent_path().parent_path() / "share" / "locale";
  return std::filesystem::is_directory(beside, error) ? beside.string() : std::string();
}

}  // namespace

void OpenMessageCatalogue() {
  std::string directory = LocaleDirectoryBesideTheProgram();
  if (directory.empty()) directory = VARKELLO_LOCALE_DIRECTORY;
  bindtextdomain(kMessageDomain, directory.c_str());
  bind_textdomain_codeset(kMessageDomain, "UTF-8");
}

const char* Tr(const char* german) { return dgettext(kMessageDomain, german); }

std::string TrPlural(const char* germanSingular, const char* germanPlural, std::int64_t count) {
  // ngettext takes an unsigned long; what matters is whether it is 1.
  const auto n = static_cast<unsigned long>(count < 0 ? -count : count);
  return dngettext(kMessageDomain, germanSingular, germanPlural, n);
}

std::string GroupedNumber(std::int64_t count) {
  // The separator is the language's, not the locale's numbers: under C the window is German.
  const std::string separator = TrIn("thousands separator", ".");
  const std::string digits = std::to_string(count < 0 ? -count : count);
  std::string grouped = count < 0 ? "-" : "";
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) grouped += separator;
    grouped += digits[k];
  }
  return grouped;
}

std::string TrCounted(const char* germanSingular, const char* germanPlural, std::int64_t count) {
  return Fill(TrPlural(germanSingular, germanPlural, count), {GroupedNumber(count)});
}

const char* TrIn(const char* context, const char* german) {
  // The catalogue keys a text with a context as "context\004text", as msgfmt writes it.
  const std::string key = std::string(context) + '\004' + german;
  const char* found = dgettext(kMessageDomain, key.c_str());
  return found == key.c_str() ? german : found;
}

std::string Fill(std::string_view text, std::initializer_list<std::string_view> values) {
  const std::vector<std::string_view> given(values);
  std::string filled;
  filled.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (text[at] == '%' && next == '%') {
      filled += '%';
      ++at;
    } else if (text[at] == '%' && next >= '1' && next <= '9' &&
               static_cast<std::size_t>(next - '1') < given.size()) {
      filled += given[static_cast<std::size_t>(next - '1')];
      ++at;
    } else {
      filled += text[at];
    }
  }
  return filled;
}

}  // namespace varkello
