// The key box on GtkDialog: a column with the header's fields to choose from, the separator, a
// pattern, and a preview line that follows them.
#include "ui/boxes/key_box.h"

#include <array>
#include <chrono>

#include "core/base/failure.h"
#include "core/base/message_catalogue.h"
#include "core/base/utf8_rules.h"
#include "core/run/prepared_run.h"
#include "core/shape/record_key.h"
#include "core/text/text_source.h"
#include "ui/components/quiet_work.h"
#include "ui/components/settings_box.h"

namespace varkello::ui {
namespace {

constexpr int kShownKeys = 3;
constexpr std::size_t kShownBytes = 40;
constexpr std::chrono::milliseconds kPreviewPause{150};

// The separators offered, in the order of the box's list; 0 is "automatisch".
constexpr std::array<char, 5> kSeparators = {0, ',', ';', '\t', '|'};

std::string ShownKey(std::string_view key) {
  const std::size_t kept = Utf8PrefixSize(key, kShownBytes);
  return std::string(key.substr(0, kept)) + (kept < key.size() ? "…" : "");
}

struct PreviewParts {
  GtkWidget* column;  // the entry of the column's combo
  GtkWidget* separator;
  GtkWidget* pattern;
  GtkWidget* preview;
  const std::string& delimiter;
  const SplitRules& rules;
  std::string_view text;  // the box is modal: the text outlives it
  TQuietWork work{kPreviewPause};
};

KeyFields TypedFields(const PreviewParts& parts) {
  const int separator = gtk_combo_box_get_active(GTK_COMBO_BOX(parts.separator));
  return {gtk_entry_get_text(GTK_ENTRY(parts.column)),
          separator > 0 ? kSeparators[static_cast<std::size_t>(separator)] : '\0',
          gtk_entry_get_text(GTK_ENTRY(parts.pattern))};
}

void UpdatePreview(GtkWidget*, gpointer data) {
  auto* parts = static_cast<PreviewParts*>(data);
  parts->work.Schedule([parts]() -> TQuietWork::Work {
    std::optional<KeyRule> key = KeyRuleOf(TypedFields(*parts));
    gtk_label_set_text(GTK_LABEL(parts->preview), Tr("Suche …"));
    return [parts, key = std::move(key)](const std::atomic<bool>& stop) {
      std::string line = KeyPreview(parts->delimiter, parts->rules, key, parts->text, &stop);
      return [parts, line = std::move(line)] {
        gtk_label_set_text(GTK_LABEL(parts->preview), line.c_str());
      };
    };
  });
}

}  // namespace

std::optional<KeyRule> KeyRuleOf(const KeyFields& fields) {
  KeyRule key;
  key.separator = fields.separator;
  if (!fields.pattern.empty()) {
    key.pattern = fields.pattern;
    return key;
  }
  if (fields.column.empty()) return std::nullopt;
  const bool number = fields.column.find_first_not_of("0123456789") == std::string::npos &&
                      fields.column.size() <= 9 && fields.column != "0";
  if (number) {
    key.field = std::stoll(fields.column);
  } else {
    key.fieldName = fields.column;
  }
  return key;
}

std::string KeyPreview(const std::string& delimiter, SplitRules rules,
                       const std::optional<KeyRule>& key, std::string_view text,
                       const std::atomic<bool>* stop) {
  if (!key) return Tr("Ohne Spalte und Muster legt jedes Stück eine Datei an.");
  rules.keys = key;
  std::vector<SplitPlan::KeyCount> keys;
  try {
    const PreparedRun run({delimiter, {}, {}, {}, rules});
    TextInMemory whole(text);
    std::optional<StoppableText> stoppable;
    TextSource* source = &whole;
    if (stop != nullptr) source = &stoppable.emplace(whole, *stop);
    keys = run.KeysOf(*source);
  } catch (const Failure& failure) {
    return Fill(Tr("Geht nicht: %1"), {failure.what()});
  }
  if (keys.empty()) return Tr("Der Text hat keinen Datensatz.");
  std::string shown;
  for (std::size_t i = 0; i < keys.size() && i < kShownKeys; ++i) {
    shown += (i == 0 ? "" : ", ") + ShownKey(keys[i].key.empty() ? "_" : keys[i].key);
  }
  if (keys.size() > kShownKeys) shown += " \u2026";
  const auto count = static_cast<std::int64_t>(keys.size());
  return Fill(TrPlural("Schlüssel: %1 · %2 Schlüssel", "Schlüssel: %1 · %2 Schlüssel", count),
              {shown, GroupedNumber(count)});
}

std::optional<std::optional<KeyRule>> AskForKeys(GtkWindow* parent,
                                                 const std::optional<KeyRule>& now,
                                                 const std::string& delimiter,
                                                 const SplitRules& rules, std::string_view text) {
  SettingsBox box(parent, Tr("Eine Datei je Schlüssel"), 4);
  // The column: a number, or a name, which the header's fields offer.
  GtkWidget* column = gtk_combo_box_entry_new_text();
  GtkWidget* columnEntry = gtk_bin_get_child(GTK_BIN(column));
  gtk_entry_set_activates_default(GTK_ENTRY(columnEntry), TRUE);
  const bool header = rules.chunks && rules.chunks->header;
  const bool csv = rules.quotes == QuoteRule::Csv;
  if (header) {
    const std::string_view first = text.substr(0, text.find('\n'));
    const char separator = now && now->separator != 0 ? now->separator
                                                      : MostFrequentSeparator(first, csv);
    for (const std::string& field : FieldsOf(first, separator, csv)) {
      gtk_combo_box_append_text(GTK_COMBO_BOX(column), field.c_str());
    }
  }
  gtk_widget_set_tooltip_text(
      column, Tr("Eine Nummer (1 ist die erste Spalte) oder, mit „Erstes Stück als Kopf“, der "
                 "Name einer Spalte."));
  GtkWidget* separator = gtk_combo_box_new_text();
  for (const char* name : {N_("automatisch"), N_("Komma"), N_("Semikolon"), N_("Tabulator"),
                           N_("Senkrechter Strich")}) {
    gtk_combo_box_append_text(GTK_COMBO_BOX(separator), Tr(name));
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(separator), 0);
  GtkWidget* pattern = gtk_entry_new();
  gtk_entry_set_activates_default(GTK_ENTRY(pattern), TRUE);
  gtk_entry_set_width_chars(GTK_ENTRY(pattern), 40);
  gtk_widget_set_tooltip_text(pattern, Tr("Statt einer Spalte: ein regulärer Ausdruck; der "
                                          "Schlüssel ist seine erste Gruppe, etwa "
                                          "^(\\d{4}-\\d{2}-\\d{2}) für den Tag."));
  GtkWidget* preview = gtk_label_new("");
  gtk_misc_set_alignment(GTK_MISC(preview), 0, 0.5);
  gtk_label_set_line_wrap(GTK_LABEL(preview), TRUE);
  gtk_widget_set_size_request(preview, 480, -1);
  if (now) {
    if (now->field > 0) {
      gtk_entry_set_text(GTK_ENTRY(columnEntry), std::to_string(now->field).c_str());
    } else {
      gtk_entry_set_text(GTK_ENTRY(columnEntry), now->fieldName.c_str());
    }
    gtk_entry_set_text(GTK_ENTRY(pattern), now->pattern.c_str());
    for (std::size_t i = 1; i < kSeparators.size(); ++i) {
      if (kSeparators[i] == now->separator) {
        gtk_combo_box_set_active(GTK_COMBO_BOX(separator), static_cast<int>(i));
      }
    }
  }
  PreviewParts parts{columnEntry, separator, pattern, preview, delimiter, rules, text};
  g_signal_connect(columnEntry, "changed", G_CALLBACK(UpdatePreview), &parts);
  g_signal_connect(pattern, "changed", G_CALLBACK(UpdatePreview), &parts);
  g_signal_connect(separator, "changed", G_CALLBACK(UpdatePreview), &parts);
  UpdatePreview(nullptr, &parts);

  box.AddLabelled(column, Tr("_Spalte:"));
  // The text field inside the drop-down is what a screen reader lands in: it bears the name too.
  atk_object_set_name(gtk_widget_get_accessible(columnEntry),
                      atk_object_get_name(gtk_widget_get_accessible(column)));
  box.AddLabelled(separator, Tr("Spalten _getrennt durch:"));
  box.AddLabelled(pattern, Tr("oder _Muster:"));
  box.AddRow(preview);

  std::optional<std::optional<KeyRule>> chosen;
  if (box.Run()) chosen = KeyRuleOf(TypedFields(parts));
  g_signal_handlers_disconnect_by_data(columnEntry, &parts);
  g_signal_handlers_disconnect_by_data(pattern, &parts);
  g_signal_handlers_disconnect_by_data(separator, &parts);
  return chosen;
}

}  // namespace varkello::ui
