// What a click on "Text splitten und speichern" will do, in the window's words, for its tooltip
// and for what a screen reader announces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/split_plan.h"

namespace varkello::ui {

// "Legt N Dateien an: FIRST … LAST", then " · ersetzt K vorhandene" and " · M ältere (NAME …
// NAME) bleiben liegen" when there are such, and on a line of its own "Nur das erste Zeichen „X“
// trennt." when the delimiter text holds more than one character (an invisible X named: "Nur das
// erste Zeichen, ein Leerzeichen, trennt.").
std::string DescribeClick(const SplitPlan& plan, std::string_view delimiterText);

// A count as Germans write it: 180.001.
std::string GermanNumber(std::int64_t count);

// The name of a character one cannot see ("Leerzeichen", "Tabulator", "Zeilenumbruch",
// "Wagenrücklauf"); empty for any other.
std::string InvisibleCharacterName(std::string_view character);

}  // namespace varkello::ui
