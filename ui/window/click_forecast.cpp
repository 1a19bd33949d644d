// The wording of the click's forecast.
#include "ui/window/click_forecast.h"

#include "core/base/failure.h"
#include "core/base/message_catalogue.h"
#include "core/cut/delimiter.h"
#include "core/rules/byte_size.h"
#include "core/rules/option_table.h"

namespace varkello::ui {
namespace {

// The file's own name, without the folders before it.
std::string_view NameOf(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// The forecast's words for an option of the table that is on in rules; empty when it is off or
// the forecast does not name it.
std::string WordsFor(const OptionDescriptor& option, const SplitRules& rules) {
  if (option.flag != nullptr) return rules.*option.flag ? Tr(option.forecastWords) : "";
  const std::optional<Chunking>& chunks = rules.chunks;
  switch (option.id) {
    case OptionId::splitBefore:
    case OptionId::splitAfter: {
      const bool after = option.id == OptionId::splitAfter;
      if (!rules.lines || (rules.lines->where == LineRule::Where::after) != after) return "";
      return LineRuleWords(*rules.lines);
    }
    case OptionId::name:
      return rules.names.empty() ? "" : Tr("Titel in den Namen");
    case OptionId::quotes:
      if (rules.quotes == QuoteRule::Off) return Tr("Anführungszeichen nicht beachtet");
      if (rules.quotes == QuoteRule::Csv) return Tr("Anführungszeichen wie in CSV");
      return "";
    case OptionId::digits:
      return rules.width.kind != NumberWidth::Kind::Plain ? Tr("Nummern gleich breit") : "";
    case OptionId::piecesPerFile:
      if (!chunks || chunks->piecesPerFile == 0) return "";
      return Fill(TrPlural("%1 Stück je Datei", "%1 Stücke je Datei", chunks->piecesPerFile),
                  {GroupedNumber(chunks->piecesPerFile)});
    case OptionId::bytesPerFile:
      if (!chunks || chunks->bytesPerFile == 0) return "";
      return Fill(Tr("höchstens %1 je Datei"), {ByteSizeText(chunks->bytesPerFile)});
    case OptionId::header:
      return chunks && chunks->header ? Tr("erstes Stück als Kopf in jeder Datei") : "";
    case OptionId::equalFiles:
      if (!chunks || chunks->equalFiles == 0) return "";
      return Fill(TrPlural("%1 Datei etwa gleicher Größe", "%1 Dateien etwa gleicher Größe",
                           chunks->equalFiles),
                  {GroupedNumber(chunks->equalFiles)});
    case OptionId::roundRobin:
      if (!chunks || chunks->roundRobin == 0) return "";
      return Fill(TrPlural("reihum auf %1 Datei", "reihum auf %1 Dateien", chunks->roundRobin),
                  {GroupedNumber(chunks->roundRobin)});
    case OptionId::key:
      if (!rules.keys || !rules.keys->pattern.empty()) return "";
      return Fill(Tr("eine Datei je Schlüssel (Spalte %1)"),
                  {rules.keys->field > 0 ? std::to_string(rules.keys->field)
                                         : "„" + rules.keys->fieldName + "“"});
    case OptionId::keyPattern:
      if (!rules.keys || rules.keys->pattern.empty()) return "";
      return Fill(Tr("eine Datei je Schlüssel (Muster „%1“)"), {rules.keys->pattern});
    case OptionId::compress:
      if (rules.compression.format == Compression::Format::gzip) return Tr("komprimiert (gzip)");
      if (rules.compression.format == Compression::Format::zstd) return Tr("komprimiert (zstd)");
      return "";
    case OptionId::outputEncoding:
      return rules.outputEncoding.kind == OutputEncoding::Kind::input
                 ? Tr("wie die Eingabe kodiert")
                 : "";
    default:
      return "";
  }
}

// "Optionen: …" for the options that are on, in the order of the option table; empty when none
// is.
std::string OptionsNote(const SplitRules& rules) {
  std::string note;
  const OptionDescriptor* previous = nullptr;
  for (const OptionDescriptor& option : OptionTable()) {
    if (previous != nullptr && previous->id == option.id) continue;  // a second form
    previous = &option;
    const std::string words = WordsFor(option, rules);
    if (!words.empty()) note += (note.empty() ? "" : " \u00b7 ") + words;
  }
  return note.empty() ? "" : "\n" + Fill(Tr("Optionen: %1"), {note});
}

}  // namespace

std::string FailedClickForecast(std::string_view delimiterText, const SplitRules& rules,
                                const std::string& failure) {
  if (delimiterText.empty() && !rules.lines) return Tr("Kein Trennzeichen angegeben");
  return Fill(Tr("Ein Klick meldet: %1"), {failure});
}

std::string WindowWordsFor(const RuleConflict& conflict) {
  switch (conflict.Which()) {
    case RuleConflict::Kind::quoteInCsvDelimiter:
      return Tr("Ein Trennzeichen mit Anführungszeichen kann nicht trennen, wenn "
                "„Anführungszeichen überall beachten (CSV)“ gewählt ist.");
    case RuleConflict::Kind::trimInChunks:
      return Tr("„Leerraum am Rand entfernen“ geht nicht mit „Mehrere Stücke je Datei“: Diese "
                "Dateien behalten die Bytes der Stücke, wie sie sind.");
    case RuleConflict::Kind::titleInChunks:
      return Tr("„Titel in den Namen“ geht nicht mit „Mehrere Stücke je Datei“: Eine Datei aus "
                "mehreren Stücken hat keinen eigenen Titel.");
    case RuleConflict::Kind::keyWithLines:
      return Tr("„Eine Datei je Schlüssel“ geht nicht mit „Neues Stück bei Zeilen, die "
                "passen“: Die Stücke sind die Datensätze zwischen den Trennzeichen.");
    case RuleConflict::Kind::keyWithTrim:
      return Tr("„Leerraum am Rand entfernen“ geht nicht mit „Eine Datei je Schlüssel“: Diese "
                "Dateien behalten die Bytes der Stücke, wie sie sind.");
    case RuleConflict::Kind::keyWithTitle:
      return Tr("„Titel in den Namen“ geht nicht mit „Eine Datei je Schlüssel“: Die Dateien "
                "heißen nach ihren Schlüsseln.");
    case RuleConflict::Kind::keyNameWithoutHeader:
      return Tr("Eine Spalte mit Namen braucht „Erstes Stück als Kopf“: Der Kopf nennt die "
                "Spalten.");
    case RuleConflict::Kind::keyNamesWithoutKey:
    case RuleConflict::Kind::roundRobinWithOthers:
    case RuleConflict::Kind::filterWithOthers:  // the command line's alone
      break;
  }
  return conflict.what();
}

PreparedRun PrepareRunOfTheWindow(RunRequest request) {
  try {
    return PreparedRun(std::move(request));
  } catch (const RuleConflict& conflict) {
    throw Failure(WindowWordsFor(conflict));
  }
}

std::string LineRuleWords(const LineRule& rule) {
  if (rule.where == LineRule::Where::after) {
    return Fill(Tr("Stück endet nach jeder Zeile, auf die „%1“ passt"), {rule.pattern});
  }
  return Fill(Tr("Neues Stück vor jeder Zeile, auf die „%1“ passt"), {rule.pattern});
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
  if (!rules.wholeDelimiter) return InvisibleCharacterName(FirstCharacter(delimiterText));
  if (delimiterText.find_first_not_of("\r\n") == std::string_view::npos) {
    std::size_t breaks = 0;  // CR LF counts as one, as the cut counts it
    for (std::size_t at = 0; at < delimiterText.size(); ++at, ++breaks) {
      if (delimiterText.substr(at, 2) == "\r\n") ++at;
    }
    if (breaks == 1) return InvisibleCharacterName("\n");
    if (breaks == 2) return Tr("Leerzeile");
  }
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
  if (!rules.lines && !rules.wholeDelimiter && first.size() < delimiterText.size()) {
    const std::string invisible = InvisibleCharacterName(first);
    text += invisible.empty()
                ? "\n" + Fill(Tr("Nur das erste Zeichen „%1“ trennt."), {first})
                : "\n" + Fill(Tr("Nur das erste Zeichen, ein %1, trennt."), {invisible});
  }
  if (plan.quotedPieces > 0) {
    text += "\n" + Fill(TrPlural("%1 Stück beginnt mit einem Anführungszeichen: Es endet am "
                                 "schließenden Anführungszeichen, beide fallen weg",
                                 "%1 Stücke beginnen mit einem Anführungszeichen: Sie enden am "
                                 "schließenden Anführungszeichen, beide fallen weg",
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
