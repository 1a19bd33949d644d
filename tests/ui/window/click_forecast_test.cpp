// What the button's hint says a click will do: the wording for each kind of plan, and the hint
// following real typing in the running window.
#include "ui/window/click_forecast.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/failure_message.h"
#include "tests/support/temp_directory.h"
#include "tests/ui/support/gtk_driver.h"
#include "ui/window/unit1.h"

namespace varkello::ui {
namespace {

struct Wording {
  const char* name;
  SplitPlan plan;
  std::string delimiterText;
  std::string hint;
  SplitRules rules = {};
};

SplitRules AllOptions() {
  SplitRules rules;
  rules.wholeDelimiter = true;
  rules.quotes = QuoteRule::Off;
  rules.trim = true;
  rules.skipEmpty = true;
  rules.width = {NumberWidth::Kind::Auto, 0};
  return rules;
}

void PrintTo(const Wording& wording, std::ostream* out) { *out << wording.name; }

SplitPlan Plan(std::int64_t files, std::string first, std::string last, std::int64_t replaced = 0,
               std::int64_t older = 0, std::string firstOlder = "", std::string lastOlder = "") {
  return {files, std::move(first),      std::move(last),     replaced,
          older, std::move(firstOlder), std::move(lastOlder)};
}

class ClickPreviewWording : public ::testing::TestWithParam<Wording> {};

TEST_P(ClickPreviewWording, SaysWhatTheClickWillDo) {
  EXPECT_EQ(ClickForecast(GetParam().plan, GetParam().delimiterText, GetParam().rules),
            GetParam().hint);
}

INSTANTIATE_TEST_SUITE_P(
    Plans, ClickPreviewWording,
    ::testing::Values(
        Wording{"NoPiece", {}, ".", "Legt 0 Dateien an"},
        Wording{"OneFile", Plan(1, "./ausgabe/datei1", "./ausgabe/datei1"), ".",
                "Legt 1 Datei an: ./ausgabe/datei1"},
        Wording{"ManyFilesInGermanNumbers",
                Plan(180001, "./ausgabe/datei1", "./ausgabe/datei180001"), " ",
                "Legt 180.001 Dateien an: ./ausgabe/datei1 \u2026 ./ausgabe/datei180001"},
        Wording{"ReplacedAndOlder",
                Plan(3, "a/datei1", "a/datei3", 3, 1998, "a/datei4", "a/datei2001"), ".",
                "Legt 3 Dateien an: a/datei1 \u2026 a/datei3 \u00b7 ersetzt 3 vorhandene \u00b7 "
                "1.998 ältere (datei4 \u2026 datei2001) bleiben liegen"},
        Wording{
            "OneOlder", Plan(2, "a/datei1", "a/datei2", 0, 1, "a/datei9", "a/datei9"), ".",
            "Legt 2 Dateien an: a/datei1 \u2026 a/datei2 \u00b7 1 ältere (datei9) bleibt liegen"},
        Wording{"LongDelimiter", Plan(2, "a/1", "a/2"), "---",
                "Legt 2 Dateien an: a/1 \u2026 a/2\nNur das erste Zeichen \u201e-\u201c trennt."},
        Wording{"LongDelimiterStartingWithAMultiByteCharacter", Plan(1, "a/1", "a/1"),
                "\u20ac\u20ac",
                "Legt 1 Datei an: a/1\nNur das erste Zeichen \u201e\u20ac\u201c trennt."},
        Wording{"InvisibleFirstCharacters", Plan(1, "a/1", "a/1"), "\t;",
                "Legt 1 Datei an: a/1\nNur das erste Zeichen, ein Tabulator, trennt."},
        Wording{"OneMultiByteCharacterIsNoHint", Plan(1, "a/1", "a/1"), "\u20ac",
                "Legt 1 Datei an: a/1"},
        Wording{"EveryOptionNamedAndAWholeTextNoFirstCharacterHint",
                Plan(12, "a/datei01", "a/datei12"), "\n\n",
                "Legt 12 Dateien an: a/datei01 \u2026 a/datei12\nOptionen: ganze Zeichenfolge "
                "trennt \u00b7 Anführungszeichen nicht beachtet \u00b7 Leerraum am Rand entfernt "
                "\u00b7 leere Stücke übersprungen \u00b7 Nummern gleich breit",
                AllOptions()}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A failure the click would meet: an empty delimiter field is named only where the delimiter
// cuts, and rules that do not go together are named by the window's menu items, as the click's
// error dialog names them.
TEST(FailedClickForecast, SpeaksOfTheWindowsItems) {
  SplitRules lines;
  lines.lines = LineRule{"^#", LineRule::Where::before};
  EXPECT_EQ(FailedClickForecast("", {}, "No delimiter given"), "Kein Trennzeichen angegeben");
  EXPECT_EQ(FailedClickForecast("", lines, "Unable to create file \"x\": Permission denied"),
            "Ein Klick meldet: Unable to create file \"x\": Permission denied");

  SplitRules csv;
  csv.quotes = QuoteRule::Csv;
  SplitRules trimmedChunks;
  trimmedChunks.trim = true;
  trimmedChunks.chunks = Chunking{2, 0, false};
  SplitRules titledChunks = lines;
  titledChunks.names = "{n}-{title}";
  titledChunks.chunks = Chunking{2, 0, false};
  const struct {
    std::string delimiter;
    SplitRules rules;
    std::string message;
  } conflicts[] = {
      {"\"", csv,
       "Ein Trennzeichen mit Anführungszeichen kann nicht trennen, wenn „Anführungszeichen überall "
       "beachten (CSV)“ gewählt ist."},
      {".", trimmedChunks,
       "„Leerraum am Rand entfernen“ geht nicht mit „Mehrere Stücke je Datei“: Diese Dateien "
       "behalten die Bytes der Stücke, wie sie sind."},
      {"", titledChunks,
       "„Titel in den Namen“ geht nicht mit „Mehrere Stücke je Datei“: Eine Datei aus mehreren "
       "Stücken hat keinen eigenen Titel."},
  };
  for (const auto& conflict : conflicts) {
    EXPECT_EQ(testing::FailureMessageOf([&] {
                PrepareRunOfTheWindow({conflict.delimiter, "o", "f", "", conflict.rules});
              }),
              conflict.message);
  }
  EXPECT_NO_THROW(PrepareRunOfTheWindow({"", "o", "f", "", lines}));
}

// The delimiter field names what one cannot see, as the rules cut at it.
TEST(DelimiterName, NamesInvisibleDelimitersAsTheyCut) {
  SplitRules whole;
  whole.wholeDelimiter = true;
  const struct {
    const char* text;
    bool wholeText;
    const char* name;
  } cases[] = {{"\n\n", true, "Leerzeile"},
               {"\r\n\r\n", true, "Leerzeile"},
               {"\n", true, "Zeilenumbruch"},
               {"\r\n", true, "Zeilenumbruch"},
               {"\n\n\n", true, ""},
               {"\t", true, "Tabulator"},
               {"ab", true, ""},
               {"\n\n", false, "Zeilenumbruch"},
               {" x", false, "Leerzeichen"},
               {"", false, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(DelimiterName(c.text, c.wholeText ? whole : SplitRules{}), c.name)
        << ::testing::PrintToString(c.text);
  }
}

std::string TooltipOfButton1() {
  gchar* tooltip = gtk_widget_get_tooltip_text(Form1->Button1.Widget());
  std::string text = tooltip != nullptr ? tooltip : "";
  g_free(tooltip);
  return text;
}

// Typed with the real keyboard into the running window: the hint follows the fields and the
// folder, also the older files a shorter text leaves behind.
TEST(ClickPreview, FollowsTypingAndTheFolder) {
  testing::TempDirectory root;
  const std::string dir = root / "out";
  std::filesystem::create_directory(dir);
  for (int k = 1; k <= 5; ++k) testing::WriteFileBytes(dir + "/datei" + std::to_string(k), "alt");
  testing::ShowAndFocus(Form1->Window());
  Form1->Edit1.SetText(".");
  Form1->Edit2.SetText(dir);
  Form1->Edit3.SetText("datei");
  Form1->Edit4.SetText("");
  Form1->Memo1.SetText("");
  testing::Click(Form1->Memo1.Widget());
  testing::Input().Type("eins.zwei");
  const std::string expected = "Legt 2 Dateien an: " + dir + "/datei1 \u2026 " + dir +
                               "/datei2 \u00b7 ersetzt 2 vorhandene \u00b7 3 ältere (datei3 \u2026 "
                               "datei5) bleiben liegen";
  EXPECT_TRUE(testing::ProcessEventsUntil([&] { return TooltipOfButton1() == expected; }))
      << TooltipOfButton1();

  testing::Click(Form1->Edit1.Widget());
  testing::Input().PressKey(XK_End);
  testing::Input().Type("--");
  EXPECT_TRUE(testing::ProcessEventsUntil([&] {
    return TooltipOfButton1() == expected + "\nNur das erste Zeichen \u201e.\u201c trennt.";
  })) << TooltipOfButton1();
  const AtkObject* accessible = gtk_widget_get_accessible(Form1->Button1.Widget());
  EXPECT_EQ(std::string(atk_object_get_description(const_cast<AtkObject*>(accessible))),
            TooltipOfButton1());
}

// A large text put into the text area is counted as it stands, while the text area still lays it
// out line by line: the forecast is not held back behind the layout.
TEST(ClickPreview, CountsALargeTextBeforeItIsLaidOut) {
  testing::TempDirectory root;
  testing::ShowAndFocus(Form1->Window());
  Form1->Edit1.SetText("\n");
  Form1->Edit2.SetText(root / "out");
  Form1->Edit3.SetText("datei");
  Form1->Edit4.SetText("");
  std::string text;
  for (int k = 0; k < 1000000; ++k) text += "Zeile " + std::to_string(k) + " ....................\n";
  text.pop_back();  // no empty piece after the last line
  Form1->Memo1.SetText(text);
  // Runs once the text area has laid the text out (which it does at a priority just above this),
  // and before any idle work of the usual priority.
  bool laidOut = false;
  g_idle_add_full(
      GDK_PRIORITY_REDRAW + 30,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return FALSE;
      },
      &laidOut, nullptr);
  const std::string expected = "Legt 1.000.000 Dateien an: " + root / "out" + "/datei1 \u2026 " +
                               root / "out" + "/datei1000000";
  EXPECT_TRUE(testing::ProcessEventsUntil(
      [&] { return TooltipOfButton1() == expected || laidOut; }, std::chrono::seconds(120)));
  EXPECT_EQ(TooltipOfButton1(), expected) << "not before the text was laid out";
  Form1->Memo1.SetText("");
}

}  // namespace
}  // namespace varkello::ui
