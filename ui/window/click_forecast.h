// What a click on "Text splitten und speichern" will do, in the window's words, for its tooltip
// and for what a screen reader announces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/rules/split_rules.h"
#include "core/run/prepared_run.h"
#include "core/run/split_plan.h"

namespace varkello::ui {

// "Legt N Dateien an: FIRST … LAST", then " · ersetzt K vorhandene" and " · M ältere (NAME …
// NAME) bleiben liegen" when there are such; on a line of its own "Nur das erste Zeichen „X“
// trennt." when only the first character cuts and the delimiter text holds more (an invisible X
// named: "Nur das erste Zeichen, ein Leerzeichen, trennt."); and on a last line the options that
// are on ("Optionen: ganze Zeichenfolge trennt · …"); before those, when the folder of the files
// cannot be locked, a line that says so.
std::string ClickForecast(const SplitPlan& plan, std::string_view delimiterText,
                          const SplitRules& rules = {});

// What a click that fails before it writes would report: the failure, as the error dialog shows
// it, behind "Ein Klick meldet: "; an empty delimiter field, where the delimiter cuts, is named
// in the window's words.
std::string FailedClickForecast(std::string_view delimiterText, const SplitRules& rules,
                                const std::string& failure);

// Two rules that do not go together, as the window names them: by its menu items.
std::string WindowWordsFor(const RuleConflict& conflict);

// The run a click makes of the fields: fails as PreparedRun does, but names rules that do not go
// together in the window's words.
PreparedRun PrepareRunOfTheWindow(RunRequest request);

// What a line rule does, in the window's words: "Neues Stück vor jeder Zeile, auf die „^#“ passt"
// or "Stück endet nach jeder Zeile, auf die „^#“ passt".
std::string LineRuleWords(const LineRule& rule);

// The name of a character one cannot see ("Leerzeichen", "Tabulator", "Zeilenumbruch",
// "Wagenrücklauf"); empty for any other.
std::string InvisibleCharacterName(std::string_view character);

// The name of a delimiter one cannot see, as the rules cut at it: "Leerzeile" for two line breaks
// cut as a whole text, otherwise the name of its (first) character; empty for a visible one.
std::string DelimiterName(std::string_view delimiterText, const SplitRules& rules);

}  // namespace varkello::ui
