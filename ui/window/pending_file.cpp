// A file too large for the text area waits there for the click, which splits it as it lies on
// disk: how it comes, goes, and is split.
#include <memory>
#include <optional>
#include <string>

#include "core/base/message_catalogue.h"
#include "core/run/prepared_run.h"
#include "core/text/text_check.h"
#include "ui/components/job_progress.h"
#include "ui/components/message_box.h"
#include "ui/window/job_captions.h"
#include "ui/files/text_files.h"
#include "ui/window/unit1.h"

namespace varkello::ui {
namespace {

// What the text area says while a file too large for it waits for the click.
std::string PendingFileNote(const FileTooLarge& file) {
  return Fill(Tr("„%1“ (%2) ist zu groß für das Textfeld und wird beim Klick auf „Text splitten "
                 "und speichern“ direkt gesplittet, so wie die Datei ist.\n\nUm die Datei "
                 "wieder herauszunehmen: „Datei entfernen“ im Kontextmenü, „Felder leeren“ oder "
                 "einfach hier tippen."),
              {file.shownName, SizeForPeople(file.size)});
}

}  // namespace

void TForm1::HoldForTheClick(const FileTooLarge& file) {
  std::string textBefore =
      session_.pendingFile ? std::move(session_.pendingFile->textBefore) : std::string(Memo1.Text().View());
  ShowPendingFile(PendingFile{file, {}, {}, std::move(textBefore)});
}

void TForm1::ShowPendingFile(PendingFile pending) {
  Memo1.SetText(PendingFileNote(pending.file));
  Memo1.SetReadOnly(true);
  session_.pendingFile = std::move(pending);
}

void TForm1::Memo1RemoveFileClick() { LetGoOfPendingFile(); }

void TForm1::LetGoOfPendingFile(bool restore) {
  if (!session_.pendingFile) return;
  const std::string textBefore = std::move(session_.pendingFile->textBefore);
  session_.pendingFile.reset();
  Memo1.SetReadOnly(false);
  if (restore) Memo1.SetText(textBefore);
}

void TForm1::SplitPendingFile() {
  const PendingFile& pending = *session_.pendingFile;
  if (pending.encoding.empty()) {
    if (!pending.findings) {
      CheckPendingFileThenSplit();
      return;
    }
    if (const auto& notUtf8 = pending.findings->notUtf8;
        notUtf8 && pending.findings->readsAsWindows1252) {
      // Copied: the question's loop runs other handlers, which may let go of the file.
      const std::string path = pending.file.path;
      const NotUtf8Text question{pending.file.shownName, notUtf8->byte, notUtf8->offset};
      if (ShowChoiceBox(Window(), GTK_MESSAGE_QUESTION, Windows1252Question(question),
                        {Tr("Abbrechen"), Tr("Als Windows-1252 splitten")}) != 1) {
        return;
      }
      if (!session_.pendingFile || session_.pendingFile->file.path != path) return;
      session_.pendingFile->encoding = kWindows1252;
      ForecastButton1Click();  // the converted text may cut otherwise
    }
  }
  SplitFileDirectly(session_.pendingFile->file.path, session_.pendingFile->encoding);
}

// A click that came before the forecast had read the file whole: it is read here, as a job that
// can be stopped, and the click goes on once its findings are in.
void TForm1::CheckPendingFileThenSplit() {
  const std::string path = session_.pendingFile->file.path;
  auto findings = std::make_shared<std::optional<TextFindings>>();  // set once read whole
  static_cast<void>(StartJob(
      *this, {ReadingCaption({session_.pendingFile->file.shownName}), Tr("Abbrechen")},
      [path, findings](JobState& state) {
        OpenedText text({path, {}, {}, nullptr}, Utf8Mark::drop);  // as the text area reads it
        CheckedText checked(text);
        state.total = static_cast<std::int64_t>(text.Size().value_or(0));
        for (TextSource::Block block = checked.Next(); !block.end; block = checked.Next()) {
          state.done += static_cast<std::int64_t>(block.bytes.size());
          if (state.stopRequested) return;
        }
        *findings = checked.Findings();
      },
      [this, path, findings](const JobEnd& end) {
        if (end.failed || !*findings || CloseAsked()) return;
        if (!session_.pendingFile || session_.pendingFile->file.path != path) return;
        session_.pendingFile->findings = **findings;
        SplitPendingFile();
      }));
}

}  // namespace varkello::ui
