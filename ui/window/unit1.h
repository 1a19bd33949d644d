// The main window: the text, the delimiter, the target directory, the file names, the button
// that splits and saves, and the label that empties the fields.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/files/created_files.h"
#include "core/rules/split_rules.h"
#include "core/run/split_and_save.h"
#include "core/text/text_check.h"
#include "ui/components/button.h"
#include "ui/components/edit.h"
#include "ui/components/form.h"
#include "ui/components/job_progress.h"
#include "ui/components/label.h"
#include "ui/components/memo.h"
#include "ui/components/quiet_work.h"
#include "ui/window/split_session.h"
#include "ui/files/text_files.h"

namespace varkello::ui {

class TForm1 : public TForm {
 public:
  explicit TForm1(ScreenScale scale);

  TButton& Button1;
  TEdit& Edit1;  // delimiter
  TEdit& Edit2;  // target directory
  TEdit& Edit3;  // start of the file names
  TEdit& Edit4;  // end of the file names
  TLabel& Label1;
  TLabel& Label2;
  TLabel& Label3;
  TLabel& Label4;  // "Felder leeren": empties the fields when clicked
  TLabel& Label5;
  TLabel& Label6;
  TMemo& Memo1;  // the text to split

  // How long a split works before its progress window shows; shorter ones show the busy cursor.
  std::chrono::milliseconds splitQuietStart{500};

  // Splits the text and saves the pieces; failures go on to the error dialog.
  void Button1Click();
  // Empties every field but the target directory. Ctrl+Z right after brings the texts back.
  void Label4Click();
  // Ctrl+Z: the texts "Felder leeren" emptied, as long as nothing was typed since.
  bool FormKeyDown(guint keyval, GdkModifierType modifiers);
  // Files dropped on the text area go in as their texts at the drop point, or not at all; the
  // reply tells the drop's source which, once the files have been read.
  void Memo1DropFiles(const FileList& files, int offset, const DropReply& reply);
  // Files given when the program starts go in by the rules of a drop, at the cursor.
  void OpenFiles(const FileList& files);
  // "Text aus Datei einfügen…": the chosen files' texts go in at the cursor, as for a drop.
  void Memo1InsertFromFileClick();
  // A folder dropped on the directory field, or the folder of a dropped file, becomes its text.
  void Edit2DropFiles(const FileList& files, const DropReply& reply);
  // "Verzeichnis wählen…": a folder chooser that starts in the field's folder.
  void Edit2ChooseDirectoryClick();
  // "Ordner öffnen", after a run: the folder its files went to, in the desktop's file manager.
  void OpenFolderClick();
  // "Angelegte Dateien löschen (N)", after a run: takes back the files it created new, those
  // still as it left them; what it replaced stays.
  void RemoveCreatedFilesClick();

  // A file too large for the text area waits for the click instead of its text: the text area
  // says so, read-only, and the button's hint forecasts the file's split.
  void HoldForTheClick(const FileTooLarge& file);
  // "Datei entfernen": the waiting file goes, the text area is back as it was.
  void Memo1RemoveFileClick();
  // "Mehrere Stücke je Datei…": how many pieces a file, how large at most, a header in each.
  void Edit3ChunkingClick();
  // "Eine Datei je Schlüssel…": the box of the key that picks each record's file.
  void Edit3KeysClick();
  // "Neues Stück bei Zeilen, die passen…": the box of the line rule.
  void Edit1LinesClick();

 private:
  using PendingFile = SplitSession::PendingFile;
  // The run the fields ask for, the directory with "~" expanded.
  RunRequest ReadRunRequest() const;
  // countsFiles: the split counts its files first (SaveControl::onCounted) into the job's total,
  // and its progress counts files; otherwise bytes.
  void RunSplit(const RunRequest& fields, bool countsFiles,
                std::function<SaveResult(JobState&, SaveControl&)> split);
  void OfferToTakeBack(const SaveResult& result, std::optional<std::int64_t> total);
  // "Es wurden N angelegte Dateien gelöscht.", and what stays; the files the last run created
  // are forgotten.
  void TakeBackCreatedFiles(bool sayReplaced);
  void TellTakenBack(const TakenBack& taken, bool sayReplaced);
  // An invisible delimiter is named in the field's hint, for sight and for screen readers.
  void Edit1Change();
  // Keeps Button1's hint telling what a click would do now: once the fields have been left alone
  // for a moment, the text is counted and the folder looked at off the interface thread.
  void ForecastButton1Click();
  TQuietWork::Work ForecastDirectSplit(std::shared_ptr<const RunRequest> fields);
  void InsertFileTexts(const FileList& files, int offset, const DropReply& reply,
                       bool asWindows1252 = false);
  // Splits the waiting file as it lies on disk, read as UTF-8 or, once the user said so, as
  // Windows-1252; one that is not UTF-8 is asked about first, which needs it read once whole.
  void SplitPendingFile();
  void CheckPendingFileThenSplit();
  void SplitFileDirectly(const std::string& path, const std::string& encoding);
  // The waiting file goes; the text area gets back what it held unless `restore` is false.
  void LetGoOfPendingFile(bool restore = true);
  // The file waits in the text area for the click, which splits it.
  void ShowPendingFile(PendingFile pending);
  void OfferWindows1252(const NotUtf8Text& file, const FileList& files, int offset);
  // reply: the drop it came from, answered before any refusal is shown.
  void SetDirectoryFrom(GFile* location, const DropReply& reply);

  // The options of the context menus; they hold until the program ends.
  void RulesChanged();

  SplitSession session_;
  TQuietWork button1Forecast_{std::chrono::milliseconds(400)};
};

// The one main window, once created.
extern TForm1* Form1;

}  // namespace varkello::ui
