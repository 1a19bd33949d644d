// The main window: its controls wired to their handlers, the context menus, and the handlers of
// the fields themselves. The rest of the window lives by concern:
//   split_run.cpp         the run as a job, the box that tells how it ended, taking it back
//   button1_forecast.cpp  the button's forecast of a click
//   file_insertion.cpp    files into the text area and folders into the directory field
//   pending_file.cpp      a file too large for the text area, waiting for the click
#include "ui/unit1.h"

#include <gdk/gdkkeysyms.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/message_catalogue.h"
#include "core/files/piece_file_paths.h"
#include "core/rules/option_table.h"
#include "core/run/split_and_save.h"
#include "ui/chunking_box.h"
#include "ui/click_forecast.h"
#include "ui/components/job_progress.h"
#include "ui/home_directory.h"
#include "ui/line_rule_box.h"
#include "ui/unit1_design.h"

namespace varkello::ui {

TForm1* Form1 = nullptr;

namespace {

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

// The quote rules, one radio item each.
constexpr std::pair<const char*, QuoteRule> kQuoteRules[] = {
    {N_("Anführungszeichen am Stückanfang beachten"), QuoteRule::Start},
    {N_("Anführungszeichen überall beachten (CSV)"), QuoteRule::Csv},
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
        }}},
      Tr("Rechtsklick: Text aus Datei einfügen"));
  Edit2.AcceptFiles([this](FileList files, DropReply reply) { Edit2DropFiles(files, reply); });
  Edit2.AddContextMenuItems({{Tr("Verzeichnis wählen…"), [this] { Edit2ChooseDirectoryClick(); }},
                             {.onActivate = [this] { OpenFolderClick(); },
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
                              }}},
                            Tr("Rechtsklick: Verzeichnis wählen; nach einem Lauf Ordner öffnen "
                               "und angelegte Dateien löschen"));
  // A tab or a line feed cannot be typed into a one-line field; the others are named for ease.
  std::vector<MenuCommand> delimiters;
  for (const auto& named : kNamedDelimiters) {
    const char* character = named.second;
    delimiters.push_back({Tr(named.first), [this, character] {
                            rules_.lines.reset();  // a delimiter chosen cuts again
                            Edit1.SetText(character);
                            RulesChanged();
                          }});
  }
  delimiters.push_back({Tr("Leerzeile"), [this] {
                          rules_.wholeDelimiter = true;
                          rules_.lines.reset();
                          Edit1.SetText(kBlankLine);
                          RulesChanged();
                        }});
  delimiters.push_back({Tr("Neues Stück bei Zeilen, die passen…"), [this] { Edit1LinesClick(); }});
  delimiters.push_back({});
  // The yes-or-no rules of the option table, a check item each.
  for (const OptionDescriptor& option : OptionTable()) {
    if (option.flag == nullptr) continue;
    const auto flag = option.flag;
    delimiters.push_back({Tr(option.menuCaption),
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
  Edit1.AddContextMenuItems(std::move(delimiters),
                            Tr("Rechtsklick: benannte Trennzeichen, Muster, Optionen"));
  using Width = NumberWidth::Kind;
  Edit3.AddContextMenuItems({{Tr("Nummern gleich breit (01, 02 …)"),
                              [this] {
                                rules_.width.kind =
                                    rules_.width.kind == Width::Auto ? Width::Plain : Width::Auto;
                                RulesChanged();
                              },
                              [this] { return rules_.width.kind == Width::Auto; }},
                             {Tr("Titel in den Namen (datei1-Titel)"),
                              [this] {
                                titlesInNames_ = !titlesInNames_;
                                RulesChanged();
                              },
                              [this] { return titlesInNames_; }},
                             {Tr("Mehrere Stücke je Datei…"), [this] { Edit3ChunkingClick(); }}},
                            Tr("Rechtsklick: gleich breite Nummern, Titel in den Namen, mehrere "
                               "Stücke je Datei"));
}

void TForm1::Edit1LinesClick() {
  if (const auto chosen = AskForLineRule(Window(), rules_.lines, Memo1.Text().View())) {
    rules_.lines = *chosen;
    RulesChanged();
  }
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
  SplitFields fields{std::string(Edit1.Text().View()),
                     ExpandHomeDirectory(Edit2.Text().View(), g_get_home_dir()),
                     std::string(Edit3.Text().View()), std::string(Edit4.Text().View()), rules_};
  if (titlesInNames_) {
    fields.rules.names = TemplateText(fields.nameStart) + "{n}-{title}" +
                         TemplateText(fields.nameEnd);
  }
  return fields;
}

void TForm1::Button1Click() {
  const SplitFields fields = ReadSplitFields();
  // Rules that do not go together are named by the window's items, before anything is read.
  CheckRulesOfTheWindow(fields.delimiter, fields.rules);
  if (pendingFile_) {
    SplitPendingFile();
    return;
  }
  auto text = std::make_shared<const GText>(Memo1.Text());
  // The run counts its files first, in the job: a line pattern may take long on a large text,
  // and the window answers meanwhile.
  RunSplit(fields, true, [fields, text](JobState& state, SaveControl& control) {
    control.onCounted = [&state](std::int64_t files) { state.total = files; };
    control.onProgress = [&state](const SaveProgress& done) { state.done = done.filesWritten; };
    return SplitAndSave(fields.delimiter, text->View(), fields.directory, fields.nameStart,
                        fields.nameEnd, fields.rules, control);
  });
}

void TForm1::Edit1Change() {
  if (rules_.lines) {
    Edit1.SetHint(Fill(Tr("Schnitt: %1"), {LineRuleWords(*rules_.lines)}));
    return;
  }
  const std::string name = DelimiterName(Edit1.Text().View(), rules_);
  Edit1.SetHint(name.empty() ? "" : Fill(Tr("Trennzeichen: %1"), {name}));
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

}  // namespace varkello::ui
