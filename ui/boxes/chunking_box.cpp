// The chunking box on GtkDialog, with a spin button, an entry and a check box.
#include "ui/boxes/chunking_box.h"

#include "core/base/message_catalogue.h"
#include "core/rules/byte_size.h"
#include "ui/components/message_box.h"
#include "ui/components/settings_box.h"

namespace varkello::ui {
namespace {

constexpr double kMostPieces = 999'999'999;

}  // namespace

std::optional<std::optional<Chunking>> ChunkingOf(const ChunkingFields& fields) {
  std::uint64_t size = 0;
  if (!fields.size.empty()) {
    const auto parsed = ParseByteSize(fields.size);
    if (!parsed) return std::nullopt;
    size = *parsed;
  }
  const auto pieces = static_cast<std::int64_t>(fields.pieces);
  if (pieces <= 1 && size == 0 && !fields.header) return std::optional<Chunking>();
  Chunking chunking;
  chunking.piecesPerFile = pieces <= 1 && size > 0 ? 0 : pieces;
  chunking.bytesPerFile = size;
  chunking.header = fields.header;
  return std::optional<Chunking>(chunking);
}

std::optional<std::optional<Chunking>> AskForChunking(GtkWindow* parent,
                                                      const std::optional<Chunking>& now) {
  SettingsBox box(parent, Tr("Mehrere Stücke je Datei"), 3);
  GtkWidget* pieces = gtk_spin_button_new_with_range(1, kMostPieces, 1);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(pieces), 0);
  GtkWidget* size = gtk_entry_new();
  gtk_entry_set_activates_default(GTK_ENTRY(size), TRUE);
  gtk_entry_set_activates_default(GTK_ENTRY(pieces), TRUE);
  GtkWidget* header =
      gtk_check_button_new_with_mnemonic(Tr("_Erstes Stück als Kopf in jede Datei"));
  if (now) {
    const double count = now->piecesPerFile > 0 ? static_cast<double>(now->piecesPerFile) : 1;
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(pieces), count);
    if (now->bytesPerFile > 0) {
      gtk_entry_set_text(GTK_ENTRY(size), ByteSizeText(now->bytesPerFile).c_str());
    }
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(header), now->header);
  }
  gtk_widget_set_tooltip_text(
      size, Tr("Leer: ohne Grenze. Größen wie 500K, 10M oder 1G (Potenzen von 1024), "
               "10MB (Potenzen von 1000)."));

  box.AddLabelled(pieces, Tr("_Stücke je Datei:"));
  box.AddLabelled(size, Tr("_Höchstgröße je Datei:"));
  box.AddRow(header);

  std::optional<std::optional<Chunking>> chosen;
  while (box.Run()) {
    gtk_spin_button_update(GTK_SPIN_BUTTON(pieces));
    const ChunkingFields fields{gtk_spin_button_get_value(GTK_SPIN_BUTTON(pieces)),
                                gtk_entry_get_text(GTK_ENTRY(size)),
                                gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(header)) != FALSE};
    chosen = ChunkingOf(fields);
    if (chosen) break;
    ShowWarningBox(box.Window(),
                   Fill(Tr("„%1“ ist keine Größe. Erlaubt sind ganze Zahlen mit K, M, G "
                           "(Potenzen von 1024) oder KB, MB, GB (Potenzen von 1000)."),
                        {fields.size}));
    gtk_widget_grab_focus(size);
  }
  return chosen;
}

}  // namespace varkello::ui
