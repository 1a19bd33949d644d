// Sizes as people write them for file sizes: 500, 64K, 10M, 1G, 10MB.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varkello {

// A whole number of bytes, at least 1, with an optional suffix as split(1) takes them: K, M, G,
// T (also KiB, MiB, …) powers of 1024; KB, MB, GB, TB powers of 1000. Nothing when the text is
// none of these or the size does not fit.
std::optional<std::uint64_t> ParseByteSize(std::string_view text);

// The size in the shortest form ParseByteSize reads back exactly: "10M", "1500", "2G".
std::string ByteSizeText(std::uint64_t bytes);

}  // namespace varkello
