// The main window's design: captions, initial texts, places (pixels at 96 dpi), tab order and
// events. Change a caption or a default here.
#include "ui/window/unit1_design.h"

#include <array>

#include "core/base/message_catalogue.h"
#include "core/rules/operation_defaults.h"

namespace varkello::ui {
namespace {

using enum ControlKind;

// clang-format off
constexpr std::array kControls = {
  //            name       kind    left  top width height  caption or initial text              tab order   click handler   names
  ControlDesign{"Button1", Button,    8, 376,  194,  62,   N_("Text splitten und speichern"),   0,          "Button1Click"},
  ControlDesign{"Label1",  Label,     8,  18,   80,  16,   N_("Trennzeichen"),                  kNoTabStop, {},             "Edit1"},
  ControlDesign{"Edit1",   Edit,    112,   8,   42,  26,   kInitialDelimiter,                   1},
  ControlDesign{"Label2",  Label,     8,  58,   29,  16,   N_("Text:"),                         kNoTabStop, {},             "Memo1"},
  ControlDesign{"Memo1",   Memo,      8,  74,  513, 186,   "",                                  2},
  ControlDesign{"Label3",  Label,     8, 272,  146,  16,   N_("Speichern in Verzeichnis:"),     kNoTabStop, {},             "Edit2"},
  ControlDesign{"Edit2",   Edit,      8, 288,  513,  26,   kInitialDirectory,                   3},
  ControlDesign{"Label4",  Label,     9, 440,   79,  16,   N_("Felder leeren"),                 kNoTabStop, "Label4Click"},
  ControlDesign{"Label5",  Label,     8, 328,  115,  16,   N_("Dateiname Anfang:"),             kNoTabStop, {},             "Edit3"},
  ControlDesign{"Edit3",   Edit,      8, 344,  233,  26,   kInitialNameStart,                   4},
  ControlDesign{"Label6",  Label,   250, 328,  101,  16,   N_("Dateiname Ende:"),               kNoTabStop, {},             "Edit4"},
  ControlDesign{"Edit4",   Edit,    250, 344,  264,  26,   kInitialNameEnd,                     5},
};
// clang-format on

}  // namespace

const FormDesign kForm1Design = {
    .name = "Form1",
    .caption = "Varkello",
    .left = 593,
    .top = 188,
    .clientWidth = 535,
    .clientHeight = 476,
    .controls = kControls,
};

}  // namespace varkello::ui
