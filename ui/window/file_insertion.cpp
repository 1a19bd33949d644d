// Files into the main window: texts into the text area (dropped, chosen, or given on the command
// line), read as a job, and a folder into the directory field.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/message_catalogue.h"
#include "ui/components/file_chooser.h"
#include "ui/components/job_progress.h"
#include "ui/components/message_box.h"
#include "ui/files/folder_for_field.h"
#include "ui/files/home_directory.h"
#include "ui/window/job_captions.h"
#include "ui/files/text_files.h"
#include "ui/window/unit1.h"

namespace varkello::ui {

void TForm1::Memo1DropFiles(const FileList& files, int offset, const DropReply& reply) {
  InsertFileTexts(files, offset, reply);
}

void TForm1::OpenFiles(const FileList& files) {
  InsertFileTexts(files, Memo1.CursorOffset(), DropReply());
}

void TForm1::Memo1InsertFromFileClick() {
  const FileList files =
      ChooseFilesToOpen(Window(), {Tr("Text aus Datei einfügen"), Tr("Abbrechen"), Tr("Einfügen")});
  if (!files.empty()) InsertFileTexts(files, Memo1.CursorOffset(), DropReply());
}

void TForm1::Edit2DropFiles(const FileList& files, const DropReply& reply) {
  SetDirectoryFrom(files.front().Get(), reply);
}

// The chooser starts where the operation would save: "~" expanded, a relative path taken from the
// working directory.
void TForm1::Edit2ChooseDirectoryClick() {
  const std::string typed = ExpandHomeDirectory(Edit2.Text().View(), g_get_home_dir());
  const GObjectPtr<GFile> start =
      GObjectPtr<GFile>::Adopt(typed.empty() ? nullptr : g_file_new_for_path(typed.c_str()));
  const GObjectPtr<GFile> chosen = ChooseFolder(
      Window(), {Tr("Verzeichnis wählen"), Tr("Abbrechen"), Tr("Auswählen")}, start.Get());
  if (chosen) SetDirectoryFrom(chosen.Get(), DropReply());
}

// The files are read as a job: a large file, or one on a slow location, takes a while, and the
// window stays painted and the read can be stopped. The drop is answered once the texts are in, or
// once it is clear that they do not go in.
void TForm1::InsertFileTexts(const FileList& files, int offset, const DropReply& reply,
                             bool asWindows1252) {
  auto given = std::make_shared<FileList>();
  std::vector<std::string> names;
  for (const GObjectPtr<GFile>& each : files) {
    given->push_back(GObjectPtr<GFile>::Ref(each.Get()));
    names.push_back(ShownName(each.Get()));
  }
  auto read = std::make_shared<TextFromFiles>(ReadStopped{});
  // A drop that arrives while another job runs is not taken.
  const bool started = StartJob(
      *this, {ReadingCaption(std::move(names)), Tr("Abbrechen")},
      [given, read, asWindows1252](JobState& state) {
        *read = ReadTextFiles(*given, kLargestInsertedText, asWindows1252, &state);
      },
      [this, given, read, offset, reply](const JobEnd& end) {
        if (end.failed) {
          reply(false);
          return;
        }
        // The drop's source hears the answer before any question: it need not wait for it.
        if (const auto* texts = std::get_if<TextsRead>(read.get())) {
          int at = offset;
          if (session_.pendingFile) {  // a text goes in where the text area's own text is again
            LetGoOfPendingFile();
            at = Memo1.CursorOffset();
          }
          Memo1.InsertText(at, texts->text);
          session_.textEncoding = texts->encoding;
          reply(true);
        } else if (const auto* tooLarge = std::get_if<FileTooLarge>(read.get())) {
          HoldForTheClick(*tooLarge);  // it waits for the click instead of its text
          reply(true);
        } else if (const auto* notUtf8 = std::get_if<NotUtf8Text>(read.get())) {
          reply(false);
          if (!CloseAsked()) OfferWindows1252(*notUtf8, *given, offset);
        } else if (const auto* refused = std::get_if<FilesRefused>(read.get())) {
          reply(false);
          if (!CloseAsked()) ShowWarningBox(Window(), refused->reason);
        } else {
          reply(false);  // stopped
        }
      });
  if (!started) reply(false);
}

// As a text editor does with such a file: it is read as Windows-1252 (Latin-1 with € and
// typographic quotes) if the user says so.
void TForm1::OfferWindows1252(const NotUtf8Text& file, const FileList& files, int offset) {
  if (ShowChoiceBox(Window(), GTK_MESSAGE_QUESTION, Windows1252Question(file),
                    {Tr("Abbrechen"), Tr("Als Windows-1252 einfügen")}) == 1) {
    InsertFileTexts(files, offset, DropReply(), true);
  }
}

void TForm1::SetDirectoryFrom(GFile* location, const DropReply& reply) {
  const FolderForField folder = LocalFolderOf(location);
  reply(folder.refusal.empty());
  if (!folder.refusal.empty()) {
    ShowWarningBox(Window(), folder.refusal);
    return;
  }
  Edit2.SetText(folder.path);
}

}  // namespace varkello::ui
