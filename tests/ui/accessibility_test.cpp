// What an assistive tool reads from the running program over the AT-SPI bus: the window's whole
// tree as a screen reader walks it, and "Felder leeren" with its "click" action. The program runs
// in a process of its own with the toolkit's accessibility bridge, as on a desktop where a screen
// reader is on; nothing here asks a widget directly.
#include <X11/keysym.h>
#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  static void SetUpTestSuite() { ASSERT_EQ(atspi_init(), 0); }

  void SetUp() override {
    program_.emplace(VARKELLO_PROGRAM, root.Path());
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
          return !Named("Felder leeren").empty() || !Named("Trennzeichen").empty();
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

  std::vector<AtspiAccessible*> WithRole(AtspiRole role) {
    std::vector<AtspiAccessible*> found;
    for (const Node& node : nodes_)
      if (node.role == role) found.push_back(node.object.get());
    return found;
  }

  TempDirectory root;
  XConnection x;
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
  const std::string expected =
      "Legt 2 Dateien an: ./ausgabe/datei1 \u2026 ./ausgabe/datei2 \u00b7 ersetzt 2 vorhandene "
      "\u00b7 2 ältere (datei3 \u2026 datei4) bleiben liegen";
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
// sets the field to the named character; an invisible one is named in the field's description.
TEST_F(AccessibilityTest, DelimiterMenuSetsNamedCharacters) {
  AtspiAccessible* delimiterField = nullptr;
  for (AtspiAccessible* field : WithRole(ATSPI_ROLE_TEXT)) {
    const AtspiRect extents = ExtentsOf(field);
    if (extents.x == main_->x + DesignOf("Edit1").left &&
        extents.y == main_->y + DesignOf("Edit1").top) {
      delimiterField = field;
    }
  }
  ASSERT_NE(delimiterField, nullptr) << "no text field where the delimiter field is";
  const struct {
    const char* item;
    const char* character;
    const char* description;
  } choices[] = {{"Zeilenumbruch", "\n", "Trennzeichen: Zeilenumbruch"},
                 {"Tabulator", "\t", "Trennzeichen: Tabulator"},
                 {"Semikolon", ";", ""},
                 {"Komma", ",", ""},
                 {"Leerzeichen", " ", "Trennzeichen: Leerzeichen"},
                 {"Senkrechter Strich", "|", ""}};
  XInput input(x.Display());
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.item);
    input.ClickAt(main_->x + CentreOf("Edit1").x, main_->y + CentreOf("Edit1").y, 3);
    AtspiAccessible* item = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      nodes_.clear();
      Walk(application_.get(), nodes_);
      for (AtspiAccessible* named : Named(choice.item)) {
        if (atspi_accessible_get_role(named, nullptr) == ATSPI_ROLE_MENU_ITEM) item = named;
      }
      return item != nullptr;
    })) << "the menu did not offer the item";
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(item));
    ASSERT_TRUE(action);
    ASSERT_TRUE(atspi_action_do_action(action.get(), 0, nullptr));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(delimiterField) == choice.character; }))
        << "the field holds \"" << TextOf(delimiterField) << "\"";
    std::string description;
    EXPECT_TRUE(WaitUntil([&] {
      atspi_accessible_clear_cache(delimiterField);
      description = Owned(atspi_accessible_get_description(delimiterField, nullptr));
      return description == choice.description;
    })) << description;
  }
}

// After a real stop (Escape in the progress window) the box offers to take the run back:
// "Angelegte Dateien löschen" removes exactly the files the run created. The file it replaced
// keeps its new text, and an unrelated file stays.
TEST_F(AccessibilityTest, StoppedJobsCreatedFilesAreTakenBack) {
  const std::filesystem::path dir = root.Path() / "ausgabe";
  std::filesystem::create_directory(dir);
  WriteFileBytes(root / "ausgabe/datei1", "alt\n");
  WriteFileBytes(root / "ausgabe/notiz.txt", "bleibt\n");
  std::string text;
  for (int k = 0; k < 100000; ++k) text += (k > 0 ? ".Satz " : "Satz ") + std::to_string(k);
  AtspiAccessible* memo = nullptr;
  for (AtspiAccessible* field : WithRole(ATSPI_ROLE_TEXT)) {
    if (ExtentsOf(field).height > 100) memo = field;  // the only tall one
  }
  ASSERT_NE(memo, nullptr) << "no text area";
  Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(memo));
  ASSERT_TRUE(atspi_editable_text_set_text_contents(editable.get(), text.c_str(), nullptr));
  const std::vector<AtspiAccessible*> buttons = WithRole(ATSPI_ROLE_PUSH_BUTTON);
  ASSERT_EQ(buttons.size(), 1u);
  Ref<AtspiAction> click(atspi_accessible_get_action_iface(buttons[0]));
  ASSERT_TRUE(atspi_action_do_action(click.get(), 0, nullptr));

  const std::optional<TopLevel> progress = x.WaitForWindow(
      program_->Pid(),
      [&](const TopLevel& w) { return w.transientFor == main_->id && w.title == "Varkello"; },
      Patience(milliseconds(10000)));
  ASSERT_TRUE(progress.has_value()) << "no progress window";
  XInput input(x.Display());
  input.MoveTo(progress->x + progress->width / 2, progress->y + progress->height / 2);
  input.PressKey(XK_Escape);

  // The box that reports the stop, with its second button.
  const std::string takeBack = "Angelegte Dateien löschen";
  std::string report;
  ASSERT_TRUE(WaitUntil(
      [&] {
        nodes_.clear();
        Walk(application_.get(), nodes_);
        report.clear();
        for (const Node& node : nodes_) {
          if (node.role == ATSPI_ROLE_LABEL && node.name.starts_with("Abgebrochen.")) {
            report = node.name;
          }
        }
        return !report.empty() && !Named(takeBack).empty();
      },
      Patience(milliseconds(30000))))
      << "no box offered to take the run back";
  long written = 0;
  ASSERT_EQ(std::sscanf(report.c_str(), "Abgebrochen. Es wurden %ld von 100000", &written), 1)
      << report;
  ASSERT_LT(written, 100000) << "the job ended before it was stopped";
  EXPECT_EQ(report, "Abgebrochen. Es wurden " + std::to_string(written) +
                        " von 100000 Textdateien angelegt.\n1 davon haben vorhandene Dateien "
                        "ersetzt, die sich nicht wiederherstellen lassen.");
  Ref<AtspiAction> remove(atspi_accessible_get_action_iface(Named(takeBack)[0]));
  ASSERT_TRUE(atspi_action_do_action(remove.get(), 0, nullptr));

  const std::string removed =
      "Es wurden " + std::to_string(written - 1) + " angelegte Dateien gelöscht.";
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

}  // namespace
}  // namespace varkello::testing
