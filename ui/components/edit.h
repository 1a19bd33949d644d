// A single-line edit.
#pragma once

#include "ui/components/control.h"

namespace varkello::ui {

class TEdit : public TControl {
 public:
  TEdit(std::string_view name, std::string_view text);
  GText Text() const override;
  void SetText(std::string_view text) override;
};

}  // namespace varkello::ui
