// A single-line edit.
#pragma once

#include <functional>

#include "ui/components/control.h"
#include "ui/components/file_drop.h"

namespace varkello::ui {

class TEdit : public TControl {
 public:
  TEdit(std::string_view name, std::string_view text);
  GText Text() const override;
  void SetText(std::string_view text) override;

  // Files dropped on the edit go to handler, instead of their addresses going into the text;
  // handler replies whether it took them.
  void AcceptFiles(std::function<void(FileList, DropReply)> handler);
};

}  // namespace varkello::ui
