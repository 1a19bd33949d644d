// "Eine Datei je Schlüssel…": the box that sets what picks each record's file, a column or a
// pattern, with a preview of the keys found as it is typed.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "core/rules/split_rules.h"

namespace varkello::ui {

// What the box's fields say: the column (a number, or a name in the header), the separator
// (0 for automatic, else its character), or a pattern instead of a column. Nothing set: no key.
struct KeyFields {
  std::string column;
  char separator = 0;
  std::string pattern;
};
std::optional<KeyRule> KeyRuleOf(const KeyFields& fields);

// The preview line for text under rules (the window's delimiter and options) with key:
// "Schlüssel: Berlin, Hamburg, München … 12 Schlüssel", or what is wrong. A stop ends it with
// TextStopped.
std::string KeyPreview(const std::string& delimiter, SplitRules rules,
                       const std::optional<KeyRule>& key, std::string_view text,
                       const std::atomic<bool>* stop = nullptr);

// Shows the box over parent with the setting now in force; gives back the new setting once OK
// is pressed, or nothing when it is cancelled. The preview reads text by the window's delimiter
// and rules; with a header, the column offers the header's fields.
std::optional<std::optional<KeyRule>> AskForKeys(GtkWindow* parent,
                                                 const std::optional<KeyRule>& now,
                                                 const std::string& delimiter,
                                                 const SplitRules& rules, std::string_view text);

}  // namespace varkello::ui
