// Where the main window's controls are, for tests that click them or find them from outside:
// taken from the window's own design table, at 96 dpi and relative to the client area. The
// design test holds the one independent copy of the places the window must have.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "ui/window/unit1_design.h"

namespace varkello::testing {

struct Point {
  int x, y;
};

// The design entry of the control of that name.
inline const ui::ControlDesign& DesignOf(std::string_view name) {
  for (const ui::ControlDesign& control : ui::kForm1Design.controls) {
    if (control.name == name) return control;
  }
  throw std::logic_error("the design has no control " + std::string(name));
}

// The centre of the control's design rectangle.
inline Point CentreOf(std::string_view name) {
  const ui::ControlDesign& control = DesignOf(name);
  return {control.left + control.width / 2, control.top + control.height / 2};
}

// A point inside the control, offset from its top-left corner.
inline Point InsideOf(std::string_view name, int right, int down) {
  const ui::ControlDesign& control = DesignOf(name);
  return {control.left + right, control.top + down};
}

}  // namespace varkello::testing
