// The main window's handlers.
#include "ui/unit1.h"

#include <string>

#include "core/delimiter.h"
#include "core/split_and_save.h"
#include "core/split_delimited_text.h"
#include "ui/components/job_progress.h"
#include "ui/components/show_message.h"
#include "ui/unit1_design.h"

namespace varkello::ui {

TForm1* Form1 = nullptr;

TForm1::TForm1(ScreenScale scale)
    : TForm(kForm1Design, scale,
            std::initializer_list<NamedHandler>{{"Button1Click", [this] { Button1Click(); }},
                                                {"Label4Click", [this] { Label4Click(); }}}),
      Button1(FindControl<TButton>("Button1")),
      Edit1(FindControl<TEdit>("Edit1")),
      Edit2(FindControl<TEdit>("Edit2")),
      Edit3(FindControl<TEdit>("Edit3")),
      Edit4(FindControl<TEdit>("Edit4")),
      Label1(FindControl<TLabel>("Label1")),
      Label2(FindControl<TLabel>("Label2")),
      Label3(FindControl<TLabel>("Label3")),
      Label4(FindControl<TLabel>("Label4")),
      Label5(FindControl<TLabel>("Label5")),
      Label6(FindControl<TLabel>("Label6")),
      Memo1(FindControl<TMemo>("Memo1")) {}

void TForm1::Button1Click() {
  const GText delimiter = Edit1.Text();
  const GText text = Memo1.Text();
  const GText directory = Edit2.Text();
  const GText nameStart = Edit3.Text();
  const GText nameEnd = Edit4.Text();
  const std::int64_t total = CountPieces(text.View(), FirstCharacter(delimiter.View()), '"');
  SaveResult result;
  {
    TJobProgress progress(*this);
    SaveControl control;
    control.onProgress = [&progress, total](const SaveProgress& done) {
      progress.Update(done.filesWritten, total);
    };
    result = SplitAndSave(delimiter.View(), text.View(), std::string(directory.View()),
                          nameStart.View(), nameEnd.View(), control);
  }
  ShowMessage("Fertig. Es wurden " + std::to_string(result.filesWritten) +
              " Textdateien angelegt.");
}

void TForm1::Label4Click() {
  Edit1.SetText("");
  Memo1.SetText("");
  Edit3.SetText("");
  Edit4.SetText("");
}

}  // namespace varkello::ui
