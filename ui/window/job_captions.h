// What the progress window of the main window's jobs says while they run.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ui/components/job_progress.h"

namespace varkello::ui {

// "Speichere Datei N von M …" while a text is saved.
std::string SavingCaption(const JobState& state, std::optional<std::chrono::seconds>);

// "Speichere Datei N · P % von GRÖSSE · noch etwa T" while a file is split directly.
std::string SplittingFileCaption(const JobState& state, std::optional<std::chrono::seconds> left);

// "Lösche Datei N von M …" while the files of a run are taken back.
std::string TakingBackCaption(const JobState& state, std::optional<std::chrono::seconds>);

// "Lese „NAME“ · P % von GRÖSSE · noch etwa T" while files are read into the text area.
JobView::Caption ReadingCaption(std::vector<std::string> names);

}  // namespace varkello::ui
