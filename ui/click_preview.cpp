// The click preview's wording.
#include "ui/click_preview.h"

#include "core/delimiter.h"

namespace varkello::ui {
namespace {

// The file's own name, without the folders before it.
std::string_view NameOf(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// "Optionen: …" for the options that are on; empty when none is.
std::string OptionsNote(const SplitRules& rules) {
  std::string note;
  // Takes note by reference and writes the dot before each option but the first, so the calls
  // below need not know which of them comes first.
  auto add = [&note](const char* option) {
    note += (note.empty() ? "" : " \u00b7 ") + std::string(option);
  };
  if (rules.wholeDelimiter) add("ganze Zeichenfolge trennt");
  if (!rules.quotes) add("Anführungszeichen ohne Schutz");
  if (rules.trim) add("Leerraum am Rand entfernt");
  if (rules.skipEmpty) add("leere Stücke übersprungen");
  if (rules.width.kind != NumberWidth::Kind::Plain) add("Nummern gleich breit");
  return note.empty() ? "" : "\nOptionen: " + note;
}

}  // namespace

std::string GermanNumber(std::int64_t count) {
  // The sign is split off first so that it does not count as a digit in the grouping: -1000
  // becomes "-1.000".
  const std::string digits = std::to_string(count < 0 ? -count : count);
  std::string grouped = count < 0 ? "-" : "";
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // A dot goes in wherever the digits still to come are a multiple of three, except at the very
    // start: 180001 has six digits, so only k = 3 gets one, giving "180.001".
    if (k > 0 && (digits.size() - k) % 3 == 0) grouped += '.';
    grouped += digits[k];
  }
  return grouped;
}

std::string InvisibleCharacterName(std::string_view character) {
  if (character == " ") return "Leerzeichen";
  if (character == "\t") return "Tabulator";
  if (character == "\n") return "Zeilenumbruch";
  if (character == "\r") return "Wagenrücklauf";
  return "";
}

std::string DelimiterName(std::string_view delimiterText, const SplitRules& rules) {
  if (delimiterText.empty()) return "";
  if (!rules.wholeDelimiter) return InvisibleCharacterName(FirstCharacter(delimiterText));
  // True only for text made of CR and LF alone; the empty text, which would also pass, has
  // returned above.
  if (delimiterText.find_first_not_of("\r\n") == std::string_view::npos) {
    std::size_t breaks = 0;  // CR LF counts as one, as the cut counts it
    // Steps over both characters of a CR LF pair at once, so CR LF counts 1 and LF LF counts 2. At
    // the last character substr just returns the one that is left.
    for (std::size_t at = 0; at < delimiterText.size(); ++at, ++breaks) {
      if (delimiterText.substr(at, 2) == "\r\n") ++at;
    }
    if (breaks == 1) return InvisibleCharacterName("\n");
    if (breaks == 2) return "Leerzeile";
  }
  return FirstCharacter(delimiterText).size() == delimiterText.size()
             ? InvisibleCharacterName(delimiterText)
             : "";
}

std::string DescribeClick(const SplitPlan& plan, std::string_view delimiterText,
                          const SplitRules& rules) {
  // Only a count of 1 takes the singular, so an empty plan reads "Legt 0 Dateien an", with no path
  // after it.
  std::string text =
      "Legt " + GermanNumber(plan.files) + (plan.files == 1 ? " Datei" : " Dateien") + " an";
  if (plan.files > 0) text += ": " + plan.firstPath;
  if (plan.files > 1) text += " \u2026 " + plan.lastPath;
  if (plan.replaced > 0) text += " \u00b7 ersetzt " + GermanNumber(plan.replaced) + " vorhandene";
  if (plan.older > 0) {
    text += " \u00b7 " + GermanNumber(plan.older) + " ältere (";
    text += NameOf(plan.firstOlderPath);
    // The right-hand += runs first and joins dots and name in a temporary string, which is then
    // appended to text.
    if (plan.older > 1) text += std::string(" \u2026 ") += NameOf(plan.lastOlderPath);
    text += plan.older == 1 ? ") bleibt liegen" : ") bleiben liegen";
  }
  const std::string_view first = FirstCharacter(delimiterText);
  if (!rules.wholeDelimiter && first.size() < delimiterText.size()) {
    // An invisible character would show as nothing between the quotation marks, so it is named
    // instead; any other is shown as it is.
    const std::string invisible = InvisibleCharacterName(first);
    text += invisible.empty()
                ? "\nNur das erste Zeichen \u201e" + std::string(first) + "\u201c trennt."
                : "\nNur das erste Zeichen, ein " + invisible + ", trennt.";
  }
  if (plan.unlockable) {
    text += "\nDas Verzeichnis \u201e" + plan.unlockable->folder +
            "\u201c l\u00e4sst sich nicht sperren: ein anderer Lauf k\u00f6nnte gleichzeitig "
            "hineinschreiben.";
  }
  // The options come last and bring their own line break, or nothing when none is on.
  return text + OptionsNote(rules);
}

}  // namespace varkello::ui
