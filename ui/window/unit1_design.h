// The stored design of the main window.
#pragma once

#include "ui/components/form_design.h"

namespace varkello::ui {

extern const FormDesign kForm1Design;

}  // namespace varkello::ui
