// A window's stored design: its caption, place and size, and every control it holds.
#pragma once

#include <span>
#include <string_view>

namespace varkello::ui {

enum class ControlKind { Button, Label, Edit, Memo };

inline constexpr int kNoTabStop = -1;

// One control: geometry in pixels at 96 dpi relative to the client area. A label's width and
// height are those of its caption at design time; at run time it sizes itself to its caption.
struct ControlDesign {
  std::string_view name;
  ControlKind kind;
  int left, top, width, height;
  std::string_view text;  // caption or initial text
  int tabOrder = kNoTabStop;
  std::string_view onClick = {};       // name of the form's click handler, if any
  std::string_view focusControl = {};  // for a label: the control it names
};

struct FormDesign {
  std::string_view name;
  std::string_view caption;
  int left, top, clientWidth, clientHeight;
  std::span<const ControlDesign> controls;
};

}  // namespace varkello::ui
