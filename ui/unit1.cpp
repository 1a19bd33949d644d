// The main window's handlers.
#include "ui/unit1.h"

#include <gdk/gdkkeysyms.h>

#include <memory>
#include <string>

#include "core/created_files.h"
#include "core/decoded_text.h"
#include "core/delimiter.h"
#include "core/failure.h"
#include "core/file_text.h"
#include "core/message_catalogue.h"
#include "core/operation_defaults.h"
#include "core/split_and_save.h"
#include "core/split_delimited_text.h"
#include "core/split_plan.h"
#include "ui/absolute_path.h"
#include "ui/chunking_box.h"
#include "ui/click_forecast.h"
#include "ui/components/file_chooser.h"
#include "ui/components/job_progress.h"
#include "ui/components/message_box.h"
#include "ui/components/open_location.h"
#include "ui/components/show_message.h"
#include "ui/folder_for_field.h"
#include "ui/home_directory.h"
#include "ui/text_files.h"
#include "ui/unit1_design.h"

namespace varkello::ui {

TForm1* Form1 = nullptr;

namespace {

std::string WorkingDirectory() {
  gchar* current = g_get_current_dir();
  std::string directory = current;
  g_free(current);
  return directory;
}

// The folder the files of a run land in, absolute: the directory, or the folder below it that the
// name start names ("sub/datei").
std::string FolderOfFiles(const std::string& directory, const std::string& nameStart) {
  const std::size_t slash = nameStart.rfind('/');
  const std::string folder =
      slash == std::string::npos ? directory : directory + "/" + nameStart.substr(0, slash);
  const std::string absolute = AbsolutePath(folder, WorkingDirectory());
  return absolute.empty() ? "/" : absolute;
}

// "Speichere Datei N von M …" while a text is saved.
std::string SavingCaption(const JobState& state, std::optional<std::chrono::seconds>) {
  return Fill(Tr("Speichere Datei %1 von %2 …"),
              {GroupedNumber(state.done), GroupedNumber(state.total)});
}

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

// What the text area says while a file too large for it waits for the click.
std::string PendingFileNote(const FileTooLarge& file) {
  return Fill(Tr("„%1“ (%2) ist zu groß für das Textfeld und wird beim Klick auf „Text splitten "
                 "und speichern“ direkt gesplittet, so wie die Datei ist.\n\nUm die Datei "
                 "loszulassen: „Datei entfernen“ im Kontextmenü, „Felder leeren“, oder einfach "
                 "hier tippen."),
              {file.shownName, SizeForPeople(file.size)});
}

// A key that puts text in or takes it out, not one that moves, selects, copies or calls a menu.
bool IsTyping(guint keyval, GdkModifierType modifiers) {
  if ((modifiers & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0) {
    return (modifiers & GDK_CONTROL_MASK) != 0 && (keyval == GDK_v || keyval == GDK_V);
  }
  return gdk_keyval_to_unicode(keyval) != 0 || keyval == GDK_BackSpace || keyval == GDK_Delete ||
         keyval == GDK_Return || keyval == GDK_KP_Enter;
}

// The delimiter field's context menu: characters by name.
constexpr std::pair<const char*, const char*> kNamedDelimiters[] = {
    {N_("Zeilenumbruch"), "\n"}, {N_("Tabulator"), "\t"},  {N_("Semikolon"), ";"},
    {N_("Komma"), ","},          {N_("Leerzeichen"), " "}, {N_("Senkrechter Strich"), "|"},
};

// A paragraph break: the whole text of two line breaks cuts, whatever form the text's breaks have.
constexpr const char* kBlankLine = "\n\n";

// The options of the context menus: a check item each, and what it turns over.
struct RuleOption {
  const char* caption;
  bool SplitRules::*flag;
};
constexpr RuleOption kDelimiterOptions[] = {
    {N_("Ganze Zeichenfolge trennt"), &SplitRules::wholeDelimiter},
    {N_("Leerraum am Rand entfernen"), &SplitRules::trim},
    {N_("Leere Stücke überspringen"), &SplitRules::skipEmpty},
};

// The quote rules, one radio item each.
constexpr std::pair<const char*, QuoteRule> kQuoteRules[] = {
    {N_("Anführungszeichen am Stückanfang schützen"), QuoteRule::Start},
    {N_("Anführungszeichen überall schützen (CSV)"), QuoteRule::Csv},
    {N_("Anführungszeichen nicht beachten"), QuoteRule::Off},
};

}  // namespace

TForm1::TForm1(ScreenScale scale)
    : TForm(kForm1Design, scale,
            std::initializer_list<NamedHandler>{{"Button1Click", [this] { Button1Click(); }},
                                                {"Label4Click", [this] { Label4Click(); }}}),
      Button1(FindControl<TButton>("Button1")),
      Edit1(FindControl<TEdit>("Edit1")),
      Edit2(FindControl<TEdit>("Edit2")),
      Edit3(FindControl<TEdit>("Edit3")),
      Edit4(FindControl<TEdit>("Edit4")),
      Label1(FindControl<TLabel>("Label1")),
      Label2(FindControl<TLabel>("Label2")),
      Label3(FindControl<TLabel>("Label3")),
      Label4(FindControl<TLabel>("Label4")),
      Label5(FindControl<TLabel>("Label5")),
      Label6(FindControl<TLabel>("Label6")),
      Memo1(FindControl<TMemo>("Memo1")) {
  OnKeyDown = [this](guint keyval, GdkModifierType modifiers) {
    return FormKeyDown(keyval, modifiers);
  };
  // Once anything is typed, the emptied texts are no longer what an undo would bring back, and a
  // click would do something else.
  for (TControl* field : std::initializer_list<TControl*>{&Edit1, &Edit2, &Edit3, &Edit4, &Memo1}) {
    field->OnChange = [this] {
      emptied_.reset();
      ForecastButton1Click();
    };
  }
  Edit1.OnChange = [this, onChange = Edit1.OnChange] {
    onChange();
    Edit1Change();
  };
  ForecastButton1Click();
  Memo1.AcceptFiles([this](FileList files, int offset, DropReply reply) {
    Memo1DropFiles(files, offset, reply);
  });
  Memo1.AddContextMenuItems(
      {{Tr("Text aus Datei einfügen…"), [this] { Memo1InsertFromFileClick(); }},
       {.onActivate = [this] { Memo1RemoveFileClick(); },
        .offered = [this]() -> std::optional<std::string> {
          if (!pendingFile_) return std::nullopt;
          return Tr("Datei entfernen");
        }}});
  Edit2.AcceptFiles([this](FileList files, DropReply reply) { Edit2DropFiles(files, reply); });
  Edit2.AddContextMenuItems({{.onActivate = [this] { OpenFolderClick(); },
                              .offered = [this]() -> std::optional<std::string> {
                                if (!lastRun_) return std::nullopt;
                                return Tr("Ordner öffnen");
                              }},
                             {.onActivate = [this] { RemoveCreatedFilesClick(); },
                              .offered = [this]() -> std::optional<std::string> {
                                if (!lastRun_ || lastRun_->created.empty()) return std::nullopt;
                                return Fill(Tr("Angelegte Dateien löschen (%1)"),
                                            {GroupedNumber(static_cast<std::int64_t>(
                                                lastRun_->created.size()))});
                              }},
                             {Tr("Verzeichnis wählen…"), [this] { Edit2ChooseDirectoryClick(); }}});
  // A tab or a line feed cannot be typed into a one-line field; the others are named for ease.
  std::vector<MenuCommand> delimiters;
  for (const auto& named : kNamedDelimiters) {
    const char* character = named.second;
    delimiters.push_back({Tr(named.first), [this, character] { Edit1.SetText(character); }});
  }
  delimiters.push_back({Tr("Leerzeile"), [this] {
                          rules_.wholeDelimiter = true;
                          Edit1.SetText(kBlankLine);
                          RulesChanged();
                        }});
  delimiters.push_back({});
  for (const RuleOption& option : kDelimiterOptions) {
    const auto flag = option.flag;
    delimiters.push_back({Tr(option.caption),
                          [this, flag] {
                            rules_.*flag = !(rules_.*flag);
                            RulesChanged();
                          },
                          [this, flag] { return rules_.*flag; }});
  }
  delimiters.push_back({});
  for (const auto& quoteRule : kQuoteRules) {
    const QuoteRule rule = quoteRule.second;
    delimiters.push_back({.caption = Tr(quoteRule.first),
                          .onActivate =
                              [this, rule] {
                                rules_.quotes = rule;
                                RulesChanged();
                              },
                          .checked = [this, rule] { return rules_.quotes == rule; },
                          .radio = true});
  }
  Edit1.AddContextMenuItems(std::move(delimiters));
  using Width = NumberWidth::Kind;
  Edit3.AddContextMenuItems({{Tr("Nummern gleich breit (01, 02 …)"),
                              [this] {
                                rules_.width.kind =
                                    rules_.width.kind == Width::Auto ? Width::Plain : Width::Auto;
                                RulesChanged();
                              },
                              [this] { return rules_.width.kind == Width::Auto; }},
                             {Tr("Mehrere Stücke je Datei…"), [this] { Edit3ChunkingClick(); }}});
}

void TForm1::Edit3ChunkingClick() {
  if (const auto chosen = AskForChunking(Window(), rules_.chunks)) {
    rules_.chunks = *chosen;
    RulesChanged();
  }
}

void TForm1::RulesChanged() {
  Edit1Change();
  ForecastButton1Click();
}

TForm1::SplitFields TForm1::ReadSplitFields() const {
  return {std::string(Edit1.Text().View()),
          ExpandHomeDirectory(Edit2.Text().View(), g_get_home_dir()),
          std::string(Edit3.Text().View()), std::string(Edit4.Text().View()), rules_};
}

void TForm1::Button1Click() {
  if (pendingFile_) {
    SplitPendingFile();
    return;
  }
  const SplitFields fields = ReadSplitFields();
  auto text = std::make_shared<const GText>(Memo1.Text());
  const std::int64_t total = CountFiles(text->View(), fields.delimiter, fields.rules);
  RunSplit(fields, total, [fields, text, total](JobState& state, SaveControl& control) {
    state.total = total;
    control.onProgress = [&state](const SaveProgress& done) { state.done = done.filesWritten; };
    return SplitAndSave(fields.delimiter, text->View(), fields.directory, fields.nameStart,
                        fields.nameEnd, fields.rules, control);
  });
}

void TForm1::SplitFileDirectly(const std::string& path, const std::string& encoding) {
  const SplitFields fields = ReadSplitFields();
  RunSplit(fields, std::nullopt, [fields, path, encoding](JobState& state, SaveControl& control) {
    FileText raw(path);
    // Read as the text area reads files; slices keep a UTF-8 byte-order mark as they keep bytes.
    DecodedText text(raw, raw.Name(), encoding, fields.rules.chunks.has_value());
    state.total = static_cast<std::int64_t>(raw.Size().value_or(0));
    control.onProgress = [&state](const SaveProgress& done) {
      state.done = static_cast<std::int64_t>(done.bytesRead);
      state.count = done.filesWritten;
    };
    return SplitAndSave(fields.delimiter, text, fields.directory, fields.nameStart, fields.nameEnd,
                        fields.rules, control);
  });
}

// The operation runs as a job, so that the windows stay painted and it can be stopped; a failure
// goes on to the error dialog as any other. total: the number of files, when it is known
// beforehand; the job then counts files, otherwise bytes.
void TForm1::RunSplit(const SplitFields& fields, std::optional<std::int64_t> total,
                      std::function<SaveResult(JobState&, SaveControl&)> split) {
  struct Run {
    SaveResult result;
    std::vector<CreatedFile> created;
  };
  auto run = std::make_shared<Run>();
  const std::string folder = FolderOfFiles(fields.directory, fields.nameStart);
  // Refused only while another job runs, which a click cannot start: its input is blocked.
  static_cast<void>(StartJob(
      *this, {total ? SavingCaption : SplittingFileCaption, Tr("Abbrechen"), splitQuietStart},
      [run, split = std::move(split)](JobState& state) {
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
      },
      [this, run, total, folder](const JobEnd& end) {
        ForecastButton1Click();  // the folder holds other files now
        // Also after a failure: the files before it stay, and can be looked at or taken back.
        lastRun_ = LastRun{folder, std::move(run->created), run->result.FilesReplaced()};
        if (end.failed) return;
        // Also a run a close stopped is told, with its take-back, before the window goes.
        if (run->result.stopped) {
          OfferToTakeBack(run->result, total);
        } else {
          ShowMessage(CompletionMessage(run->result.filesWritten,
                                        GroupedNumber(run->result.filesWritten)));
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
  if (!lastRun_) return;
  const std::string reason = OpenWithDefaultApplication(Window(), lastRun_->folder);
  if (!reason.empty()) {
    ShowWarningBox(Window(), Fill(Tr("Der Ordner „%1“ lässt sich nicht öffnen: %2"),
                                  {lastRun_->folder, reason}));
  }
}

void TForm1::RemoveCreatedFilesClick() { TakeBackCreatedFiles(true); }

void TForm1::TakeBackCreatedFiles(bool sayReplaced) {
  if (!lastRun_) return;
  const TakenBack taken = RemoveCreatedFiles(lastRun_->created);
  if (!taken.heldBy.empty()) {
    // Not now, and no failure: the files stay offered for a later try.
    ShowWarningBox(Window(), Fill(Tr("Die angelegten Dateien lassen sich jetzt nicht löschen: "
                                     "Ein anderer Lauf oder ein anderes Programm sperrt den "
                                     "Ordner „%1“. Das Menü des Verzeichnisfelds bietet sie "
                                     "weiter an."),
                                  {lastRun_->folder}));
    return;
  }
  lastRun_->created.clear();
  std::string text = TrCounted("Es wurden %1 angelegte Dateien gelöscht.",
                               "Es wurden %1 angelegte Dateien gelöscht.", taken.removed);
  if (taken.changed > 0) {
    text += "\n" + TrCounted("%1 seit dem Lauf geänderte Datei bleibt liegen.",
                             "%1 seit dem Lauf geänderte Dateien bleiben liegen.", taken.changed);
  }
  if (const std::int64_t replaced = lastRun_->replaced; sayReplaced && replaced > 0) {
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

void TForm1::Edit1Change() {
  const std::string name = DelimiterName(Edit1.Text().View(), rules_);
  Edit1.SetHint(name.empty() ? "" : Fill(Tr("Trennzeichen: %1"), {name}));
}

void TForm1::ForecastButton1Click() {
  button1Forecast_.Schedule([this]() -> TQuietWork::Work {
    // The fields as a click reads them, copied for the worker. A relative directory is named from
    // the working directory, which the user may not know.
    SplitFields read = ReadSplitFields();
    read.directory = AbsolutePath(read.directory, WorkingDirectory());
    auto fields = std::make_shared<const SplitFields>(std::move(read));
    if (pendingFile_) return ForecastDirectSplit(fields);
    auto text = std::make_shared<const std::string>(Memo1.Text().View());
    return [this, fields, text](const std::atomic<bool>&) -> TQuietWork::Outcome {
      std::string hint;
      try {
        hint = ClickForecast(PlanSplit(fields->delimiter, *text, fields->directory,
                                       fields->nameStart, fields->nameEnd, fields->rules),
                             fields->delimiter, fields->rules);
      } catch (const Failure& failure) {
        hint = FailedClickForecast(fields->delimiter, failure.what());
      }
      return [this, hint] { Button1.SetHint(hint); };
    };
  });
}

// The waiting file is counted as the click would split it, in one pass over it that also finds
// whether it is UTF-8, for the question the click may have to ask.
TQuietWork::Work TForm1::ForecastDirectSplit(std::shared_ptr<const SplitFields> fields) {
  // A file of gigabytes takes a while: the hint says it is being counted rather than show the
  // count of fields that have changed since.
  const std::string heading =
      Fill(Tr("Splittet „%1“ (%2) direkt."),
           {pendingFile_->file.shownName, SizeForPeople(pendingFile_->file.size)});
  Button1.SetHint(heading + "\n" + Tr("Zähle …"));
  return [this, fields, heading, file = pendingFile_->file,
          encoding = pendingFile_->encoding](const std::atomic<bool>& stop) -> TQuietWork::Outcome {
    std::string hint;
    std::optional<TextFindings> findings;
    try {
      FileText raw(file.path);
      StoppableText stoppable(raw, stop);  // a newer forecast ends this one at the next block
      DecodedText decoded(stoppable, raw.Name(), encoding, fields->rules.chunks.has_value());
      CheckedText checked(decoded);
      const SplitPlan plan = PlanSplit(fields->delimiter, checked, fields->directory,
                                       fields->nameStart, fields->nameEnd, fields->rules);
      if (encoding.empty()) findings = checked.Findings();
      hint = heading + "\n" + ClickForecast(plan, fields->delimiter, fields->rules);
    } catch (const Failure& failure) {
      hint = FailedClickForecast(fields->delimiter, failure.what());
    }
    return [this, hint, findings, path = file.path] {
      Button1.SetHint(hint);
      if (findings && pendingFile_ && pendingFile_->file.path == path &&
          pendingFile_->encoding.empty()) {
        pendingFile_->findings = findings;
      }
    };
  };
}

void TForm1::Label4Click() {
  EmptiedTexts texts{std::string(Edit1.Text().View()),
                     pendingFile_ ? pendingFile_->textBefore : std::string(Memo1.Text().View()),
                     std::string(Edit3.Text().View()), std::string(Edit4.Text().View()),
                     pendingFile_};
  LetGoOfPendingFile(false);
  Edit1.SetText("");
  Memo1.SetText("");
  Edit3.SetText("");
  Edit4.SetText("");
  emptied_ = std::move(texts);
}

bool TForm1::FormKeyDown(guint keyval, GdkModifierType modifiers) {
  // Typing into the text area while a file waits there: the file goes, the text area is back as it
  // was, and the key goes on into it.
  if (pendingFile_ && gtk_widget_has_focus(Memo1.ContentWidget()) && IsTyping(keyval, modifiers)) {
    LetGoOfPendingFile();
    return false;
  }
  const bool undo = (modifiers & GDK_CONTROL_MASK) != 0 && (keyval == GDK_z || keyval == GDK_Z);
  if (!undo || !emptied_) return false;
  EmptiedTexts texts = std::move(*emptied_);
  Edit1.SetText(texts.delimiter);
  if (texts.pendingFile) {
    ShowPendingFile(std::move(*texts.pendingFile));
  } else {
    Memo1.SetText(texts.text);
  }
  Edit3.SetText(texts.nameStart);
  Edit4.SetText(texts.nameEnd);
  emptied_.reset();
  return true;
}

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
          if (pendingFile_) {  // a text goes in where the text area's own text is again
            LetGoOfPendingFile();
            at = Memo1.CursorOffset();
          }
          Memo1.InsertText(at, texts->text);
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

void TForm1::HoldForTheClick(const FileTooLarge& file) {
  std::string textBefore =
      pendingFile_ ? std::move(pendingFile_->textBefore) : std::string(Memo1.Text().View());
  ShowPendingFile(PendingFile{file, {}, {}, std::move(textBefore)});
}

void TForm1::ShowPendingFile(PendingFile pending) {
  Memo1.SetText(PendingFileNote(pending.file));
  Memo1.SetReadOnly(true);
  pendingFile_ = std::move(pending);
}

void TForm1::Memo1RemoveFileClick() { LetGoOfPendingFile(); }

void TForm1::LetGoOfPendingFile(bool restore) {
  if (!pendingFile_) return;
  const std::string textBefore = std::move(pendingFile_->textBefore);
  pendingFile_.reset();
  Memo1.SetReadOnly(false);
  if (restore) Memo1.SetText(textBefore);
}

void TForm1::SplitPendingFile() {
  const PendingFile& pending = *pendingFile_;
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
      if (!pendingFile_ || pendingFile_->file.path != path) return;
      pendingFile_->encoding = kWindows1252;
      ForecastButton1Click();  // the converted text may cut otherwise
    }
  }
  SplitFileDirectly(pendingFile_->file.path, pendingFile_->encoding);
}

// A click that came before the forecast had read the file whole: it is read here, as a job that
// can be stopped, and the click goes on once its findings are in.
void TForm1::CheckPendingFileThenSplit() {
  const std::string path = pendingFile_->file.path;
  auto findings = std::make_shared<std::optional<TextFindings>>();  // set once read whole
  static_cast<void>(StartJob(
      *this, {ReadingCaption({pendingFile_->file.shownName}), Tr("Abbrechen")},
      [path, findings](JobState& state) {
        FileText raw(path);
        DecodedText decoded(raw, raw.Name());
        CheckedText checked(decoded);
        state.total = static_cast<std::int64_t>(raw.Size().value_or(0));
        for (TextSource::Block block = checked.Next(); !block.end; block = checked.Next()) {
          state.done += static_cast<std::int64_t>(block.bytes.size());
          if (state.stopRequested) return;
        }
        *findings = checked.Findings();
      },
      [this, path, findings](const JobEnd& end) {
        if (end.failed || !*findings || CloseAsked()) return;
        if (!pendingFile_ || pendingFile_->file.path != path) return;
        pendingFile_->findings = **findings;
        SplitPendingFile();
      }));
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
