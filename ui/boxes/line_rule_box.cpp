// The line rule box on GtkDialog: an entry, two radio buttons and a preview line that follows the
// pattern as it is typed.
#include "ui/boxes/line_rule_box.h"

#include "core/base/message_catalogue.h"
#include "core/base/utf8_rules.h"
#include "core/cut/line_pattern.h"
#include "core/text/text_source.h"
#include "ui/components/message_box.h"
#include "ui/components/quiet_work.h"
#include "ui/components/settings_box.h"

namespace varkello::ui {
namespace {

constexpr int kShownMatches = 3;
// The preview looks this far into the text, so that it comes soon in a large one.
constexpr std::size_t kPreviewedBytes = std::size_t{4} << 20;
// A line is shown by its start: a line of a megabyte would widen the box past the screen.
constexpr std::size_t kShownBytes = 60;
// Typing pauses this long before the text is looked through anew.
constexpr std::chrono::milliseconds kPreviewPause{150};

std::string ShownLine(std::string_view line) {
  const std::size_t kept = Utf8PrefixSize(line, kShownBytes);
  return std::string(line.substr(0, kept)) + (kept < line.size() ? "…" : "");
}

// The preview follows the pattern off the interface thread, so that a pattern slow on the text
// leaves the box answering; a newer keystroke stops the older look.
struct PreviewParts {
  GtkWidget* pattern;
  GtkWidget* preview;
  std::string_view text;  // the box is modal: the text outlives it
  TQuietWork work{kPreviewPause};
};

void UpdatePreview(GtkEditable*, gpointer data) {
  auto* parts = static_cast<PreviewParts*>(data);
  parts->work.Schedule([parts]() -> TQuietWork::Work {
    std::string pattern = gtk_entry_get_text(GTK_ENTRY(parts->pattern));
    // What the preview showed belongs to the pattern before.
    gtk_label_set_text(GTK_LABEL(parts->preview), Tr("Suche …"));
    return [parts, pattern = std::move(pattern)](const std::atomic<bool>& stop) {
      std::string line = MatchPreview(pattern, parts->text, &stop);
      return [parts, line = std::move(line)] {
        gtk_label_set_text(GTK_LABEL(parts->preview), line.c_str());
      };
    };
  });
}

}  // namespace

std::string MatchPreview(std::string_view pattern, std::string_view text,
                         const std::atomic<bool>* stop) {
  if (pattern.empty()) return Tr("Ohne Muster trennt wieder das Trennzeichen.");
  if (const std::optional<std::string> error = PatternError(pattern)) {
    return Fill(Tr("Fehler im Muster: %1"), {*error});
  }
  LinePattern matcher(pattern);
  std::string found;
  int matches = 0;
  text = text.substr(0, kPreviewedBytes);
  for (std::size_t at = 0; at < text.size() && matches < kShownMatches;) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) throw TextStopped{};
    try {
      if (matcher.MatchLine(line)) {
        found += (matches++ == 0 ? "" : ", ") + Fill(Tr("„%1“"), {ShownLine(line)});
      }
    } catch (const MatchTooCostly&) {
      return Fill(Tr("Zu aufwendig für die Zeile „%1“: Ein Treffer darf etwa eine Zehntelsekunde "
                     "dauern. Ein Muster ohne Wiederholungen, die denselben Text auf viele Arten "
                     "treffen (wie .*.*), ist schnell genug."),
                  {ShownLine(line)});
    }
    at = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  if (matches == 0) return Tr("Keine Zeile des Textes passt.");
  return Fill(Tr("Treffer: %1"), {found});
}

std::optional<std::optional<LineRule>> AskForLineRule(GtkWindow* parent,
                                                      const std::optional<LineRule>& now,
                                                      std::string_view text) {
  SettingsBox box(parent, Tr("Neues Stück bei Zeilen, die passen"), 3);
  GtkWidget* pattern = gtk_entry_new();
  gtk_entry_set_activates_default(GTK_ENTRY(pattern), TRUE);
  gtk_entry_set_width_chars(GTK_ENTRY(pattern), 40);
  gtk_widget_set_tooltip_text(pattern, Tr("Ein regulärer Ausdruck wie bei grep -E, etwa ^# für "
                                          "Überschriften oder ^From  für Nachrichten."));
  GtkWidget* before = gtk_radio_button_new_with_mnemonic(nullptr, Tr("_vor der Zeile"));
  GtkWidget* after = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(before),
                                                                    Tr("_nach der Zeile"));
  GtkWidget* preview = gtk_label_new("");
  gtk_misc_set_alignment(GTK_MISC(preview), 0, 0.5);
  // A long error wraps within the box's width rather than widening it.
  gtk_label_set_line_wrap(GTK_LABEL(preview), TRUE);
  gtk_widget_set_size_request(preview, 480, -1);
  if (now) {
    gtk_entry_set_text(GTK_ENTRY(pattern), now->pattern.c_str());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(after),
                                 now->where == LineRule::Where::after);
  }
  PreviewParts parts{pattern, preview, text};
  g_signal_connect(pattern, "changed", G_CALLBACK(UpdatePreview), &parts);
  UpdatePreview(nullptr, &parts);

  GtkWidget* sides = gtk_hbox_new(FALSE, 12);
  gtk_box_pack_start(GTK_BOX(sides), gtk_label_new(Tr("Neues Stück")), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(sides), before, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(sides), after, FALSE, FALSE, 0);
  box.AddLabelled(pattern, Tr("_Muster:"));
  box.AddRow(sides, true);
  box.AddRow(preview);

  std::optional<std::optional<LineRule>> chosen;
  while (box.Run()) {
    const std::string typed = gtk_entry_get_text(GTK_ENTRY(pattern));
    if (typed.empty()) {
      chosen = std::optional<LineRule>();
      break;
    }
    if (const std::optional<std::string> error = PatternError(typed)) {
      ShowWarningBox(box.Window(), Fill(Tr("Fehler im Muster: %1"), {*error}));
      gtk_widget_grab_focus(pattern);
      continue;
    }
    const bool afterLine = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(after)) != FALSE;
    chosen = LineRule{typed, afterLine ? LineRule::Where::after : LineRule::Where::before};
    break;
  }
  g_signal_handlers_disconnect_by_data(pattern, &parts);
  return chosen;
}

}  // namespace varkello::ui
