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
  const auto files = static_cast<std::int64_t>(fields.files);
  if (pieces <= 1 && size == 0 && !fields.header && files == 0) return std::optional<Chunking>();
  Chunking chunking;
  if (files > 0) {  // a number of files: the pieces' count and size shape nothing then
    (fields.inTurn ? chunking.roundRobin : chunking.equalFiles) = files;
    chunking.header = fields.header;
    return std::optional<Chunking>(chunking);
  }
  chunking.piecesPerFile = pieces <= 1 && size > 0 ? 0 : pieces;
  chunking.bytesPerFile = size;
  chunking.header = fields.header;
  return std::optional<Chunking>(chunking);
}

std::optional<std::optional<Chunking>> AskForChunking(GtkWindow* parent,
                                                      const std::optional<Chunking>& now) {
  SettingsBox box(parent, Tr("Mehrere Stücke je Datei"), 5);
  GtkWidget* pieces = gtk_spin_button_new_with_range(1, kMostPieces, 1);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(pieces), 0);
  GtkWidget* size = gtk_entry_new();
  gtk_entry_set_activates_default(GTK_ENTRY(size), TRUE);
  gtk_entry_set_activates_default(GTK_ENTRY(pieces), TRUE);
  GtkWidget* header =
      gtk_check_button_new_with_mnemonic(Tr("_Erstes Stück als Kopf in jede Datei"));
  GtkWidget* files = gtk_spin_button_new_with_range(0, kMostPieces, 1);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(files), 0);
  gtk_entry_set_activates_default(GTK_ENTRY(files), TRUE);
  gtk_widget_set_tooltip_text(files, Tr("0: so viele Dateien, wie die Stücke je Datei ergeben. "
                                        "Sonst so viele Dateien etwa gleicher Größe."));
  GtkWidget* inTurn = gtk_check_button_new_with_mnemonic(Tr("_reihum verteilen"));
  if (now) {
    const double count = now->piecesPerFile > 0 ? static_cast<double>(now->piecesPerFile) : 1;
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(pieces), count);
    if (now->bytesPerFile > 0) {
      gtk_entry_set_text(GTK_ENTRY(size), ByteSizeText(now->bytesPerFile).c_str());
    }
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(header), now->header);
    const std::int64_t fileCount = now->roundRobin > 0 ? now->roundRobin : now->equalFiles;
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(files), static_cast<double>(fileCount));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(inTurn), now->roundRobin > 0);
  }
  gtk_widget_set_tooltip_text(
      size, Tr("Leer: ohne Grenze. Größen wie 500K, 10M oder 1G (Potenzen von 1024), "
               "10MB (Potenzen von 1000)."));

  box.AddLabelled(pieces, Tr("_Stücke je Datei:"));
  box.AddLabelled(size, Tr("_Höchstgröße je Datei:"));
  box.AddRow(header);
  box.AddLabelled(files, Tr("_Anzahl Dateien:"));
  box.AddRow(inTurn, true);

  std::optional<std::optional<Chunking>> chosen;
  while (box.Run()) {
    gtk_spin_button_update(GTK_SPIN_BUTTON(pieces));
    gtk_spin_button_update(GTK_SPIN_BUTTON(files));
    const ChunkingFields fields{gtk_spin_button_get_value(GTK_SPIN_BUTTON(pieces)),
                                gtk_entry_get_text(GTK_ENTRY(size)),
                                gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(header)) != FALSE,
                                gtk_spin_button_get_value(GTK_SPIN_BUTTON(files)),
                                gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(inTurn)) != FALSE};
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
