// "Neues Stück bei Zeilen, die passen…": the box that sets the pattern a line must match to cut,
// whether the piece begins at that line or ends after it, and shows what the pattern finds.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "core/rules/split_rules.h"

namespace varkello::ui {

// The line under the pattern: the first three lines of text that match it, each by its start
// ("Treffer: „# Eins“, …"), that none does, the pattern's error, or that it is too costly for a
// line; for an empty pattern, that the delimiter cuts again. Fails with TextStopped once stop is
// set, looked at before every line.
std::string MatchPreview(std::string_view pattern, std::string_view text,
                         const std::atomic<bool>* stop = nullptr);

// Shows the box over parent with the rule now in force, previewing its matches in text; gives
// back the new rule once OK is pressed (none when the pattern was emptied: the delimiter cuts
// again), or nothing when it is cancelled or the pattern does not compile.
std::optional<std::optional<LineRule>> AskForLineRule(GtkWindow* parent,
                                                      const std::optional<LineRule>& now,
                                                      std::string_view text);

}  // namespace varkello::ui
