// What the main window holds besides its controls' texts, kept apart from the controls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/created_files.h"
#include "core/rules/split_rules.h"
#include "core/run/prepared_run.h"
#include "core/text/text_check.h"
#include "ui/files/text_files.h"

namespace varkello::ui {

// The window's state from click to click: a file waiting for the click, the last run and what it
// may take back, what "Felder leeren" took, the options of the menus, and the count of the last
// forecast. It knows no control: the form reads its fields, asks this for the run they make, and
// shows what this holds.
class SplitSession {
 public:
  // A file too large for the text area, split as it lies on disk when the button is clicked.
  struct PendingFile {
    FileTooLarge file;
    std::string encoding;                  // empty, or what the user chose to read it as
    std::optional<TextFindings> findings;  // once it has been read whole
    std::string textBefore;                // the text area's text, given back when it goes
  };
  // What the last run left: the folder its files went to, absolute, the files it created, and how
  // many it replaced.
  struct LastRun {
    std::string folder;
    std::vector<CreatedFile> created;
    std::int64_t replaced = 0;
  };
  // What "Felder leeren" took, for an undo to bring back: also a file waiting for the click.
  struct EmptiedTexts {
    std::string delimiter, text, nameStart, nameEnd;
    std::optional<PendingFile> pendingFile;
    TextEncoding textEncoding;
  };

  // The run that the fields' texts ask for under the menus' options; the directory as given.
  RunRequest RequestOf(std::string delimiter, std::string directory, std::string nameStart,
                       std::string nameEnd) const;

  // The forecast counted text by request: a click on the same text by the same request takes the
  // count instead of counting again.
  void RememberCount(const RunRequest& request, std::shared_ptr<const std::string> text,
                     std::int64_t files);
  std::optional<std::int64_t> CountFor(const RunRequest& request, std::string_view text) const;

  // The take-back went through the first `examined` files of the last run: those are no longer
  // offered.
  void ForgetTakenBack(std::size_t examined);

  std::optional<PendingFile> pendingFile;
  std::optional<LastRun> lastRun;
  std::optional<EmptiedTexts> emptied;
  SplitRules rules;
  // The encoding of the file whose text went into the text area last: "Wie die Eingabe kodieren"
  // writes in it, and a UTF-8 byte-order mark it began with is kept as the command line keeps it.
  TextEncoding textEncoding;
  // "Titel in den Namen": the files are named name start, number, "-", title, name end.
  bool titlesInNames = false;

 private:
  struct Counted {
    RunRequest request;
    std::shared_ptr<const std::string> text;
    std::int64_t files = 0;
  };
  std::optional<Counted> counted_;
};

}  // namespace varkello::ui
