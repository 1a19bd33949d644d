// The wording of the click's forecast.
#include "ui/click_forecast.h"

#include "core/byte_size.h"
#include "core/delimiter.h"
#include "core/message_catalogue.h"

namespace varkello::ui {
namespace {

// The file's own name, without the folders before it.
std::string_view NameOf(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// "Optionen: …" for the options that are on; empty when none is.
std::string OptionsNote(const SplitRules& rules) {
  std::string note;
  auto add = [&note](const std::string& option) {
    note += (note.empty() ? "" : " \u00b7 ") + option;
  };
  if (rules.wholeDelimiter) add(Tr("ganze Zeichenfolge trennt"));
  if (rules.quotes == QuoteRule::Off) add(Tr("Anführungszeichen ohne Schutz"));
  if (rules.quotes == QuoteRule::Csv) add(Tr("Anführungszeichen wie in CSV"));
  if (rules.trim) add(Tr("Leerraum am Rand entfernt"));
  if (rules.skipEmpty) add(Tr("leere Stücke übersprungen"));
  if (rules.width.kind != NumberWidth::Kind::Plain) add(Tr("Nummern gleich breit"));
  if (rules.chunks) {
    const Chunking& chunks = *rules.chunks;
    if (chunks.piecesPerFile > 0) {
      add(Fill(TrPlural("%1 Stück je Datei", "%1 Stücke je Datei", chunks.piecesPerFile),
               {GroupedNumber(chunks.piecesPerFile)})
              .c_str());
    }
    if (chunks.bytesPerFile > 0) {
      add(Fill(Tr("höchstens %1 je Datei"), {ByteSizeText(chunks.bytesPerFile)}).c_str());
    }
    if (chunks.header) add(Tr("erstes Stück als Kopf in jeder Datei"));
  }
  return note.empty() ? "" : "\n" + Fill(Tr("Optionen: %1"), {note});
}

}  // namespace

std::string FailedClickForecast(std::string_view delimiterText, const std::string& failure) {
  // An empty delimiter wins over the failure, whose text is then not shown.
  if (delimiterText.empty()) return Tr("Kein Trennzeichen angegeben");
  return Fill(Tr("Ein Klick meldet: %1"), {failure});
}

std::string InvisibleCharacterName(std::string_view character) {
  if (character == " ") return Tr("Leerzeichen");
  if (character == "\t") return Tr("Tabulator");
  if (character == "\n") return Tr("Zeilenumbruch");
  if (character == "\r") return Tr("Wagenrücklauf");
  return "";
}

std::string DelimiterName(std::string_view delimiterText, const SplitRules& rules) {
  if (delimiterText.empty()) return "";
  // Here only the first character cuts, so what follows it has no say: a space followed by x is
  // still named "Leerzeichen".
  if (!rules.wholeDelimiter) return InvisibleCharacterName(FirstCharacter(delimiterText));
  if (delimiterText.find_first_not_of("\r\n") == std::string_view::npos) {
    std::size_t breaks = 0;  // CR LF counts as one, as the cut counts it
    // The extra step skips the LF of a pair: CR LF CR LF moves at from 0 to 2 to 4 and counts 2,
    // while LF CR is no pair and also counts 2.
    for (std::size_t at = 0; at < delimiterText.size(); ++at, ++breaks) {
      if (delimiterText.substr(at, 2) == "\r\n") ++at;
    }
    // A lone CR counts as a break too, so as a whole delimiter it is named "Zeilenumbruch", not
    // "Wagenrücklauf". Three or more breaks fall through to the length test below.
    if (breaks == 1) return InvisibleCharacterName("\n");
    if (breaks == 2) return Tr("Leerzeile");
  }
  // Only a delimiter of a single character can have a name here; a comma followed by a space is
  // longer than its first character and gives an empty result.
  return FirstCharacter(delimiterText).size() == delimiterText.size()
             ? InvisibleCharacterName(delimiterText)
             : "";
}

std::string ClickForecast(const SplitPlan& plan, std::string_view delimiterText,
                          const SplitRules& rules) {
  std::string text = Fill(TrPlural("Legt %1 Datei an", "Legt %1 Dateien an", plan.files),
                          {GroupedNumber(plan.files)});
  if (plan.files > 0) text += ": " + plan.firstPath;
  if (plan.files > 1) text += " \u2026 " + plan.lastPath;
  if (plan.replaced > 0) {
    text += " \u00b7 " + Fill(Tr("ersetzt %1 vorhandene"), {GroupedNumber(plan.replaced)});
  }
  if (plan.older > 0) {
    std::string names(NameOf(plan.firstOlderPath));
    if (plan.older > 1) (names += " \u2026 ") += NameOf(plan.lastOlderPath);
    text += " \u00b7 " + Fill(TrPlural("%1 ältere (%2) bleibt liegen",
                                       "%1 ältere (%2) bleiben liegen", plan.older),
                              {GroupedNumber(plan.older), names});
  }
  const std::string_view first = FirstCharacter(delimiterText);
  if (!rules.wholeDelimiter && first.size() < delimiterText.size()) {
    const std::string invisible = InvisibleCharacterName(first);
    text += invisible.empty()
                ? "\n" + Fill(Tr("Nur das erste Zeichen „%1“ trennt."), {first})
                : "\n" + Fill(Tr("Nur das erste Zeichen, ein %1, trennt."), {invisible});
  }
  if (plan.quotedPieces > 0) {
    text += "\n" + Fill(TrPlural("%1 Stück beginnt mit einem Anführungszeichen: es endet am "
                                 "schließenden, die Anführungszeichen fallen weg",
                                 "%1 Stücke beginnen mit einem Anführungszeichen: sie enden am "
                                 "schließenden, die Anführungszeichen fallen weg",
                                 plan.quotedPieces),
                        {GroupedNumber(plan.quotedPieces)});
  }
  if (plan.unlockable) {
    text += "\n" + Fill(Tr("Das Verzeichnis „%1“ lässt sich nicht sperren: ein anderer Lauf "
                           "könnte gleichzeitig hineinschreiben."),
                        {plan.unlockable->folder});
  }
  return text + OptionsNote(rules);
}

}  // namespace varkello::ui
