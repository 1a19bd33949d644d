// The chunking box on GtkDialog, with a spin button, an entry and a check box.
#include "ui/chunking_box.h"

#include "core/byte_size.h"
#include "core/message_catalogue.h"
#include "ui/components/gobject_ptr.h"
#include "ui/components/message_box.h"

namespace varkello::ui {
namespace {

constexpr double kMostPieces = 999'999'999;

// A label for field, which screen readers announce with it; Alt and the underlined letter move
// to it.
GtkWidget* LabelFor(GtkWidget* field, const char* caption) {
  GtkWidget* label = gtk_label_new_with_mnemonic(caption);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), field);
  // A spin button or entry has no name of its own for a screen reader; the label's text is it.
  atk_object_set_name(gtk_widget_get_accessible(field), gtk_label_get_text(GTK_LABEL(label)));
  gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
  return label;
}

}  // namespace

// The outer optional is empty when the size cannot be read; the inner one is empty when the fields
// ask for no chunking at all. Callers must keep the two apart.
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
  // One piece with a size is stored as 0 pieces, leaving the size as the bound: 1 and "10M" give 0
  // and 10485760. One piece with only the header stays 1.
  chunking.piecesPerFile = pieces <= 1 && size > 0 ? 0 : pieces;
  chunking.bytesPerFile = size;
  chunking.header = fields.header;
  return std::optional<Chunking>(chunking);
}

std::optional<std::optional<Chunking>> AskForChunking(GtkWindow* parent,
                                                      const std::optional<Chunking>& now) {
  GtkWidget* box = gtk_dialog_new_with_buttons(
      Tr("Mehrere Stücke je Datei"), parent,
      GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT | GTK_DIALOG_NO_SEPARATOR),
      Tr("Abbrechen"), GTK_RESPONSE_CANCEL, Tr("OK"), GTK_RESPONSE_OK, nullptr);
  const GObjectPtr<GtkWidget> owner = GObjectPtr<GtkWidget>::Ref(box);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);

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

  GtkWidget* table = gtk_table_new(3, 2, FALSE);
  gtk_table_set_row_spacings(GTK_TABLE(table), 6);
  gtk_table_set_col_spacings(GTK_TABLE(table), 12);
  gtk_container_set_border_width(GTK_CONTAINER(table), 12);
  const auto fill = GtkAttachOptions(GTK_FILL);
  const auto grow = GtkAttachOptions(GTK_FILL | GTK_EXPAND);
  gtk_table_attach(GTK_TABLE(table), LabelFor(pieces, Tr("_Stücke je Datei:")), 0, 1, 0, 1, fill,
                   fill, 0, 0);
  gtk_table_attach(GTK_TABLE(table), pieces, 1, 2, 0, 1, grow, fill, 0, 0);
  gtk_table_attach(GTK_TABLE(table), LabelFor(size, Tr("_Höchstens je Datei:")), 0, 1, 1, 2, fill,
                   fill, 0, 0);
  gtk_table_attach(GTK_TABLE(table), size, 1, 2, 1, 2, grow, fill, 0, 0);
  gtk_table_attach(GTK_TABLE(table), header, 0, 2, 2, 3, grow, fill, 0, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(box))), table, TRUE, TRUE, 0);
  gtk_widget_show_all(table);

  std::optional<std::optional<Chunking>> chosen;
  while (RunModalBox(GTK_DIALOG(box)) == GTK_RESPONSE_OK) {
    gtk_spin_button_update(GTK_SPIN_BUTTON(pieces));
    const ChunkingFields fields{gtk_spin_button_get_value(GTK_SPIN_BUTTON(pieces)),
                                gtk_entry_get_text(GTK_ENTRY(size)),
                                gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(header)) != FALSE};
    chosen = ChunkingOf(fields);
    if (chosen) break;
    ShowWarningBox(GTK_WINDOW(box),
                   Fill(Tr("„%1“ ist keine Größe. Erlaubt sind ganze Zahlen mit K, M, G "
                           "(Potenzen von 1024) oder KB, MB, GB (Potenzen von 1000)."),
                        {fields.size}));
    gtk_widget_grab_focus(size);
  }
  gtk_widget_destroy(box);
  return chosen;
}

}  // namespace varkello::ui
