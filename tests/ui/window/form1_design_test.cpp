// The main window as built from its design: places, sizes, texts, focus order and keys, at the
// resolution of the X server the tests run under.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_directory.h"
#include "tests/ui/support/gtk_driver.h"
#include "ui/components/application.h"
#include "ui/window/unit1.h"
#include "ui/window/unit1_design.h"

namespace varkello::ui {
namespace {

using testing::ProcessEventsUntil;

// The design at 96 dpi, written out here so that a wrong table in the program shows.
struct Placement {
  const char* name;
  int left, top, width, height;
};
constexpr Placement kPlacements[] = {
    {"Button1", 8, 376, 194, 62}, {"Label1", 8, 18, 80, 16},     {"Edit1", 112, 8, 42, 26},
    {"Label2", 8, 58, 29, 16},    {"Memo1", 8, 74, 513, 186},    {"Label3", 8, 272, 146, 16},
    {"Edit2", 8, 288, 513, 26},   {"Label4", 9, 440, 79, 16},    {"Label5", 8, 328, 115, 16},
    {"Edit3", 8, 344, 233, 26},   {"Label6", 250, 328, 101, 16}, {"Edit4", 250, 344, 264, 26},
};

GtkAllocation AllocationOf(GtkWidget* widget) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  return allocation;
}

// A window of its own for each test, so that no test sees another's changes.
class Form1DesignTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ShowAndFocus(form.Window()); }
  TControl& Control(const char* name) { return form.FindControl<TControl>(name); }

  TForm1 form{Application().Scale()};
};

TEST_F(Form1DesignTest, ScaleIsTheResolutionTheServerWasStartedWith) {
  const char* expected = std::getenv("VARKELLO_TEST_DPI");
  ASSERT_NE(expected, nullptr) << "run the GUI tests through their CTest entries";
  EXPECT_EQ(Application().Scale().Dpi(), std::atoi(expected));
}

TEST_F(Form1DesignTest, WindowHasItsCaptionPlaceAndScaledClientSize) {
  const ScreenScale scale = Application().Scale();
  EXPECT_STREQ(gtk_window_get_title(form.Window()), "Varkello");
  gint x = 0;
  gint y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(form.Window())), &x, &y);
  // The stored place where the window fits on the screen; else moved just enough to fit.
  GdkScreen* screen = gdk_screen_get_default();
  EXPECT_EQ(x, std::min(593, gdk_screen_get_width(screen) - scale(535)));
  EXPECT_EQ(y, std::min(188, gdk_screen_get_height(screen) - scale(476)));
  const GtkAllocation client = AllocationOf(GTK_WIDGET(form.Window()));
  EXPECT_EQ(client.width, scale(535));
  EXPECT_EQ(client.height, scale(476));
  EXPECT_TRUE(gtk_window_get_resizable(form.Window()));
}

// A panel announced by the window manager counts as off the screen: a window created while a
// panel takes the top 200 pixels opens below it, and keeps its stored left edge where that fits.
TEST(Form1Placement, OpensWithinTheAnnouncedWorkArea) {
  GdkScreen* screen = gdk_screen_get_default();
  GdkWindow* root = gdk_screen_get_root_window(screen);
  const GdkAtom workArea = gdk_atom_intern_static_string("_NET_WORKAREA");
  const long area[4] = {0, 200, gdk_screen_get_width(screen), gdk_screen_get_height(screen) - 200};
  gdk_property_change(root, workArea, gdk_atom_intern_static_string("CARDINAL"), 32,
                      GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(area), 4);
  {
    const ScreenScale scale = Application().Scale();
    TForm1 placed(scale);
    testing::ShowAndFocus(placed.Window());
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(placed.Window())), &x, &y);
    EXPECT_EQ(x, std::min(593, gdk_screen_get_width(screen) - scale(535)));
    EXPECT_EQ(y, 200);
  }
  gdk_property_delete(root, workArea);
}

TEST_F(Form1DesignTest, ControlsSitAtTheirScaledPlaces) {
  const ScreenScale scale = Application().Scale();
  for (const Placement& place : kPlacements) {
    TControl& control = Control(place.name);
    const GtkAllocation allocation = AllocationOf(control.Widget());
    EXPECT_EQ(allocation.x, scale(place.left)) << place.name;
    EXPECT_EQ(allocation.y, scale(place.top)) << place.name;
    if (control.SizesItself()) {
      // A label is as large as its caption needs.
      GtkRequisition natural;
      gtk_widget_size_request(control.Widget(), &natural);
      EXPECT_EQ(allocation.width, natural.width) << place.name;
      EXPECT_EQ(allocation.height, natural.height) << place.name;
    } else {
      EXPECT_EQ(allocation.width, scale(place.width)) << place.name;
      EXPECT_EQ(allocation.height, scale(place.height)) << place.name;
    }
  }
}

TEST_F(Form1DesignTest, ResizingTheWindowMovesAndGrowsNothing) {
  gtk_window_resize(form.Window(), 900, 800);
  ProcessEventsUntil([&] { return AllocationOf(GTK_WIDGET(form.Window())).width == 900; });
  ASSERT_EQ(AllocationOf(GTK_WIDGET(form.Window())).width, 900);
  const ScreenScale scale = Application().Scale();
  for (const Placement& place : kPlacements) {
    const GtkAllocation allocation = AllocationOf(Control(place.name).Widget());
    EXPECT_EQ(allocation.x, scale(place.left)) << place.name;
    if (!Control(place.name).SizesItself()) {
      EXPECT_EQ(allocation.width, scale(place.width)) << place.name;
    }
  }
}

// The built window shows what its design says: every control with its caption or initial text.
TEST_F(Form1DesignTest, ControlsStartWithTheirDesignTexts) {
  for (const ControlDesign& design : kForm1Design.controls) {
    EXPECT_EQ(Control(std::string(design.name).c_str()).Text().View(), design.text) << design.name;
  }
}

TEST_F(Form1DesignTest, TabMovesTheFocusInDesignOrderThroughTheMemo) {
  gtk_widget_grab_focus(form.Button1.Widget());
  std::vector<std::string> visited;
  const char* order[] = {"Button1", "Edit1", "Memo1", "Edit2", "Edit3", "Edit4"};
  for (int step = 0; step < 7; ++step) {
    for (const char* name : order) {
      if (gtk_widget_has_focus(Control(name).ContentWidget())) visited.push_back(name);
    }
    testing::Input().PressKey(XK_Tab);
    ASSERT_TRUE(testing::ProcessEventsSoFar());
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"Button1", "Edit1", "Memo1", "Edit2", "Edit3",
                                               "Edit4", "Button1"}));
  EXPECT_EQ(form.Memo1.Text().View(), "") << "Tab went into the memo";
}

TEST_F(Form1DesignTest, EnterStartsANewLineInTheMemo) {
  gtk_widget_grab_focus(form.Memo1.ContentWidget());
  testing::Input().Type("eins\nzwei");
  ProcessEventsUntil([&] { return form.Memo1.Text().View() == "eins\nzwei"; });
  EXPECT_EQ(form.Memo1.Text().View(), "eins\nzwei");
}

// The button is nobody's default: Enter in an edit must not split anything.
TEST_F(Form1DesignTest, EnterInAnEditDoesNotClickTheButton) {
  testing::TempDirectory root;
  testing::WorkingDirectory inside(root.Path());
  bool clicked = false;
  form.Button1.OnClick = [&clicked] { clicked = true; };
  for (TEdit* edit : {&form.Edit1, &form.Edit2, &form.Edit3, &form.Edit4}) {
    gtk_widget_grab_focus(edit->Widget());
    testing::Input().PressKey(XK_Return);
    ASSERT_TRUE(testing::ProcessEventsSoFar());
  }
  EXPECT_FALSE(clicked);
  EXPECT_FALSE(std::filesystem::exists(root.Path() / "ausgabe"));
}

TEST_F(Form1DesignTest, LabelsTakeNoFocusAndNameTheirFields) {
  const std::pair<const char*, const char*> labelled[] = {{"Label1", "Edit1"},
                                                          {"Label2", "Memo1"},
                                                          {"Label3", "Edit2"},
                                                          {"Label5", "Edit3"},
                                                          {"Label6", "Edit4"}};
  for (const auto& [label, field] : labelled) {
    EXPECT_FALSE(gtk_widget_get_can_focus(Control(label).ContentWidget())) << label;
    EXPECT_FALSE(gtk_widget_get_can_focus(Control(label).Widget())) << label;
    AtkObject* fieldAccessible = gtk_widget_get_accessible(Control(field).ContentWidget());
    AtkRelationSet* relations = atk_object_ref_relation_set(fieldAccessible);
    AtkRelation* labelledBy =
        atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
    ASSERT_NE(labelledBy, nullptr) << field;
    GPtrArray* targets = atk_relation_get_target(labelledBy);
    ASSERT_EQ(targets->len, 1u) << field;
    EXPECT_EQ(g_ptr_array_index(targets, 0),
              gtk_widget_get_accessible(Control(label).ContentWidget()))
        << field;
    g_object_unref(relations);
  }
}

}  // namespace
}  // namespace varkello::ui
