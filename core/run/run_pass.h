// The one pass a run and its plan both make: count first where the names need it, then cut the
// text and hand every piece to the files, written or only looked at.
#pragma once

#include <functional>

#include "core/run/keyed_files.h"
#include "core/run/numbered_piece_files.h"
#include "core/run/prepared_run.h"
#include "core/run/save_control.h"
#include "core/run/save_result.h"
#include "core/text/text_source.h"

namespace varkello {

// looked, when given, gets what a look found (Pass::look).
// The same for one file per key; looked, when given, hears the files once the text has ended.
SaveResult KeyedRunPass(const PreparedRun& run, TextSource& text, const SaveControl& control,
                        KeyedFiles::Pass pass, const std::function<void(const KeyedFiles&)>& looked);

SaveResult RunPass(const PreparedRun& run, TextSource& text, const SaveControl& control,
                   NumberedPieceFiles::Pass pass, NumberedPieceFiles::Looked* looked);

}  // namespace varkello
