// The front end's two languages. The texts of the code and of the .ui files are the windows'
// own (Japanese for the intro, the conditions and the settings, English for the viewer); the
// English windows come from the Qt Linguist translation translations/velmora_en.ts, built into
// the program as :/i18n/velmora_en.qm.
#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

enum class UiLanguage { japanese, english };

// The run settings' choice: the system's language, or one of the two.
enum class LanguageChoice { system, japanese, english };  // in the order of the settings dialog's list

// The language of the system, from the locale the environment names for messages (LC_ALL,
// else LC_MESSAGES, else LANG) and the GNU LANGUAGE list: Japanese where that locale is C or
// POSIX (or none is named: a bare machine) or where the language is Japanese, English for any
// other language. As with gettext, LANGUAGE's first entry counts unless the locale is C/POSIX.
UiLanguage system_ui_language(const QString& messages_locale, const QString& language_list = {});
// The same from this process's environment.
UiLanguage system_ui_language();

// The language a choice gives on this system.
UiLanguage resolved_language(LanguageChoice choice);

// The choice as remembered in the settings ("system", "ja", "en"), and back (anything else is
// "system").
QString language_choice_key(LanguageChoice choice);
LanguageChoice language_choice_from_key(const QString& key);

// The engine's command-line options for its console's language: --language en for English, none
// for Japanese, the engine's own.
QStringList engine_language_arguments(UiLanguage language);

// Puts the English translation in place for the whole application, or takes it away; every
// widget then receives a QEvent::LanguageChange and retranslates itself. The application flow
// owns the one switch of the program.
class LanguageSwitch {
 public:
  LanguageSwitch() = default;
  ~LanguageSwitch();
  LanguageSwitch(const LanguageSwitch&) = delete;
  LanguageSwitch& operator=(const LanguageSwitch&) = delete;

  // False when the English translation cannot be loaded (the windows then stay as written).
  bool use(UiLanguage language);
  [[nodiscard]] UiLanguage language() const { return language_; }

 private:
  QTranslator translator_;
  bool installed_ = false;
  UiLanguage language_ = UiLanguage::japanese;
};
