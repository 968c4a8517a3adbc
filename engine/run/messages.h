// The console's two languages. Every console text is written in the code in Japanese, the
// engine's own language, and goes through _(): in Japanese it comes back as written; in
// English it is looked up in the GNU gettext catalogue drevik.mo (made from po/en.po), and a
// text the catalogue lacks stays as written.
#pragma once

#include <string>

namespace drevik {

enum class Language { japanese, english };

// The catalogue's name (text domain): its file is <locale folder>/en/LC_MESSAGES/drevik.mo.
inline constexpr char kTextDomain[] = "drevik";

// Makes the console speak `language` from here on; call it once, before any text is made and
// after the locale has been taken from the environment. English binds the catalogue of the
// share/locale folder beside the program (install prefix and build tree alike), else of the
// install prefix, and makes gettext translate whatever the environment's locale: LANGUAGE
// names English for this process and, where the messages category is C or POSIX (under which
// gettext translates nothing), C.UTF-8 takes its place for that category alone. LC_CTYPE,
// which chooses the console's character set, stays as it is; the catalogue hands out UTF-8
// like the code's own texts, and the console converts both alike.
// Returns false, and the console stays Japanese, when no catalogue is found or it cannot be
// used.
bool use_language(Language language);

// The language chosen by use_language (Japanese until then).
[[nodiscard]] Language console_language();

// The console text in the chosen language. A printf format keeps its directives in every
// language, and the compiler checks the arguments against the Japanese text.
[[nodiscard]] const char* _(const char* japanese) __attribute__((format_arg(1)));

// printf into a string.
[[nodiscard]] std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace drevik
