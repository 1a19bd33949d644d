// The one pass a run and its plan both make: count first where the names need it, then cut the
// text and hand every piece to the files, written or only looked at.
#pragma once

#include "core/run/numbered_piece_files.h"
#include "core/run/prepared_run.h"
#include "core/run/save_control.h"
#include "core/run/save_result.h"
#include "core/text/text_source.h"

namespace varkello {

// looked, when given, gets what a look found (Pass::look).
SaveResult RunPass(const PreparedRun& run, TextSource& text, const SaveControl& control,
                   NumberedPieceFiles::Pass pass, NumberedPieceFiles::Looked* looked);

}  // namespace varkello
