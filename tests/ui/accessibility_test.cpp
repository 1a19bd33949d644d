// What an assistive tool reads from the running program over the AT-SPI bus: the window's whole
// tree as a screen reader walks it, and "Felder leeren" with its "click" action. The program runs
// in a process of its own with the toolkit's accessibility bridge, as on a desktop where a screen
// reader is on; nothing here asks a widget directly.
#include <X11/keysym.h>
#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/message_catalogue.h"
#include "tests/support/child_process.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_directory.h"
#include "tests/ui/support/main_window_test.h"
#include "tests/ui/support/running_program.h"
#include "tests/ui/support/x_input.h"
#include "tests/ui/support/x_windows.h"

namespace varkello::testing {
namespace {

using std::chrono::milliseconds;

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;

std::string Owned(gchar* text) {
  std::string copy = text != nullptr ? text : "";
  g_free(text);
  return copy;
}

// One object of the tree as a tool sees it.
struct Node {
  Ref<AtspiAccessible> object;
  std::string name;
  AtspiRole role;
};

void Walk(AtspiAccessible* object, std::vector<Node>& nodes) {
  const gint children = atspi_accessible_get_child_count(object, nullptr);
  for (gint k = 0; k < children; ++k) {
    Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(object, k, nullptr));
    if (!child) continue;
    AtspiAccessible* raw = child.get();
    nodes.push_back({std::move(child), Owned(atspi_accessible_get_name(raw, nullptr)),
                     atspi_accessible_get_role(raw, nullptr)});
    Walk(raw, nodes);
  }
}

// Where the object lies on the screen; width 0 when it says nothing.
AtspiRect ExtentsOf(AtspiAccessible* object) {
  Ref<AtspiComponent> component(atspi_accessible_get_component_iface(object));
  if (!component) return {};
  std::unique_ptr<AtspiRect, decltype(&g_free)> extents(
      atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, nullptr), g_free);
  return extents ? *extents : AtspiRect{};
}

std::string TextOf(AtspiAccessible* object) {
  Ref<AtspiText> text(atspi_accessible_get_text_iface(object));
  return text ? Owned(atspi_text_get_text(text.get(), 0, -1, nullptr)) : "<no text>";
}

class AccessibilityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_GE(atspi_init(), 0); }  // 1: already set up

  void SetUp() override {
    program_.emplace(VARKELLO_PROGRAM, root.Path(), programArguments_);
    main_ = x.WaitForWindow(program_->Pid(), [](const TopLevel& w) {
      return w.title == "Varkello" && w.transientFor == 0;
    });
    ASSERT_TRUE(main_.has_value()) << "the main window did not appear";
    ASSERT_TRUE(WaitUntil([&] { return FindApplication(); }, Patience(milliseconds(20000))))
        << "the program is not on the accessibility bus";
    // The tree fills in as the bridge learns of the window.
    ASSERT_TRUE(WaitUntil(
        [&] {
          nodes_.clear();
          Walk(application_.get(), nodes_);
          // Whatever their language: the button and the six labels.
          return !WithRole(ATSPI_ROLE_PUSH_BUTTON).empty() &&
                 WithRole(ATSPI_ROLE_LABEL).size() >= 6;
        },
        Patience(milliseconds(10000))));
  }

  bool FindApplication() {
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    const gint count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (gint k = 0; k < count; ++k) {
      Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), k, nullptr));
      if (app && atspi_accessible_get_process_id(app.get(), nullptr) ==
                     static_cast<guint>(program_->Pid())) {
        application_ = std::move(app);
        return true;
      }
    }
    return false;
  }

  std::vector<AtspiAccessible*> Named(const std::string& name) {
    std::vector<AtspiAccessible*> found;
    for (const Node& node : nodes_)
      if (node.name == name) found.push_back(node.object.get());
    return found;
  }

  // Opens the control's context menu by a real right click and finds its item over the bus: a
  // plain or a check item with that caption; nothing when the menu does not offer it.
  AtspiAccessible* MenuItem(const char* control, const std::string& caption) {
    XInput input(x.Display());
    input.ClickAt(main_->x + CentreOf(control).x, main_->y + CentreOf(control).y, 3);
    AtspiAccessible* item = nullptr;
    WaitUntil([&] {
      item = ShownMenuItem(caption);
      return item != nullptr;
    });
    return item;
  }

  // The menu item with that caption that is on the screen now, if any.
  AtspiAccessible* ShownMenuItem(const std::string& caption) {
    nodes_.clear();
    Walk(application_.get(), nodes_);
    for (AtspiAccessible* named : Named(caption)) {
      const AtspiRole role = atspi_accessible_get_role(named, nullptr);
      Ref<AtspiStateSet> states(atspi_accessible_get_state_set(named));
      if ((role == ATSPI_ROLE_MENU_ITEM || role == ATSPI_ROLE_CHECK_MENU_ITEM ||
           role == ATSPI_ROLE_RADIO_MENU_ITEM) &&
          atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING)) {
        return named;
      }
    }
    return nullptr;
  }

  // Whether a check or radio item, or a check box, is checked.
  static bool Checked(AtspiAccessible* item) {
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(item));
    return atspi_state_set_contains(states.get(), ATSPI_STATE_CHECKED);
  }

  // Waits until something in the program's tree reads text: a box's message, say.
  bool Shows(const std::string& text, milliseconds patience) {
    return WaitUntil(
        [&] {
          nodes_.clear();
          Walk(application_.get(), nodes_);
          return !Named(text).empty();
        },
        Patience(patience));
  }

  // Closes the open menu with Escape, as a person does, and waits until it is gone.
  bool CloseMenuShowing(const std::string& caption) {
    XInput(x.Display()).PressKey(XK_Escape);
    return WaitUntil([&] { return ShownMenuItem(caption) == nullptr; });
  }

  // Chooses the item from the control's context menu, as an assistive tool does.
  void Choose(const char* control, const std::string& caption) {
    AtspiAccessible* item = MenuItem(control, caption);
    ASSERT_NE(item, nullptr) << "the menu did not offer " << caption;
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(item));
    ASSERT_TRUE(action);
    ASSERT_TRUE(atspi_action_do_action(action.get(), 0, nullptr));
    // The menu goes before the item's work is done; the next right click must find it gone.
    ASSERT_TRUE(WaitUntil([&] { return ShownMenuItem(caption) == nullptr; }));
  }

  // The text of the label that starts so, once one shows within patience; empty if none did.
  std::string LabelStartingWith(const std::string& start, milliseconds patience) {
    std::string found;
    WaitUntil(
        [&] {
          nodes_.clear();
          Walk(application_.get(), nodes_);
          for (const Node& node : nodes_) {
            if (node.role == ATSPI_ROLE_LABEL && node.name.starts_with(start)) found = node.name;
          }
          return !found.empty();
        },
        Patience(patience));
    return found;
  }

  // Clicks the button as an assistive tool clicks, waits for the job's progress window, and, once
  // beforeStop has looked at it, stops the job with Escape there.
  void ClickAndStop(const std::function<void()>& beforeStop = {}) {
    const std::vector<AtspiAccessible*> buttons = WithRole(ATSPI_ROLE_PUSH_BUTTON);
    ASSERT_EQ(buttons.size(), 1u);
    Ref<AtspiAction> click(atspi_accessible_get_action_iface(buttons[0]));
    ASSERT_TRUE(atspi_action_do_action(click.get(), 0, nullptr));
    const std::optional<TopLevel> progress = x.WaitForWindow(
        program_->Pid(),
        [&](const TopLevel& w) { return w.transientFor == main_->id && w.title == "Varkello"; },
        Patience(milliseconds(10000)));
    ASSERT_TRUE(progress.has_value()) << "no progress window";
    if (beforeStop) beforeStop();
    XInput input(x.Display());
    input.MoveTo(progress->x + progress->width / 2, progress->y + progress->height / 2);
    input.PressKey(XK_Escape);
  }

  // Splits a text of 100,000 pieces with a click, as an assistive tool clicks, stops it with
  // Escape in its progress window, and waits for the box that reports the stop and offers to take
  // the run back; report is its text.
  void StopALongRun(std::string& report) {
    std::string text;
    for (int k = 0; k < 100000; ++k) text += (k > 0 ? ".Satz " : "Satz ") + std::to_string(k);
    ASSERT_TRUE(SetTextAreaContents(text));
    ASSERT_NO_FATAL_FAILURE(ClickAndStop());
    report = LabelStartingWith("Abgebrochen.", milliseconds(30000));
    ASSERT_FALSE(report.empty()) << "no box told the stop";
    ASSERT_FALSE(Named("Angelegte Dateien löschen").empty()) << "no box offered the take-back";
  }

  // Clicks the button as a person does and waits for the completion of files; written is what
  // the click wrote, which must be what varkello-split writes with args from the same text.
  void ClickAndCompareWithTheCommandLine(const std::string& text, std::vector<std::string> args,
                                         int files,
                                         std::map<std::string, std::string>& written) {
    XInput(x.Display()).ClickAt(main_->x + kButton1.x, main_->y + kButton1.y);
    ASSERT_TRUE(Shows("Fertig. Es wurden " + std::to_string(files) + " Textdateien angelegt.",
                      milliseconds(10000)))
        << "no completion message";
    ProcessOptions fedText;
    fedText.standardInput = text;
    args.insert(args.begin(), VARKELLO_SPLIT);
    args.insert(args.end(), {"-o", (root.Path() / "reference").string()});
    const ProcessResult reference = RunProcess(args, fedText);
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    written = FilesBelow(root.Path() / "ausgabe");
    EXPECT_EQ(written, FilesBelow(root.Path() / "reference"));
  }

  // The folder the initial directory field names, as the button's description names it.
  std::string OutputFolder() const {
    return std::filesystem::canonical(root.Path()).string() + "/ausgabe";
  }

  // The line rule's box, from the delimiter field's menu; pattern is its pattern field.
  void OpenTheLineRuleBox(AtspiAccessible*& pattern) {
    Choose("Edit1", "Neues Stück bei Zeilen, die passen\u2026");
    ASSERT_TRUE(WaitUntil(
        [&] {
          nodes_.clear();
          Walk(application_.get(), nodes_);
          for (AtspiAccessible* field : Named("Muster:")) {
            if (atspi_accessible_get_role(field, nullptr) == ATSPI_ROLE_TEXT) pattern = field;
          }
          return pattern != nullptr;
        },
        Patience(milliseconds(10000))))
        << "no box with a pattern field";
  }

  // Checks the check box of that caption in the box showing, and waits until it shows so.
  void CheckTheBox(const std::string& caption) {
    AtspiAccessible* check = nullptr;
    for (AtspiAccessible* box : WithRole(ATSPI_ROLE_CHECK_BOX)) {
      if (Owned(atspi_accessible_get_name(box, nullptr)) == caption) check = box;
    }
    ASSERT_NE(check, nullptr) << "no check box " << caption;
    Ref<AtspiAction> toggle(atspi_accessible_get_action_iface(check));
    ASSERT_TRUE(atspi_action_do_action(toggle.get(), 0, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return Checked(check); })) << caption;
  }

  // Presses the chunk box's OK and waits until it has gone.
  void PressOkOfTheChunkBox() {
    ASSERT_EQ(Named("OK").size(), 1u);
    Ref<AtspiAction> ok(atspi_accessible_get_action_iface(Named("OK")[0]));
    ASSERT_TRUE(atspi_action_do_action(ok.get(), 0, nullptr));
    ASSERT_TRUE(WaitUntil([&] {
      nodes_.clear();
      Walk(application_.get(), nodes_);
      return WithRole(ATSPI_ROLE_SPIN_BUTTON).empty();
    }));
  }

  // The button's description, once it is expected: its forecast of the click.
  bool ButtonDescriptionBecomes(const std::string& expected, std::string& description) {
    const std::vector<AtspiAccessible*> buttons = WithRole(ATSPI_ROLE_PUSH_BUTTON);
    EXPECT_EQ(buttons.size(), 1u);
    return !buttons.empty() && DescriptionBecomes(buttons[0], expected, description);
  }

  // Opens the chunk box from the name start's menu and waits for its spin button of that name.
  void OpenTheChunkBox(const std::string& spinName, AtspiAccessible*& spin) {
    Choose("Edit3", "Mehrere Stücke je Datei\u2026");
    ASSERT_TRUE(WaitUntil(
        [&] {
          nodes_.clear();
          Walk(application_.get(), nodes_);
          for (AtspiAccessible* each : WithRole(ATSPI_ROLE_SPIN_BUTTON)) {
            if (Owned(atspi_accessible_get_name(each, nullptr)) == spinName) spin = each;
          }
          return spin != nullptr && !Named("Mehrere Stücke je Datei").empty();
        },
        Patience(milliseconds(10000))))
        << "no box \"Mehrere Stücke je Datei\" with a spin button \"" << spinName << "\"";
  }

  // The field's description as a screen reader reads it, once it is expected.
  bool DescriptionBecomes(AtspiAccessible* object, const std::string& expected,
                          std::string& description) {
    return WaitUntil([&] {
      atspi_accessible_clear_cache(object);
      description = Owned(atspi_accessible_get_description(object, nullptr));
      return description == expected;
    });
  }

  AtspiAccessible* FieldAt(const char* control) {
    for (AtspiAccessible* field : WithRole(ATSPI_ROLE_TEXT)) {
      const AtspiRect extents = ExtentsOf(field);
      if (extents.x == main_->x + DesignOf(control).left &&
          extents.y == main_->y + DesignOf(control).top) {
        return field;
      }
    }
    return nullptr;
  }

  AtspiAccessible* TextArea() {
    for (AtspiAccessible* field : WithRole(ATSPI_ROLE_TEXT)) {
      if (ExtentsOf(field).height > 100) return field;  // the text area is the only tall one
    }
    return nullptr;
  }

  // Puts text into the text area as an assistive tool does, through its editable text.
  bool SetTextAreaContents(const std::string& text) {
    AtspiAccessible* area = TextArea();
    if (area == nullptr) return false;
    Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(area));
    return atspi_editable_text_set_text_contents(editable.get(), text.c_str(), nullptr);
  }

  std::vector<AtspiAccessible*> WithRole(AtspiRole role) {
    std::vector<AtspiAccessible*> found;
    for (const Node& node : nodes_)
      if (node.role == role) found.push_back(node.object.get());
    return found;
  }

  TempDirectory root;
  XConnection x;
  std::vector<std::string> programArguments_;  // the files the program is opened with
  std::optional<RunningProgram> program_;
  std::optional<TopLevel> main_;
  Ref<AtspiAccessible> application_;
  std::vector<Node> nodes_;
};

// Every caption of the window is there once, as a label, where the window shows it.
TEST_F(AccessibilityTest, TheWindowsTreeHoldsEveryCaptionOnceAtItsPlace) {
  std::vector<const ui::ControlDesign*> labels;
  for (const ui::ControlDesign& control : ui::kForm1Design.controls) {
    if (control.kind == ui::ControlKind::Label) labels.push_back(&control);
  }
  ASSERT_EQ(labels.size(), 6u);
  for (const ui::ControlDesign* label : labels) {
    const std::string caption(label->text);
    SCOPED_TRACE(caption);
    std::vector<AtspiAccessible*> found;
    for (AtspiAccessible* object : Named(caption)) {
      if (atspi_accessible_get_role(object, nullptr) == ATSPI_ROLE_LABEL) found.push_back(object);
    }
    ASSERT_EQ(found.size(), 1u);
    const AtspiRect extents = ExtentsOf(found[0]);
    EXPECT_EQ(extents.x, main_->x + label->left);
    EXPECT_EQ(extents.y, main_->y + label->top);
    EXPECT_GT(extents.width, 20);
    EXPECT_GT(extents.height, 8);
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(found[0]));
    EXPECT_TRUE(atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING));
    EXPECT_TRUE(atspi_state_set_contains(states.get(), ATSPI_STATE_VISIBLE));
    EXPECT_EQ(TextOf(found[0]), caption);
  }
  EXPECT_EQ(WithRole(ATSPI_ROLE_PUSH_BUTTON).size(), 1u);
  EXPECT_EQ(WithRole(ATSPI_ROLE_TEXT).size(), 5u) << "four edits and the text area";
}

// The "click" action of "Felder leeren" empties the four fields, as a mouse click does; the
// fields are filled and read through the bus as well.
TEST_F(AccessibilityTest, ClickActionOfFelderLeerenEmptiesTheFourFields) {
  std::vector<AtspiAccessible*> fields = WithRole(ATSPI_ROLE_TEXT);
  ASSERT_EQ(fields.size(), 5u);
  for (AtspiAccessible* field : fields) {
    Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(field));
    ASSERT_TRUE(editable);
    ASSERT_TRUE(atspi_editable_text_set_text_contents(editable.get(), "voll", nullptr));
  }
  ASSERT_TRUE(WaitUntil([&] {
    return std::all_of(fields.begin(), fields.end(),
                       [](AtspiAccessible* field) { return TextOf(field) == "voll"; });
  }));

  const std::vector<AtspiAccessible*> box = Named("Felder leeren");
  ASSERT_EQ(box.size(), 1u);
  Ref<AtspiAction> action(atspi_accessible_get_action_iface(box[0]));
  ASSERT_TRUE(action);
  ASSERT_EQ(atspi_action_get_n_actions(action.get(), nullptr), 1);
  EXPECT_EQ(Owned(atspi_action_get_action_name(action.get(), 0, nullptr)), "click");
  ASSERT_TRUE(atspi_action_do_action(action.get(), 0, nullptr));

  // One field keeps its text: the target directory.
  EXPECT_TRUE(WaitUntil([&] {
    return std::count_if(fields.begin(), fields.end(),
                         [](AtspiAccessible* field) { return TextOf(field).empty(); }) == 4;
  })) << "the click action did not empty four fields";
  EXPECT_EQ(std::count_if(fields.begin(), fields.end(),
                          [](AtspiAccessible* field) { return TextOf(field) == "voll"; }),
            1);
}

// What a screen reader announces for the button follows real typing: how many files a click would
// write and where, what it would replace and leave, read over the bus like any description.
TEST_F(AccessibilityTest, ButtonDescriptionForeseesTheClickAfterTyping) {
  std::filesystem::create_directory(root.Path() / "ausgabe");
  for (int k = 1; k <= 4; ++k) WriteFileBytes(root / ("ausgabe/datei" + std::to_string(k)), "alt");
  const std::vector<AtspiAccessible*> buttons = WithRole(ATSPI_ROLE_PUSH_BUTTON);
  ASSERT_EQ(buttons.size(), 1u);
  XInput input(x.Display());
  input.ClickAt(main_->x + kMemo.x, main_->y + kMemo.y);
  input.Type("a.b");
  // The directory named as an absolute path: "./ausgabe" says nothing to one who does not know
  // where the program was started.
  const std::string out = std::filesystem::canonical(root.Path()).string() + "/ausgabe";
  const std::string expected = "Legt 2 Dateien an: " + out + "/datei1 \u2026 " + out +
                               "/datei2 \u00b7 ersetzt 2 vorhandene \u00b7 2 ältere (datei3 "
                               "\u2026 datei4) bleiben liegen";
  std::string description;
  EXPECT_TRUE(WaitUntil(
      [&] {
        atspi_accessible_clear_cache(buttons[0]);
        description = Owned(atspi_accessible_get_description(buttons[0], nullptr));
        return description == expected;
      },
      Patience(milliseconds(10000))))
      << description;
}

// The delimiter field's context menu, opened by a real right click and chosen from over the bus,
// sets the field to the named character; an invisible one is named in the field's description,
// whose last line says what the menu holds.
TEST_F(AccessibilityTest, DelimiterMenuSetsNamedCharacters) {
  AtspiAccessible* delimiterField = FieldAt("Edit1");
  ASSERT_NE(delimiterField, nullptr) << "no text field where the delimiter field is";
  const struct {
    const char* item;
    const char* character;
    const char* description;
  } choices[] = {{"Zeilenumbruch", "\n", "Trennzeichen: Zeilenumbruch\n"},
                 {"Tabulator", "\t", "Trennzeichen: Tabulator\n"},
                 {"Semikolon", ";", ""},
                 {"Komma", ",", ""},
                 {"Leerzeichen", " ", "Trennzeichen: Leerzeichen\n"},
                 {"Senkrechter Strich", "|", ""},
                 {"Leerzeile", "\n\n", "Trennzeichen: Leerzeile\n"}};
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.item);
    Choose("Edit1", choice.item);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(delimiterField) == choice.character; }))
        << "the field holds \"" << TextOf(delimiterField) << "\"";
    std::string description;
    EXPECT_TRUE(DescriptionBecomes(
        delimiterField,
        std::string(choice.description) + "Rechtsklick: benannte Trennzeichen, Muster, Optionen",
        description))
        << description;
  }
}

// Our items come first in each field's context menu, above the toolkit's Cut, Copy and Paste, and
// the field's description ends with what they are.
TEST_F(AccessibilityTest, MenusShowOurItemsFirst) {
  const struct {
    const char* control;
    const char* first;
    const char* hint;
  } menus[] = {
      {"Edit1", "Zeilenumbruch", "Rechtsklick: benannte Trennzeichen, Muster, Optionen"},
      {"Edit2", "Verzeichnis wählen…",
       "Rechtsklick: Verzeichnis wählen; nach einem Lauf Ordner öffnen und angelegte Dateien "
       "löschen"},
      {"Edit3", "Nummern gleich breit (01, 02 …)",
       "Rechtsklick: gleich breite Nummern, Titel in den Namen, mehrere Stücke je Datei, eine "
       "Datei je Schlüssel"},
      {"Memo1", "Text aus Datei einfügen…", "Rechtsklick: Text aus Datei einfügen"},
  };
  for (const auto& menu : menus) {
    SCOPED_TRACE(menu.control);
    AtspiAccessible* item = MenuItem(menu.control, menu.first);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(atspi_accessible_get_index_in_parent(item, nullptr), 0);
    ASSERT_TRUE(CloseMenuShowing(menu.first));
    std::string description;
    AtspiAccessible* field =
        std::string(menu.control) == "Memo1" ? TextArea() : FieldAt(menu.control);
    EXPECT_TRUE(DescriptionBecomes(field, menu.hint, description)) << description;
  }
}

// The options of the context menus, chosen over the bus after real right clicks, shape what a
// real click then writes from a text typed for real: paragraphs cut at blank lines, trimmed, the
// empty ones skipped, the numbers of one width. The check items show their state when the menu
// opens; the button's description tells the options before the click.
TEST_F(AccessibilityTest, MenuOptionsShapeTheFilesOfAClick) {
  XInput input(x.Display());
  AtspiAccessible* quotes = MenuItem("Edit1", "Anführungszeichen am Stückanfang beachten");
  ASSERT_NE(quotes, nullptr);
  EXPECT_EQ(atspi_accessible_get_role(quotes, nullptr), ATSPI_ROLE_RADIO_MENU_ITEM);
  EXPECT_TRUE(Checked(quotes)) << "quotes protect a piece they start, from the start";
  for (const char* other :
       {"Anführungszeichen überall beachten (CSV)", "Anführungszeichen nicht beachten"}) {
    AtspiAccessible* item = ShownMenuItem(other);
    ASSERT_NE(item, nullptr) << other;
    EXPECT_EQ(atspi_accessible_get_role(item, nullptr), ATSPI_ROLE_RADIO_MENU_ITEM) << other;
    EXPECT_FALSE(Checked(item)) << other;
  }
  AtspiAccessible* trim = ShownMenuItem("Leerraum am Rand entfernen");
  ASSERT_NE(trim, nullptr);
  EXPECT_FALSE(Checked(trim));
  ASSERT_TRUE(CloseMenuShowing("Leerraum am Rand entfernen"));

  Choose("Edit1", "Leerzeile");
  Choose("Edit1", "Leerraum am Rand entfernen");
  Choose("Edit1", "Leere Stücke überspringen");
  Choose("Edit3", "Nummern gleich breit (01, 02 \u2026)");
  trim = MenuItem("Edit1", "Leerraum am Rand entfernen");
  ASSERT_NE(trim, nullptr);
  EXPECT_TRUE(Checked(trim)) << "the menu shows the option that was chosen";
  AtspiAccessible* whole = ShownMenuItem("Ganze Zeichenfolge trennt");
  ASSERT_NE(whole, nullptr);
  EXPECT_TRUE(Checked(whole)) << "\"Leerzeile\" cuts at the whole text";
  ASSERT_TRUE(CloseMenuShowing("Ganze Zeichenfolge trennt"));

  std::string typed;
  for (int k = 1; k <= 10; ++k) typed += "  Absatz " + std::to_string(k) + "\nzweite Zeile \n\n";
  typed += "\n\n";
  input.ClickAt(main_->x + kMemo.x, main_->y + kMemo.y);
  input.Type(typed);

  std::string description;
  const std::string out = OutputFolder();
  EXPECT_TRUE(ButtonDescriptionBecomes(
      "Legt 10 Dateien an: " + out + "/datei01 \u2026 " + out +
          "/datei10\nOptionen: ganze "
          "Zeichenfolge trennt \u00b7 Leerraum am Rand entfernt \u00b7 leere Stücke übersprungen "
          "\u00b7 Nummern gleich breit",
      description))
      << description;

  input.ClickAt(main_->x + kButton1.x, main_->y + kButton1.y);
  EXPECT_TRUE(Shows("Fertig. Es wurden 10 Textdateien angelegt.", milliseconds(10000)))
      << "no completion message";
  std::map<std::string, std::string> expected;
  for (int k = 1; k <= 10; ++k) {
    expected[(k < 10 ? "datei0" : "datei") + std::to_string(k)] =
        "Absatz " + std::to_string(k) + "\nzweite Zeile\n";
  }
  EXPECT_EQ(FilesBelow(root.Path() / "ausgabe"), expected);
}

// Records in chunks, set as a user sets them: the line feed from the delimiter menu, the CSV
// quote rule from its radio items, two records a file with the header from the box (its spin
// button, check box and OK over the bus). The forecast names them and counts the files, and a
// real click writes what varkello-split writes with the same options.
TEST_F(AccessibilityTest, RecordsInChunksWithAHeaderAreWhatTheCommandLineWrites) {
  const std::string text =
      "id,name\n1,\"Meier, Anna\"\n2,\"zwei\nZeilen\"\n3,\"sagt \"\"hallo\"\"\"\n4,x\n5,y\n";
  ASSERT_TRUE(SetTextAreaContents(text));
  Choose("Edit1", "Zeilenumbruch");
  Choose("Edit1", "Anführungszeichen überall beachten (CSV)");
  AtspiAccessible* csv = MenuItem("Edit1", "Anführungszeichen überall beachten (CSV)");
  ASSERT_NE(csv, nullptr);
  EXPECT_TRUE(Checked(csv)) << "the radio item shows the rule chosen";
  AtspiAccessible* start = ShownMenuItem("Anführungszeichen am Stückanfang beachten");
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(Checked(start)) << "two quote rules at once";
  ASSERT_TRUE(CloseMenuShowing("Anführungszeichen am Stückanfang beachten"));

  AtspiAccessible* spin = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTheChunkBox("Stücke je Datei:", spin));
  EXPECT_EQ(Owned(atspi_accessible_get_name(spin, nullptr)), "Stücke je Datei:");
  Ref<AtspiValue> value(atspi_accessible_get_value_iface(spin));
  ASSERT_TRUE(value);
  ASSERT_TRUE(atspi_value_set_current_value(value.get(), 2, nullptr));
  ASSERT_NO_FATAL_FAILURE(CheckTheBox("Erstes Stück als Kopf in jede Datei"));
  ASSERT_NO_FATAL_FAILURE(PressOkOfTheChunkBox());

  std::string description;
  const std::string out = OutputFolder();
  EXPECT_TRUE(ButtonDescriptionBecomes(
      "Legt 3 Dateien an: " + out + "/datei1 \u2026 " + out +
          "/datei3\nOptionen: Anführungszeichen wie in CSV \u00b7 2 Stücke je Datei \u00b7 "
          "erstes Stück als Kopf in jeder Datei",
      description))
      << description;

  std::map<std::string, std::string> written;
  ASSERT_NO_FATAL_FAILURE(ClickAndCompareWithTheCommandLine(
      text, {"-d", "\n", "--quotes=csv", "--pieces-per-file=2", "--header"}, 3, written));
  EXPECT_EQ(written.at("datei2"), "id,name\n3,\"sagt \"\"hallo\"\"\"\n4,x\n");
}

// The window opened with a spreadsheet's export, whose text goes into the text area as the
// program starts.
class ExportOpenedTest : public AccessibilityTest {
 protected:
  void OpenWith(const std::string& bytes) {
    exportBytes_ = bytes;
    WriteFileBytes(root / "export.csv", bytes);
    programArguments_ = {"export.csv"};
    ASSERT_NO_FATAL_FAILURE(AccessibilityTest::SetUp());
    ASSERT_TRUE(WaitUntil(
        [&] {
          nodes_.clear();
          Walk(application_.get(), nodes_);
          AtspiAccessible* area = TextArea();
          return area != nullptr && TextOf(area).starts_with("id;name");
        },
        Patience(milliseconds(10000))))
        << "the export's text did not go into the text area";
  }
  void SetUp() override {}  // OpenWith starts the program

  std::string exportBytes_;
};

// A UTF-8 export with its byte-order mark, in files of two records with the header: the mark
// starts every file, as it does from the command line, though the text area holds no mark.
TEST_F(ExportOpenedTest, AByteOrderMarkStaysInTheFilesOfSeveralRecords) {
  ASSERT_NO_FATAL_FAILURE(OpenWith("\xEF\xBB\xBFid;name\r\n1;Müller\r\n2;b\r\n3;c\r\n"));
  Choose("Edit1", "Zeilenumbruch");
  AtspiAccessible* spin = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTheChunkBox("Stücke je Datei:", spin));
  Ref<AtspiValue> value(atspi_accessible_get_value_iface(spin));
  ASSERT_TRUE(atspi_value_set_current_value(value.get(), 2, nullptr));
  ASSERT_NO_FATAL_FAILURE(CheckTheBox("Erstes Stück als Kopf in jede Datei"));
  ASSERT_NO_FATAL_FAILURE(PressOkOfTheChunkBox());
  std::map<std::string, std::string> written;
  ASSERT_NO_FATAL_FAILURE(ClickAndCompareWithTheCommandLine(
      exportBytes_, {"-d", "\n", "--pieces-per-file=2", "--header"}, 2, written));
  EXPECT_EQ(written.at("datei2"), "\xEF\xBB\xBFid;name\r\n3;c\r\n");
}

// A UTF-16 export: "Wie die Eingabe kodieren" and "Dateien komprimieren (gzip)" from the name
// end's menu (the radio items showing the one chosen), the forecast naming the final names and
// both options, and a click writing what varkello-split writes from the same file.
TEST_F(ExportOpenedTest, CompressedFilesInTheInputsEncodingAreWhatTheCommandLineWrites) {
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("id;name\r\n1;a\r\n2;b\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  ASSERT_NO_FATAL_FAILURE(OpenWith(utf16));
  Choose("Edit1", "Zeilenumbruch");
  Choose("Edit4", "Wie die Eingabe kodieren");
  Choose("Edit4", "Dateien komprimieren (gzip)");
  AtspiAccessible* gzip = MenuItem("Edit4", "Dateien komprimieren (gzip)");
  ASSERT_NE(gzip, nullptr);
  EXPECT_TRUE(Checked(gzip));
  AtspiAccessible* none = ShownMenuItem("nicht komprimieren");
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(Checked(none)) << "two choices of compression at once";
  AtspiAccessible* encoded = ShownMenuItem("Wie die Eingabe kodieren");
  ASSERT_NE(encoded, nullptr);
  EXPECT_TRUE(Checked(encoded));
  ASSERT_TRUE(CloseMenuShowing("nicht komprimieren"));

  std::string description;
  const std::string out = OutputFolder();
  EXPECT_TRUE(ButtonDescriptionBecomes(
      "Legt 4 Dateien an: " + out + "/datei1.gz \u2026 " + out +
          "/datei4.gz\nOptionen: wie die Eingabe kodiert \u00b7 komprimiert (gzip)",
      description))
      << description;
  std::map<std::string, std::string> written;
  ASSERT_NO_FATAL_FAILURE(ClickAndCompareWithTheCommandLine(
      exportBytes_, {"-d", "\n", "--output-encoding=input", "--compress=gzip"}, 4, written));
  EXPECT_EQ(written.size(), 4u);
}

// Files in turn, set in the chunk box: its number of files over the bus, "reihum verteilen" and
// the header checked; the forecast names them, and a real click writes what varkello-split
// writes with --round-robin.
TEST_F(AccessibilityTest, FilesInTurnAreWhatTheCommandLineWrites) {
  const std::string text = "kopf\neins\nzwei\ndrei\nvier\nfünf\n";
  ASSERT_TRUE(SetTextAreaContents(text));
  Choose("Edit1", "Zeilenumbruch");
  AtspiAccessible* files = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTheChunkBox("Anzahl Dateien:", files));
  Ref<AtspiValue> value(atspi_accessible_get_value_iface(files));
  ASSERT_TRUE(atspi_value_set_current_value(value.get(), 2, nullptr));
  ASSERT_NO_FATAL_FAILURE(CheckTheBox("Erstes Stück als Kopf in jede Datei"));
  ASSERT_NO_FATAL_FAILURE(CheckTheBox("reihum verteilen"));
  ASSERT_NO_FATAL_FAILURE(PressOkOfTheChunkBox());
  std::string description;
  const std::string out = OutputFolder();
  EXPECT_TRUE(ButtonDescriptionBecomes(
      "Legt 2 Dateien an: " + out + "/datei1 \u2026 " + out +
          "/datei2\nOptionen: erstes Stück als Kopf in jeder Datei \u00b7 reihum auf 2 Dateien",
      description))
      << description;
  std::map<std::string, std::string> written;
  ASSERT_NO_FATAL_FAILURE(ClickAndCompareWithTheCommandLine(
      text, {"-d", "\n", "--header", "--round-robin=2"}, 2, written));
  EXPECT_EQ(written.at("datei1"), "kopf\neins\ndrei\nfünf\n");
}

// One file per key, set in its box from the name start's menu: the column typed into its field
// (a number here; the header's names are offered with a header), the preview line following it
// with the keys found, the forecast naming the option, and a real click writing what
// varkello-split writes with --key.
TEST_F(AccessibilityTest, OneFilePerKeyWritesWhatTheCommandLineWrites) {
  const std::string text = "stadt;name\nBerlin;a\nHamburg;b\nBerlin;\"c\nd\"\n";
  ASSERT_TRUE(SetTextAreaContents(text));
  Choose("Edit1", "Zeilenumbruch");
  Choose("Edit1", "Anführungszeichen überall beachten (CSV)");
  Choose("Edit3", "Eine Datei je Schlüssel\u2026");
  AtspiAccessible* column = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        nodes_.clear();
        Walk(application_.get(), nodes_);
        for (AtspiAccessible* field : Named("Spalte:")) {
          if (atspi_accessible_get_role(field, nullptr) == ATSPI_ROLE_TEXT) column = field;
        }
        return column != nullptr;
      },
      Patience(milliseconds(10000))))
      << "no box with a column field";
  EXPECT_EQ(LabelStartingWith("Ohne Spalte", milliseconds(5000)),
            "Ohne Spalte und Muster legt jedes Stück eine Datei an.");
  Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(column));
  ASSERT_TRUE(atspi_editable_text_set_text_contents(editable.get(), "1", nullptr));
  EXPECT_EQ(LabelStartingWith("Schlüssel: ", milliseconds(5000)),
            "Schlüssel: stadt, Berlin, Hamburg \u00b7 3 Schlüssel");
  Ref<AtspiAction> ok(atspi_accessible_get_action_iface(Named("OK").at(0)));
  ASSERT_TRUE(atspi_action_do_action(ok.get(), 0, nullptr));
  ASSERT_TRUE(WaitUntil([&] {
    nodes_.clear();
    Walk(application_.get(), nodes_);
    return Named("Spalte:").empty();
  }));

  std::string description;
  const std::string out = OutputFolder();
  EXPECT_TRUE(ButtonDescriptionBecomes(
      "Legt 3 Dateien an: " + out + "/dateistadt \u2026 " + out +
          "/dateiHamburg\nOptionen: Anführungszeichen wie in CSV \u00b7 eine Datei je "
          "Schlüssel (Spalte 1)",
      description))
      << description;
  std::map<std::string, std::string> written;
  ASSERT_NO_FATAL_FAILURE(ClickAndCompareWithTheCommandLine(
      text, {"-d", "\n", "--quotes=csv", "--key=1"}, 3, written));
  EXPECT_EQ(written.at("dateiBerlin"), "Berlin;a\nBerlin;\"c\nd\"\n");
}

// The line rule's box, reached from the delimiter field's menu: its pattern entry previews the
// matches as it is typed (and the error of a pattern not yet whole), its radio buttons choose the
// side, and with titles in the names a real click writes what the command line writes.
TEST_F(AccessibilityTest, LinesThatMatchCutAndNameTheFilesAsTheCommandLineDoes) {
  const std::string text =
      "Vorwort\n== Eins ==\nText 1\n== Zwei/Drei ==\nText 2\n== Eins ==\n== Vier ==\nRest\n";
  ASSERT_TRUE(SetTextAreaContents(text));
  AtspiAccessible* pattern = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTheLineRuleBox(pattern));
  Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(pattern));
  ASSERT_TRUE(atspi_editable_text_set_text_contents(editable.get(), "^== (.*", nullptr));
  EXPECT_NE(LabelStartingWith("Fehler im Muster: Bad pattern at character 8", milliseconds(5000)),
            "");
  ASSERT_TRUE(atspi_editable_text_set_text_contents(editable.get(), "^== (.*) ==$", nullptr));
  EXPECT_EQ(LabelStartingWith("Treffer: ", milliseconds(5000)),
            "Treffer: „== Eins ==“, „== Zwei/Drei ==“, „== Eins ==“");
  AtspiAccessible* after = nullptr;
  for (AtspiAccessible* radio : WithRole(ATSPI_ROLE_RADIO_BUTTON)) {
    if (Owned(atspi_accessible_get_name(radio, nullptr)) == "nach der Zeile") after = radio;
  }
  ASSERT_NE(after, nullptr) << "no radio button \"nach der Zeile\"";
  Ref<AtspiAction> choose(atspi_accessible_get_action_iface(after));
  ASSERT_TRUE(atspi_action_do_action(choose.get(), 0, nullptr));
  ASSERT_TRUE(WaitUntil([&] { return Checked(after); }));
  Ref<AtspiAction> ok(atspi_accessible_get_action_iface(Named("OK").at(0)));
  ASSERT_TRUE(atspi_action_do_action(ok.get(), 0, nullptr));
  ASSERT_TRUE(WaitUntil([&] {
    nodes_.clear();
    Walk(application_.get(), nodes_);
    return Named("Muster:").empty();
  }));
  Choose("Edit3", "Titel in den Namen (datei1-Titel)");

  std::string description;
  const std::string out = OutputFolder();
  EXPECT_TRUE(ButtonDescriptionBecomes(
      "Legt 5 Dateien an: " + out + "/datei1-Eins \u2026 " + out +
          "/datei5-Rest\nOptionen: Stück endet nach jeder Zeile, auf die „^== (.*) ==$“ passt \u00b7 "
          "Titel in den Namen",
      description))
      << description;
  std::map<std::string, std::string> written;
  ASSERT_NO_FATAL_FAILURE(ClickAndCompareWithTheCommandLine(
      text, {"--split-after=^== (.*) ==$", "--name=datei{n}-{title}"}, 5, written));
  EXPECT_EQ(written.at("datei2-Zwei_Drei"), "Text 1\n== Zwei/Drei ==\n");
  EXPECT_EQ(written.at("datei3-Eins"), "Text 2\n== Eins ==\n");
}

// A pattern slow on every line of a large text (each match ends within its bound, but all of them
// would take minutes) leaves the window answering: the box's preview says it is searching and
// the box closes at once, the click's count runs in the job, whose progress window stops it.
TEST_F(AccessibilityTest, APatternSlowOnEveryLineLeavesTheWindowAnswering) {
  std::string text;
  for (int k = 0; k < 20000; ++k) text += std::string(19, 'a') + "!\n";
  ASSERT_TRUE(SetTextAreaContents(text));
  AtspiAccessible* pattern = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTheLineRuleBox(pattern));
  Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(pattern));
  ASSERT_TRUE(atspi_editable_text_set_text_contents(editable.get(), "^(\\w+\\s?)*$", nullptr));
  EXPECT_EQ(LabelStartingWith("Suche", milliseconds(5000)), "Suche …");
  Ref<AtspiAction> ok(atspi_accessible_get_action_iface(Named("OK").at(0)));
  ASSERT_TRUE(atspi_action_do_action(ok.get(), 0, nullptr));
  ASSERT_TRUE(WaitUntil(
      [&] {
        nodes_.clear();
        Walk(application_.get(), nodes_);
        return Named("Muster:").empty();
      },
      Patience(milliseconds(5000))))
      << "the box did not close";

  ASSERT_NO_FATAL_FAILURE(ClickAndStop([&] {
    EXPECT_FALSE(LabelStartingWith("Zähle die Dateien", milliseconds(5000)).empty());
  }));
  EXPECT_EQ(LabelStartingWith("Abgebrochen.", milliseconds(10000)),
            "Abgebrochen. Es wurden 0 Textdateien angelegt.");
  EXPECT_EQ(FilesBelow(OutputFolder()), (std::map<std::string, std::string>{}));
}

// After a real stop (Escape in the progress window) the box offers to take the run back:
// "Angelegte Dateien löschen" removes exactly the files the run created. The file it replaced
// keeps its new text, and an unrelated file stays.
TEST_F(AccessibilityTest, StoppedJobsCreatedFilesAreTakenBack) {
  const std::filesystem::path dir = root.Path() / "ausgabe";
  std::filesystem::create_directory(dir);
  WriteFileBytes(root / "ausgabe/datei1", "alt\n");
  WriteFileBytes(root / "ausgabe/notiz.txt", "bleibt\n");
  const std::string takeBack = "Angelegte Dateien löschen";
  std::string report;
  ASSERT_NO_FATAL_FAILURE(StopALongRun(report));
  // The count as the box writes it, its thousands grouped: "Es wurden 12.345 von 100.000".
  const std::string start = "Abgebrochen. Es wurden ";
  std::string digits = report.substr(start.size(), report.find(" von ") - start.size());
  std::erase(digits, '.');
  ASSERT_FALSE(digits.empty()) << report;
  const std::int64_t written = std::stoll(digits);
  ASSERT_LT(written, 100000) << "the job ended before it was stopped";
  EXPECT_EQ(report, start + GroupedNumber(written) +
                        " von 100.000 Textdateien angelegt.\n1 davon haben vorhandene Dateien "
                        "ersetzt, die sich nicht wiederherstellen lassen.");
  Ref<AtspiAction> remove(atspi_accessible_get_action_iface(Named(takeBack)[0]));
  ASSERT_TRUE(atspi_action_do_action(remove.get(), 0, nullptr));

  const std::string removed =
      "Es wurden " + GroupedNumber(written - 1) + " angelegte Dateien gelöscht.";
  EXPECT_TRUE(WaitUntil(
      [&] {
        nodes_.clear();
        Walk(application_.get(), nodes_);
        return !Named(removed).empty();
      },
      Patience(milliseconds(30000))))
      << "no report of the removal";
  EXPECT_EQ(FilesBelow(dir), (std::map<std::string, std::string>{{"datei1", "Satz 0\n"},
                                                                 {"notiz.txt", "bleibt\n"}}));
}

// A desktop of the test's own whose default application for folders records what it is given.
class WithAFolderHandler : public AccessibilityTest {
 protected:
  void SetUp() override {
    const std::filesystem::path data = root.Path() / "xdg-data";
    const std::filesystem::path config = root.Path() / "xdg-config";
    std::filesystem::create_directories(data / "applications");
    std::filesystem::create_directories(config);
    WriteFileBytes(data / "applications/recorder.desktop",
                   "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + Handler() +
                       " %u\nMimeType=inode/directory;\nNoDisplay=true\n");
    WriteFileBytes(config / "mimeapps.list",
                   "[Default Applications]\ninode/directory=recorder.desktop\n");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    AccessibilityTest::SetUp();
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
  }

  // The program the desktop opens folders with: one that records what it is given.
  virtual std::string Handler() {
    const std::filesystem::path recorder = root.Path() / "recorder.sh";
    WriteFileBytes(recorder, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.string() + "'\n");
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
    return recorder.string();
  }

  // Runs a split of "eins.zwei.drei" with a real click and answers its completion message.
  void SplitThreePieces() {
    ASSERT_TRUE(SetTextAreaContents("eins.zwei.drei"));
    XInput(x.Display()).ClickAt(main_->x + kButton1.x, main_->y + kButton1.y);
    Answer("Fertig. Es wurden 3 Textdateien angelegt.", "OK");
  }

  // Waits for the box that reads text and answers it with the button of that caption.
  // "Angelegte Dateien löschen (N)" from the directory field's menu, and "Löschen" in the box
  // that asks first.
  void TakeBackFromTheMenu(int files) {
    const std::string count = std::to_string(files);
    ASSERT_NO_FATAL_FAILURE(Choose("Edit2", "Angelegte Dateien löschen (" + count + ")"));
    ASSERT_NO_FATAL_FAILURE(Answer(count + " Dateien löschen?", "Löschen"));
  }

  void Answer(const std::string& text, const std::string& button) {
    ASSERT_TRUE(WaitUntil(
        [&] {
          nodes_.clear();
          Walk(application_.get(), nodes_);
          return !Named(text).empty() && !Named(button).empty();
        },
        Patience(milliseconds(10000))))
        << "no box reads: " << text;
    Ref<AtspiAction> press(atspi_accessible_get_action_iface(Named(button)[0]));
    ASSERT_TRUE(atspi_action_do_action(press.get(), 0, nullptr));
    ASSERT_TRUE(WaitUntil([&] {
      nodes_.clear();
      Walk(application_.get(), nodes_);
      return Named(text).empty();
    }));
  }

  std::filesystem::path opened = root.Path() / "opened.txt";
};

// After a finished run the directory field's menu opens the folder with the desktop's handler and
// takes back the files the run created: the replaced one keeps its new text, one changed since
// stays, an unrelated file stays. Before any run the menu offers neither.
TEST_F(WithAFolderHandler, AfterARunTheFolderOpensAndItsCreatedFilesAreTakenBack) {
  const std::filesystem::path dir = root.Path() / "ausgabe";
  std::filesystem::create_directory(dir);
  WriteFileBytes(dir / "datei2", "alt\n");
  WriteFileBytes(dir / "notiz.txt", "bleibt\n");
  EXPECT_EQ(MenuItem("Edit2", "Verzeichnis wählen…") != nullptr, true);
  EXPECT_EQ(ShownMenuItem("Ordner öffnen"), nullptr) << "no run yet";
  ASSERT_TRUE(CloseMenuShowing("Verzeichnis wählen…"));

  ASSERT_NO_FATAL_FAILURE(SplitThreePieces());

  Choose("Edit2", "Ordner öffnen");
  std::string recorded;
  EXPECT_TRUE(WaitUntil(
      [&] {
        recorded = std::filesystem::exists(opened) ? ReadFileBytes(opened) : "";
        return !recorded.empty();
      },
      Patience(milliseconds(10000))))
      << "the folder handler was not started";
  // GIO hands a local folder to a handler that takes %u as its path.
  EXPECT_EQ(recorded, std::filesystem::canonical(dir).string() + "\n");

  WriteFileBytes(dir / "datei3", "geändert\n");
  Choose("Edit2", "Angelegte Dateien löschen (2)");
  Answer("2 Dateien löschen?", "Abbrechen");  // the default: nothing goes
  EXPECT_EQ(FilesBelow(dir).size(), 4u);
  TakeBackFromTheMenu(2);
  Answer(
      "Es wurden 1 angelegte Dateien gelöscht.\n1 seit dem Lauf geänderte Datei bleibt "
      "liegen.\n1 ersetzte Datei bleibt liegen; ihr alter Inhalt lässt sich nicht "
      "wiederherstellen.",
      "OK");
  EXPECT_EQ(FilesBelow(dir),
            (std::map<std::string, std::string>{
                {"datei2", "zwei\n"}, {"datei3", "geändert\n"}, {"notiz.txt", "bleibt\n"}}));
  EXPECT_NE(MenuItem("Edit2", "Ordner öffnen"), nullptr);
  EXPECT_EQ(ShownMenuItem("Angelegte Dateien löschen (2)"), nullptr) << "taken back already";
  ASSERT_TRUE(CloseMenuShowing("Ordner öffnen"));
}

// Taking back while another run writes into the folder is a "not now", no failure: a plain box
// says so, the files stay and stay offered, and a later try takes them back.
TEST_F(WithAFolderHandler, TakeBackWhileAnotherRunWritesIsOfferedAgain) {
  ASSERT_NO_FATAL_FAILURE(SplitThreePieces());
  const std::filesystem::path dir = root.Path() / "ausgabe";
  {
    LockHolder otherRun(dir.string(), LockKind::Run);
    TakeBackFromTheMenu(3);
    Answer("Die angelegten Dateien lassen sich jetzt nicht löschen: Ein anderer Lauf oder ein "
           "anderes Programm sperrt den Ordner „" + OutputFolder() +
               "“. Das Menü des Verzeichnisfelds bietet sie weiter an.",
           "OK");
    EXPECT_EQ(FilesBelow(dir).size(), 3u);
  }
  TakeBackFromTheMenu(3);
  Answer("Es wurden 3 angelegte Dateien gelöscht.", "OK");
  EXPECT_EQ(FilesBelow(dir), (std::map<std::string, std::string>{}));
}

// A run that fails midway hands back what it did: after the error dialog the directory field's
// menu takes back the files it created before the failure, and leaves what stood in its way.
TEST_F(WithAFolderHandler, AfterAFailedRunItsCreatedFilesAreTakenBack) {
  const std::filesystem::path dir = root.Path() / "ausgabe";
  std::filesystem::create_directories(dir / "datei3");
  ASSERT_TRUE(SetTextAreaContents("eins.zwei.drei.vier"));
  XInput(x.Display()).ClickAt(main_->x + kButton1.x, main_->y + kButton1.y);
  const std::string failure = LabelStartingWith("Unable", milliseconds(10000));
  ASSERT_FALSE(failure.empty()) << "no error dialog";
  EXPECT_NE(failure.find("/ausgabe/datei3\": Is a directory."), std::string::npos) << failure;
  Answer(failure, "OK");
  TakeBackFromTheMenu(2);
  Answer("Es wurden 2 angelegte Dateien gelöscht.", "OK");
  EXPECT_EQ(FilesBelow(dir), (std::map<std::string, std::string>{}));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "datei3"));
}

// The box that reports a stop opens the folder beside it and stays, its take-back at hand.
TEST_F(WithAFolderHandler, StopBoxOpensTheFolderAndStaysForTheTakeBack) {
  std::string report;
  ASSERT_NO_FATAL_FAILURE(StopALongRun(report));
  Ref<AtspiAction> open(atspi_accessible_get_action_iface(Named("Ordner öffnen")[0]));
  ASSERT_TRUE(atspi_action_do_action(open.get(), 0, nullptr));
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(opened); },
                        Patience(milliseconds(10000))))
      << "the folder handler was not started";
  nodes_.clear();
  Walk(application_.get(), nodes_);
  ASSERT_FALSE(Named("Angelegte Dateien löschen").empty()) << "the box went with the folder";
  Ref<AtspiAction> remove(
      atspi_accessible_get_action_iface(Named("Angelegte Dateien löschen")[0]));
  ASSERT_TRUE(atspi_action_do_action(remove.get(), 0, nullptr));
  EXPECT_FALSE(LabelStartingWith("Es wurden ", milliseconds(30000)).empty())
      << "no report of the removal";
  EXPECT_EQ(FilesBelow(root.Path() / "ausgabe"), (std::map<std::string, std::string>{}));
}

// A desktop whose folder handler cannot be started.
class WithABrokenFolderHandler : public WithAFolderHandler {
 protected:
  std::string Handler() override { return "/nonexistent/file-manager"; }
};

// When the folder cannot be opened, a warning box says so with the reason; it is no failure of the
// program, so the error dialog does not show.
TEST_F(WithABrokenFolderHandler, FolderThatCannotBeOpenedIsToldInABox) {
  ASSERT_NO_FATAL_FAILURE(SplitThreePieces());
  Choose("Edit2", "Ordner öffnen");
  const std::string told = "Der Ordner \u201e" +
                           std::filesystem::canonical(root.Path() / "ausgabe").string() +
                           "\u201c l\u00e4sst sich nicht \u00f6ffnen: ";
  const std::string shown = LabelStartingWith(told, milliseconds(10000));
  EXPECT_FALSE(shown.empty()) << "no box told the folder could not be opened";
  EXPECT_GT(shown.size(), told.size()) << "no reason given";
  EXPECT_EQ(shown.find("Press OK to ignore"), std::string::npos) << "the error dialog showed";
}

// The window in the user's language, as a screen reader reads it: English under an English locale,
// German, as written, under a German one and under C.
struct LocaleCase {
  const char* locale;
  std::vector<std::string> captions;  // the labels, in the design's order, then the button
  std::string done;                   // the completion message for one file
};

void PrintTo(const LocaleCase& given, std::ostream* out) { *out << given.locale; }

class InLocale : public AccessibilityTest, public ::testing::WithParamInterface<LocaleCase> {
 protected:
  void SetUp() override {
    const locale_t available = ::newlocale(LC_ALL_MASK, GetParam().locale, nullptr);
    ASSERT_NE(available, nullptr) << GetParam().locale
                                  << " is not generated: run scripts/install-deps.sh";
    ::freelocale(available);
    if (const char* before = std::getenv("LC_ALL")) before_ = before;
    setenv("LC_ALL", GetParam().locale, 1);
    AccessibilityTest::SetUp();
  }
  void TearDown() override {
    if (before_) {
      setenv("LC_ALL", before_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  std::optional<std::string> before_;
};

TEST_P(InLocale, TheWindowAndItsCompletionMessageSpeakTheLanguage) {
  std::vector<std::string> captions;
  for (const Node& node : nodes_) {
    if (node.role == ATSPI_ROLE_LABEL || node.role == ATSPI_ROLE_PUSH_BUTTON) {
      captions.push_back(node.name);
    }
  }
  for (const std::string& caption : GetParam().captions) {
    EXPECT_NE(std::find(captions.begin(), captions.end(), caption), captions.end())
        << "no \"" << caption << "\" in the window";
  }
  ASSERT_TRUE(SetTextAreaContents("eins"));
  XInput(x.Display()).ClickAt(main_->x + kButton1.x, main_->y + kButton1.y);
  EXPECT_TRUE(WaitUntil(
      [&] {
        nodes_.clear();
        Walk(application_.get(), nodes_);
        return !Named(GetParam().done).empty();
      },
      Patience(milliseconds(10000))))
      << "no \"" << GetParam().done << "\"";
}

const std::vector<std::string> kGermanCaptions = {
    "Trennzeichen",      "Text:",           "Speichern in Verzeichnis:",  "Felder leeren",
    "Dateiname Anfang:", "Dateiname Ende:", "Text splitten und speichern"};
INSTANTIATE_TEST_SUITE_P(
    Locales, InLocale,
    ::testing::Values(
        LocaleCase{"en_US.UTF-8",
                   {"Delimiter", "Text:", "Save in directory:", "Clear fields",
                    "File name start:", "File name end:", "Split text and save"},
                   "Done. Created 1 text file."},
        LocaleCase{"de_DE.UTF-8", kGermanCaptions, "Fertig. Es wurden 1 Textdateien angelegt."},
        LocaleCase{"C.UTF-8", kGermanCaptions, "Fertig. Es wurden 1 Textdateien angelegt."}),
    [](const ::testing::TestParamInfo<LocaleCase>& param) {
      std::string name = param.param.locale;
      std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
      return name;
    });

}  // namespace
}  // namespace varkello::testing
