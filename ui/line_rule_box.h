// "Neues Stück bei Zeilen, die passen…": the box that sets the pattern a line must match to cut,
// whether the piece begins at that line or ends after it, and shows what the pattern finds.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/split_rules.h"

namespace varkello::ui {

// The line under the pattern: the first three lines of text that match it ("Passt auf: „# Eins“,
// …"), that none does, or the pattern's error; for an empty pattern, that the delimiter cuts
// again.
std::string MatchPreview(std::string_view pattern, std::string_view text);

// Shows the box over parent with the rule now in force, previewing its matches in text; gives
// back the new rule once OK is pressed (none when the pattern was emptied: the delimiter cuts
// again), or nothing when it is cancelled or the pattern does not compile.
std::optional<std::optional<LineRule>> AskForLineRule(GtkWindow* parent,
                                                      const std::optional<LineRule>& now,
                                                      std::string_view text);

}  // namespace varkello::ui
