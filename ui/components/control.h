// The base of every control placed on a form.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/components/context_menu.h"
#include "ui/components/form_design.h"
#include "ui/components/gobject_ptr.h"

namespace varkello::ui {

class TControl {
 public:
  explicit TControl(std::string_view name);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  std::string_view Name() const { return name_; }
  // The widget placed on the form.
  GtkWidget* Widget() const { return widget_.Get(); }
  // The widget that holds the content, takes the focus and is announced by assistive tools.
  virtual GtkWidget* ContentWidget() const { return Widget(); }
  // Labels take their size from their caption; every other control gets the design's size.
  virtual bool SizesItself() const { return false; }

  // Commands of our own at the top of the context menu of the content widget. menuHint, the last
  // line of the hint, says what they are, since a context menu is found only by looking.
  void AddContextMenuItems(std::vector<MenuCommand> commands, std::string_view menuHint) {
    ui::AddContextMenuItems(ContentWidget(), std::move(commands));
    menuHint_ = menuHint;
    ShowHint();
  }

  // A hint shown as the control's tooltip and read by assistive tools as its description. While a
  // message box shows, no control shows its tooltip: one would cover the box, and speak of what
  // the box is about to change. The description stays.
  void SetHint(std::string_view hint);

  virtual GText Text() const = 0;
  virtual void SetText(std::string_view text) = 0;

  // Called on a click, for controls that report clicks.
  std::function<void()> OnClick;
  // Called after the text changed, by typing or by SetText, for controls that hold a text to edit.
  std::function<void()> OnChange;

 protected:
  // Takes ownership of the freshly created outermost widget.
  void SetWidget(GtkWidget* widget) { widget_ = GObjectPtr<GtkWidget>::RefSink(widget); }

 private:
  friend class HintsHidden;
  void ShowTooltip(bool shown);
  void ShowHint();
  // The hint, and the menu's line below it.
  std::string FullHint() const;

  std::string name_;
  std::string hint_;
  std::string menuHint_;
  GObjectPtr<GtkWidget> widget_;
};

// While one lives, and so while a message box shows, no control shows its hint as a tooltip.
class HintsHidden {
 public:
  HintsHidden();
  ~HintsHidden();
  HintsHidden(const HintsHidden&) = delete;
  HintsHidden& operator=(const HintsHidden&) = delete;
};

}  // namespace varkello::ui
