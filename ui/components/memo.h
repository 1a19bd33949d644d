// A multi-line text area that wraps at its width and scrolls when its content needs it.
#pragma once

#include <functional>
#include <optional>

#include "ui/components/busy_cursor.h"
#include "ui/components/control.h"
#include "ui/components/file_drop.h"

namespace varkello::ui {

class TMemo : public TControl {
 public:
  TMemo(std::string_view name, std::string_view text);
  ~TMemo() override;

  GtkWidget* ContentWidget() const override { return view_; }
  // The whole content as UTF-8; lines typed with Enter are separated by single LFs.
  GText Text() const override;
  void SetText(std::string_view text) override;

  // A read-only text area shows its text, can be read, selected and copied, and takes no typing.
  void SetReadOnly(bool readOnly);

  // Character offset of the text cursor.
  int CursorOffset() const;
  // Inserts UTF-8 text at a character offset and puts the cursor after it, in view. A large text
  // shows the busy cursor until it is laid out.
  void InsertText(int offset, std::string_view text);
  // Files dropped on the text area go to handler with the character offset of the drop point,
  // instead of their addresses going into the text; handler replies whether it took them.
  void AcceptFiles(std::function<void(FileList, int offset, DropReply)> handler);

 private:
  // Shows the busy cursor over the whole window until the text area has laid out everything and
  // is idle again.
  void ShowBusyUntilLaidOut();
  // Gives back the length in characters of the longest paragraph touched.
  int WrapLongRunsAtAnyCharacter(int fromOffset, int toOffset);
  void ShowBusyWhileLayingOut(int paragraphLength);
  int OffsetAt(int x, int y) const;

  GtkWidget* view_;          // owned by the scrolled window around it
  GtkTextTag* anyCharWrap_;  // owned by the buffer's tag table
  int insertStartOffset_ = 0;
  std::optional<BusyCursor> layingOut_;
  guint layoutDone_ = 0;  // the idle call that ends layingOut_
};

}  // namespace varkello::ui
