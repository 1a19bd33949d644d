// The program's one job: cut a text into pieces and save each piece as its own numbered file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace varkello {

// Told after each file written: how many are written so far and how many there are in all.
using ProgressCallback = std::function<void(std::int64_t written, std::int64_t total)>;

// Cuts text at the first character of delimiterText (double-quoted pieces protected), creates
// directory with its parents, and writes piece k to directory/nameStart<k>nameEnd. Returns the
// number of files written. Fails with the writer's messages; files written before a failure stay.
std::int64_t SplitAndSave(std::string_view delimiterText, std::string_view text,
                          const std::string& directory, std::string_view nameStart,
                          std::string_view nameEnd, const ProgressCallback& onProgress = {});

}  // namespace varkello
