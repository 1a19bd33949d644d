// "Mehrere Stücke je Datei…": the box that sets how many pieces go in a file, how large a file may
// be, whether the first piece is a header in each, or a number of files the pieces are cut into
// (equal parts) or dealt out to in turn.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "core/rules/split_rules.h"

namespace varkello::ui {

// What the box's fields say. Nothing for one piece a file (1 piece, no size, no header), as
// without the box; with a size, a count of 1 means as many pieces as fit.
struct ChunkingFields {
  double pieces = 1;
  std::string size;  // empty: no limit
  bool header = false;
  double files = 0;  // 0: no number of files
  bool inTurn = false;  // the pieces dealt out to the files in turn, not in equal parts
};
// Fails with nothing when the size is not one (the box then says so and stays).
std::optional<std::optional<Chunking>> ChunkingOf(const ChunkingFields& fields);

// Shows the box over parent with the setting now in force; gives back the new setting once OK
// is pressed with a valid size, or nothing when it is cancelled.
std::optional<std::optional<Chunking>> AskForChunking(GtkWindow* parent,
                                                      const std::optional<Chunking>& now);

}  // namespace varkello::ui
