// What the window and the command line share: the operation's initial texts, its quote byte and
// the completion message. One home, so that both front ends write the same files and say the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varkello {

// The texts the fields start with: delimiter, target directory, start and end of the file names.
inline constexpr std::string_view kInitialDelimiter = ".";
inline constexpr std::string_view kInitialDirectory = "./ausgabe";
inline constexpr std::string_view kInitialNameStart = "datei";
inline constexpr std::string_view kInitialNameEnd = "";

// A piece that starts with this byte runs to its closing one; a doubled one inside stands for one.
inline constexpr char kQuote = '"';

// "Fertig. Es wurden <filesWritten> Textdateien angelegt.", the count in plain digits as the
// window's design writes it, in the window and on the command line alike.
std::string CompletionMessage(std::int64_t filesWritten);

}  // namespace varkello
