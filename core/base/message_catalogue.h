// The program's texts in the user's language, through gettext. The texts in the code are the
// German ones and stand unchanged wherever no catalogue answers: under a German locale, and under
// C or POSIX. Texts that are English already (the error dialog's, the command line's messages)
// are not looked up.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace varkello {

// The catalogue's domain, also the name of its files (varkello.mo).
inline constexpr const char* kMessageDomain = "varkello";

// Binds the domain to the catalogues beside the program (../share/locale from its own folder, as
// in the build tree and in an installation), or to the folder it was built for, as UTF-8. Call
// once the locale has been set.
void OpenMessageCatalogue();

// Marks a text for the catalogue where it cannot be looked up yet (a table built before the
// program runs); Tr looks it up where it is used.
constexpr const char* N_(const char* german) { return german; }

// The text in the user's language.
const char* Tr(const char* german);
// The text for a count: singular for 1 in languages that have one, else the plural.
std::string TrPlural(const char* germanSingular, const char* germanPlural, std::int64_t count);
// A count with its thousands grouped as the language of the texts writes them: 180.001 in
// German, 180,001 in English.
std::string GroupedNumber(std::int64_t count);
// TrPlural with the count, its thousands grouped (GroupedNumber), filled in for %1.
std::string TrCounted(const char* germanSingular, const char* germanPlural, std::int64_t count);
// The text in the user's language where the same German text means different things: context
// tells them apart for the translator.
const char* TrIn(const char* context, const char* german);

// text with %1 … %9 replaced by the values given, each once put in and never looked into again:
// a file name with "%2" in it stays as it is. "%%" is a single %.
std::string Fill(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace varkello
