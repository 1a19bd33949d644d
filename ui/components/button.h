// A push button.
#pragma once

#include "ui/components/control.h"

namespace varkello::ui {

// A control around one GTK button; Text and SetText read and replace its caption.
class TButton : public TControl {
 public:
  TButton(std::string_view name, std::string_view caption);
  GText Text() const override;
  void SetText(std::string_view text) override;
};

}  // namespace varkello::ui
