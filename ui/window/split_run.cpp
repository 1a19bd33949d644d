// The main window's run: a split as a job, the box that tells how it ended, and taking it back.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/message_catalogue.h"
#include "core/files/created_files.h"
#include "core/rules/operation_defaults.h"
#include "core/run/prepared_run.h"
#include "core/run/split_and_save.h"
#include "ui/window/click_forecast.h"
#include "ui/files/absolute_path.h"
#include "ui/components/job_progress.h"
#include "ui/components/message_box.h"
#include "ui/components/open_location.h"
#include "ui/components/show_message.h"
#include "ui/window/job_captions.h"
#include "ui/window/unit1.h"

namespace varkello::ui {
namespace {

// The folder the files of a run land in, absolute: the directory, or the folder below it that the
// name start names ("sub/datei").
std::string FolderOfFiles(const std::string& directory, const std::string& nameStart) {
  const std::size_t slash = nameStart.rfind('/');
  const std::string folder =
      slash == std::string::npos ? directory : directory + "/" + nameStart.substr(0, slash);
  const std::string absolute = AbsolutePath(folder, WorkingDirectory());
  return absolute.empty() ? "/" : absolute;
}

}  // namespace

void TForm1::SplitFileDirectly(const std::string& path, const std::string& encoding) {
  auto run = std::make_shared<const PreparedRun>(PrepareRunOfTheWindow(ReadRunRequest()));
  RunSplit(run->Request(), false, [run, path, encoding](JobState& state, SaveControl& control) {
    // Read as the text area reads files; slices keep a UTF-8 byte-order mark as they keep bytes.
    const std::unique_ptr<OpenedText> text = run->OpenText({path, encoding});
    state.total = static_cast<std::int64_t>(text->Size().value_or(0));
    control.onProgress = [&state](const SaveProgress& done) {
      state.done = static_cast<std::int64_t>(done.bytesRead);
      state.count = done.filesWritten;
    };
    return run->Save(*text, control);
  });
}

// The operation runs as a job, so that the windows stay painted and it can be stopped; a failure
// goes on to the error dialog as any other.
void TForm1::RunSplit(const RunRequest& fields, bool countsFiles,
                      std::function<SaveResult(JobState&, SaveControl&)> split) {
  struct Run {
    SaveResult result;
    std::vector<CreatedFile> created;
    std::optional<std::int64_t> total;  // the files counted before the first was written
  };
  auto run = std::make_shared<Run>();
  const std::string folder = FolderOfFiles(fields.directory, fields.nameStart);
  // Refused only while another job runs, which a click cannot start: its input is blocked.
  static_cast<void>(StartJob(
      *this,
      {countsFiles ? SavingCaption : SplittingFileCaption, Tr("Abbrechen"), splitQuietStart},
      [run, countsFiles, split = std::move(split)](JobState& state) {
        SaveControl control;
        control.stopRequested = &state.stopRequested;
        control.wakeSignal = state.wakeSignal;
        control.createdFiles = &run->created;
        try {
          run->result = split(state, control);
        } catch (const RunFailure& failure) {
          run->result = failure.Result();  // what the run did before it, for the take-back
          throw;
        }
        // A stop while counting leaves the total unknown.
        if (countsFiles && (state.total > 0 || !run->result.stopped)) run->total = state.total;
      },
      [this, run, folder](const JobEnd& end) {
        ForecastButton1Click();  // the folder holds other files now
        // Also after a failure: the files before it stay, and can be looked at or taken back.
        session_.lastRun = SplitSession::LastRun{folder, std::move(run->created), run->result.FilesReplaced()};
        if (end.failed) return;
        // Also a run a close stopped is told, with its take-back, before the window goes.
        if (run->result.stopped) {
          OfferToTakeBack(run->result, run->total);
        } else {
          ShowMessage(CompletionMessage(run->result.filesWritten));
        }
      }));
}

// After a stop the files the run created new can be taken back; those it replaced cannot, and the
// box says how many they are.
void TForm1::OfferToTakeBack(const SaveResult& result, std::optional<std::int64_t> total) {
  std::string text =
      total ? Fill(Tr("Abgebrochen. Es wurden %1 von %2 Textdateien angelegt."),
                   {GroupedNumber(result.filesWritten), GroupedNumber(*total)})
            : TrCounted("Abgebrochen. Es wurden %1 Textdateien angelegt.",
                        "Abgebrochen. Es wurden %1 Textdateien angelegt.", result.filesWritten);
  if (const std::int64_t replaced = result.FilesReplaced(); replaced > 0) {
    text += "\n" + TrCounted(
                       "%1 davon haben vorhandene Dateien ersetzt, die sich nicht "
                       "wiederherstellen lassen.",
                       "%1 davon haben vorhandene Dateien ersetzt, die sich nicht "
                       "wiederherstellen lassen.",
                       replaced);
  }
  if (!result.removedFile.empty()) {
    text += "\n" + Fill(Tr("Die unvollständige Datei „%1“ wurde entfernt."), {result.removedFile});
  }
  std::vector<std::string> buttons{GTK_STOCK_OK, Tr("Ordner öffnen")};
  if (result.filesCreated > 0) buttons.emplace_back(Tr("Angelegte Dateien löschen"));
  // The folder opens beside the box, which stays for its take-back.
  const std::optional<std::size_t> choice = ShowChoiceBox(
      Window(), GTK_MESSAGE_INFO, text, buttons, {1, [this] { OpenFolderClick(); }});
  if (choice == 2) TakeBackCreatedFiles(false);
}

void TForm1::OpenFolderClick() {
  if (!session_.lastRun) return;
  const std::string reason = OpenWithDefaultApplication(Window(), session_.lastRun->folder);
  if (!reason.empty()) {
    ShowWarningBox(Window(), Fill(Tr("Der Ordner „%1“ lässt sich nicht öffnen: %2"),
                                  {session_.lastRun->folder, reason}));
  }
}

// Asked first, "Abbrechen" the default: the menu item is one click away from the folder's menu.
void TForm1::RemoveCreatedFilesClick() {
  if (!session_.lastRun || session_.lastRun->created.empty()) return;
  const auto files = static_cast<std::int64_t>(session_.lastRun->created.size());
  const std::optional<std::size_t> choice =
      ShowChoiceBox(Window(), GTK_MESSAGE_QUESTION,
                    TrCounted("%1 Datei löschen?", "%1 Dateien löschen?", files),
                    {Tr("Abbrechen"), Tr("Löschen")});
  if (choice == 1) TakeBackCreatedFiles(true);
}

// Taking back many thousand files takes seconds: it runs as a job, which shows how far it is and
// can be stopped; the files not reached stay offered.
void TForm1::TakeBackCreatedFiles(bool sayReplaced) {
  if (!session_.lastRun) return;
  struct TakeBack {
    std::vector<CreatedFile> files;
    TakenBack taken;
  };
  auto job = std::make_shared<TakeBack>(TakeBack{session_.lastRun->created, {}});
  static_cast<void>(StartJob(
      *this, {TakingBackCaption, Tr("Abbrechen"), splitQuietStart},
      [job](JobState& state) {
        state.total = static_cast<std::int64_t>(job->files.size());
        job->taken = RemoveCreatedFiles(job->files, [&state](std::size_t examined) {
          state.done = static_cast<std::int64_t>(examined);
          return !state.stopRequested.load();
        });
      },
      [this, job, sayReplaced](const JobEnd& end) {
        if (!end.failed) TellTakenBack(job->taken, sayReplaced);
      }));
}

void TForm1::TellTakenBack(const TakenBack& taken, bool sayReplaced) {
  if (!session_.lastRun) return;
  session_.ForgetTakenBack(taken.examined);
  const std::vector<CreatedFile>& created = session_.lastRun->created;
  if (!taken.heldBy.empty()) {
    // Not now, and no failure: the files stay offered for a later try.
    ShowWarningBox(Window(), Fill(Tr("Die angelegten Dateien lassen sich jetzt nicht löschen: "
                                     "Ein anderer Lauf oder ein anderes Programm sperrt den "
                                     "Ordner „%1“. Das Menü des Verzeichnisfelds bietet sie "
                                     "weiter an."),
                                  {session_.lastRun->folder}));
    ForecastButton1Click();  // the folder may hold other files now
    return;
  }
  std::string text = TrCounted("Es wurden %1 angelegte Dateien gelöscht.",
                               "Es wurden %1 angelegte Dateien gelöscht.", taken.removed);
  if (!created.empty()) {
    text += "\n" + TrCounted("%1 angelegte Datei bleibt; das Menü des Verzeichnisfelds bietet sie "
                             "weiter an.",
                             "%1 angelegte Dateien bleiben; das Menü des Verzeichnisfelds bietet "
                             "sie weiter an.",
                             static_cast<std::int64_t>(created.size()));
  }
  if (taken.changed > 0) {
    text += "\n" + TrCounted("%1 seit dem Lauf geänderte Datei bleibt liegen.",
                             "%1 seit dem Lauf geänderte Dateien bleiben liegen.", taken.changed);
  }
  if (const std::int64_t replaced = session_.lastRun->replaced; sayReplaced && replaced > 0) {
    text += "\n" + TrCounted(
                       "%1 ersetzte Datei bleibt liegen; ihr alter Inhalt lässt sich nicht "
                       "wiederherstellen.",
                       "%1 ersetzte Dateien bleiben liegen; ihr alter Inhalt lässt sich "
                       "nicht wiederherstellen.",
                       replaced);
  }
  ForecastButton1Click();  // the folder holds other files now
  ShowMessage(text);
}

}  // namespace varkello::ui
