// The program's one job: cut a text into pieces and save each piece as its own numbered file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varkello {

// Cuts text at the first character of delimiterText (double-quoted pieces protected), creates
// directory with its parents, and writes piece k to directory/nameStart<k>nameEnd. Returns the
// number of files written. Fails with the writer's messages; files written before a failure stay.
std::int64_t SplitAndSave(std::string_view delimiterText, std::string_view text,
                          const std::string& directory, std::string_view nameStart,
                          std::string_view nameEnd);

}  // namespace varkello
