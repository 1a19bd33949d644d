// The main window: its controls wired to their handlers, the context menus, and the handlers of
// the fields themselves. The rest of the window lives by concern:
//   split_run.cpp         the run as a job, the box that tells how it ended, taking it back
//   button1_forecast.cpp  the button's forecast of a click
//   file_insertion.cpp    files into the text area and folders into the directory field
//   pending_file.cpp      a file too large for the text area, waiting for the click
#include "ui/window/unit1.h"

#include <gdk/gdkkeysyms.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/message_catalogue.h"
#include "core/files/piece_file_paths.h"
#include "core/rules/option_table.h"
#include "core/run/split_and_save.h"
#include "ui/boxes/chunking_box.h"
#include "ui/boxes/key_box.h"
#include "ui/window/click_forecast.h"
#include "ui/components/job_progress.h"
#include "ui/files/home_directory.h"
#include "ui/boxes/line_rule_box.h"
#include "ui/window/unit1_design.h"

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
      session_.emptied.reset();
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
          if (!session_.pendingFile) return std::nullopt;
          return Tr("Datei entfernen");
        }}},
      Tr("Rechtsklick: Text aus Datei einfügen"));
  Edit2.AcceptFiles([this](FileList files, DropReply reply) { Edit2DropFiles(files, reply); });
  Edit2.AddContextMenuItems({{Tr("Verzeichnis wählen…"), [this] { Edit2ChooseDirectoryClick(); }},
                             {.onActivate = [this] { OpenFolderClick(); },
                              .offered = [this]() -> std::optional<std::string> {
                                if (!session_.lastRun) return std::nullopt;
                                return Tr("Ordner öffnen");
                              }},
                             {.onActivate = [this] { RemoveCreatedFilesClick(); },
                              .offered = [this]() -> std::optional<std::string> {
                                if (!session_.lastRun || session_.lastRun->created.empty()) return std::nullopt;
                                return Fill(Tr("Angelegte Dateien löschen (%1)"),
                                            {GroupedNumber(static_cast<std::int64_t>(
                                                session_.lastRun->created.size()))});
                              }}},
                            Tr("Rechtsklick: Verzeichnis wählen; nach einem Lauf Ordner öffnen "
                               "und angelegte Dateien löschen"));
  // A tab or a line feed cannot be typed into a one-line field; the others are named for ease.
  std::vector<MenuCommand> delimiters;
  for (const auto& named : kNamedDelimiters) {
    const char* character = named.second;
    delimiters.push_back({Tr(named.first), [this, character] {
                            session_.rules.lines.reset();  // a delimiter chosen cuts again
                            Edit1.SetText(character);
                            RulesChanged();
                          }});
  }
  delimiters.push_back({Tr("Leerzeile"), [this] {
                          session_.rules.wholeDelimiter = true;
                          session_.rules.lines.reset();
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
                            session_.rules.*flag = !(session_.rules.*flag);
                            RulesChanged();
                          },
                          [this, flag] { return session_.rules.*flag; }});
  }
  delimiters.push_back({});
  for (const auto& quoteRule : kQuoteRules) {
    const QuoteRule rule = quoteRule.second;
    delimiters.push_back({.caption = Tr(quoteRule.first),
                          .onActivate =
                              [this, rule] {
                                session_.rules.quotes = rule;
                                RulesChanged();
                              },
                          .checked = [this, rule] { return session_.rules.quotes == rule; },
                          .radio = true});
  }
  Edit1.AddContextMenuItems(std::move(delimiters),
                            Tr("Rechtsklick: benannte Trennzeichen, Muster, Optionen"));
  using Width = NumberWidth::Kind;
  Edit3.AddContextMenuItems({{Tr("Nummern gleich breit (01, 02 …)"),
                              [this] {
                                session_.rules.width.kind =
                                    session_.rules.width.kind == Width::Auto ? Width::Plain : Width::Auto;
                                RulesChanged();
                              },
                              [this] { return session_.rules.width.kind == Width::Auto; }},
                             {Tr("Titel in den Namen (datei1-Titel)"),
                              [this] {
                                session_.titlesInNames = !session_.titlesInNames;
                                RulesChanged();
                              },
                              [this] { return session_.titlesInNames; }},
                             {Tr("Mehrere Stücke je Datei…"), [this] { Edit3ChunkingClick(); }},
                             {Tr("Eine Datei je Schlüssel…"), [this] { Edit3KeysClick(); }}},
                            Tr("Rechtsklick: gleich breite Nummern, Titel in den Namen, mehrere "
                               "Stücke je Datei, eine Datei je Schlüssel"));
  // What becomes of the files' bytes: compressed (the names get the format's ending), and in
  // which encoding.
  using Format = Compression::Format;
  std::vector<MenuCommand> output;
  for (const auto& choice : {std::pair{Tr("nicht komprimieren"), Format::none},
                             std::pair{Tr("Dateien komprimieren (gzip)"), Format::gzip},
                             std::pair{Tr("Dateien komprimieren (zstd)"), Format::zstd}}) {
    const Format format = choice.second;
    output.push_back(
        {.caption = choice.first,
         .onActivate =
             [this, format] {
               session_.rules.compression = {format, 0};
               RulesChanged();
             },
         .checked = [this, format] { return session_.rules.compression.format == format; },
         .radio = true});
  }
  output.push_back({});
  output.push_back(
      {Tr("Wie die Eingabe kodieren"),
       [this] {
         using Kind = OutputEncoding::Kind;
         const bool input = session_.rules.outputEncoding.kind == Kind::input;
         session_.rules.outputEncoding = {input ? Kind::utf8 : Kind::input, {}};
         RulesChanged();
       },
       [this] { return session_.rules.outputEncoding.kind == OutputEncoding::Kind::input; }});
  Edit4.AddContextMenuItems(std::move(output),
                            Tr("Rechtsklick: Dateien komprimieren, wie die Eingabe kodieren"));
}

void TForm1::Edit1LinesClick() {
  if (const auto chosen = AskForLineRule(Window(), session_.rules.lines, Memo1.Text().View())) {
    session_.rules.lines = *chosen;
    RulesChanged();
  }
}

void TForm1::Edit3ChunkingClick() {
  if (const auto chosen = AskForChunking(Window(), session_.rules.chunks)) {
    session_.rules.chunks = *chosen;
    RulesChanged();
  }
}

void TForm1::Edit3KeysClick() {
  if (const auto chosen = AskForKeys(Window(), session_.rules.keys, std::string(Edit1.Text().View()),
                                     session_.rules, Memo1.Text().View())) {
    session_.rules.keys = *chosen;
    RulesChanged();
  }
}

void TForm1::RulesChanged() {
  Edit1Change();
  ForecastButton1Click();
}

RunRequest TForm1::ReadRunRequest() const {
  return session_.RequestOf(std::string(Edit1.Text().View()),
                            ExpandHomeDirectory(Edit2.Text().View(), g_get_home_dir()),
                            std::string(Edit3.Text().View()), std::string(Edit4.Text().View()));
}

void TForm1::Button1Click() {
  // Rules that do not go together are named by the window's items, before anything is read.
  auto run = std::make_shared<const PreparedRun>(PrepareRunOfTheWindow(ReadRunRequest()));
  if (session_.pendingFile) {
    SplitPendingFile();
    return;
  }
  auto text = std::make_shared<const GText>(Memo1.Text());
  // The run counts its files first, in the job, unless the forecast counted this very text by
  // these very fields: a line pattern may take long on a large text, and the window answers
  // meanwhile.
  const std::optional<std::int64_t> counted = session_.CountFor(run->Request(), text->View());
  const TextEncoding encoding = session_.textEncoding;
  RunSplit(
      run->Request(), true, [run, text, counted, encoding](JobState& state, SaveControl& control) {
        control.onCounted = [&state](std::int64_t files) { state.total = files; };
        control.knownFiles = counted;
        control.onProgress = [&state](const SaveProgress& done) { state.done = done.filesWritten; };
        // The text as the file it came from was read: its encoding known, its mark where kept.
        TextInMemory source(text->View(), encoding, Utf8MarkUnder(run->Rules()));
        return run->Save(source, control);
      });
}

void TForm1::Edit1Change() {
  if (session_.rules.lines) {
    Edit1.SetHint(Fill(Tr("Schnitt: %1"), {LineRuleWords(*session_.rules.lines)}));
    return;
  }
  const std::string name = DelimiterName(Edit1.Text().View(), session_.rules);
  Edit1.SetHint(name.empty() ? "" : Fill(Tr("Trennzeichen: %1"), {name}));
}

void TForm1::Label4Click() {
  SplitSession::EmptiedTexts texts{
      std::string(Edit1.Text().View()),
      session_.pendingFile ? session_.pendingFile->textBefore : std::string(Memo1.Text().View()),
      std::string(Edit3.Text().View()),
      std::string(Edit4.Text().View()),
      session_.pendingFile,
      session_.textEncoding};
  LetGoOfPendingFile(false);
  session_.textEncoding = {};
  Edit1.SetText("");
  Memo1.SetText("");
  Edit3.SetText("");
  Edit4.SetText("");
  session_.emptied = std::move(texts);
}

bool TForm1::FormKeyDown(guint keyval, GdkModifierType modifiers) {
  // Typing into the text area while a file waits there: the file goes, the text area is back as it
  // was, and the key goes on into it.
  if (session_.pendingFile && gtk_widget_has_focus(Memo1.ContentWidget()) && IsTyping(keyval, modifiers)) {
    LetGoOfPendingFile();
    return false;
  }
  const bool undo = (modifiers & GDK_CONTROL_MASK) != 0 && (keyval == GDK_z || keyval == GDK_Z);
  if (!undo || !session_.emptied) return false;
  SplitSession::EmptiedTexts texts = std::move(*session_.emptied);
  Edit1.SetText(texts.delimiter);
  if (texts.pendingFile) {
    ShowPendingFile(std::move(*texts.pendingFile));
  } else {
    Memo1.SetText(texts.text);
  }
  Edit3.SetText(texts.nameStart);
  Edit4.SetText(texts.nameEnd);
  session_.textEncoding = texts.textEncoding;
  session_.emptied.reset();
  return true;
}

}  // namespace varkello::ui
