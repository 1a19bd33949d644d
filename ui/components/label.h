// A static text that sizes itself to its caption and can report clicks.
#pragma once

#include "ui/components/control.h"

namespace varkello::ui {

class TLabel : public TControl {
 public:
  // A clickable label also offers its click to assistive tools.
  TLabel(std::string_view name, std::string_view caption, bool clickable = false);
  GtkWidget* ContentWidget() const override { return label_; }
  bool SizesItself() const override { return true; }
  GText Text() const override;
  void SetText(std::string_view text) override;

 private:
  GtkWidget* label_;  // owned by the event box around it
  bool clickable_;
  bool pressed_ = false;
};

}  // namespace varkello::ui
