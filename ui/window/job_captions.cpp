// The captions of the main window's jobs, counts grouped as the language writes them.
#include "ui/window/job_captions.h"

#include <algorithm>
#include <utility>

#include "core/base/message_catalogue.h"
#include "ui/files/text_files.h"

namespace varkello::ui {
namespace {

// " · P % von GRÖSSE · noch etwa T": how far a job over bytes is, as far as can be told.
std::string ShareDone(const JobState& state, std::optional<std::chrono::seconds> left) {
  std::string share;
  if (const std::int64_t total = state.total; total > 0) {
    share =
        // A converted text can be longer than its file: the share stops at all of it.
        " \u00b7 " + Fill(Tr("%1 % von %2"),
                          {std::to_string(std::min<std::int64_t>(state.done, total) * 100 / total),
                           SizeForPeople(total)});
  }
  if (left) {
    const auto seconds = left->count();
    share += " \u00b7 " + Fill(Tr("noch etwa %1"),
                               {seconds < 90 ? std::to_string(seconds) + " s"
                                             : std::to_string((seconds + 30) / 60) + " min"});
  }
  return share;
}

}  // namespace

// "Speichere Datei N von M …" while a text is saved.
std::string SavingCaption(const JobState& state, std::optional<std::chrono::seconds>) {
  if (state.total == 0) return Tr("Zähle die Dateien …");  // the run counts them first
  return Fill(Tr("Speichere Datei %1 von %2 …"),
              {GroupedNumber(state.done), GroupedNumber(state.total)});
}

std::string TakingBackCaption(const JobState& state, std::optional<std::chrono::seconds>) {
  return Fill(Tr("Lösche Datei %1 von %2 …"),
              {GroupedNumber(state.done), GroupedNumber(state.total)});
}

// "Speichere Datei N · P % von GRÖSSE · noch etwa T" while a file is split directly.
std::string SplittingFileCaption(const JobState& state, std::optional<std::chrono::seconds> left) {
  return Fill(Tr("Speichere Datei %1"), {GroupedNumber(state.count + 1)}) + ShareDone(state, left);
}

// "Lese „NAME“ · P % von GRÖSSE · noch etwa T" while files are read into the text area.
JobView::Caption ReadingCaption(std::vector<std::string> names) {
  return
      [names = std::move(names)](const JobState& state, std::optional<std::chrono::seconds> left) {
        const auto index = static_cast<std::size_t>(state.count.load());
        return Fill(Tr("Lese „%1“"), {names[std::min(index, names.size() - 1)]}) +
               ShareDone(state, left);
      };
}

}  // namespace varkello::ui
