/*
 * Decides the interface language from the environment or the remembered choice, converts choices
 * to and from their settings keys, and switches Qt's English translator on and off. Japanese is
 * the text as written, so only English needs a translator. LanguageSwitch loads and installs it
 * when English is asked for, removes it for Japanese, and removes it again when destroyed.
 */
#include "display_language.h"

#include <QCoreApplication>

namespace {

// The language part of a locale name: "ja" of "ja_JP.UTF-8"; "C" of "C.UTF-8" and of "POSIX".
QString language_of_locale(const QString& locale) {
  QString language = locale;
  // Each cut keeps what precedes the first such mark, so "en_US.UTF-8@euro" gives "en"; an empty
  // locale stays empty and so counts as "C".
  for (const QChar end : {u'_', u'.', u'@'}) {
    const qsizetype at = language.indexOf(end);
    if (at >= 0) language.truncate(at);
  }
  if (language.isEmpty() || language == "POSIX") return QStringLiteral("C");
  return language;
}

}  // namespace

UiLanguage system_ui_language(const QString& messages_locale, const QString& language_list) {
  QString language = language_of_locale(messages_locale);
  if (language == "C") return UiLanguage::japanese;
  // Only the first entry counts: "fr:ja" gives English. An empty list leaves the locale's own
  // language.
  const QString first_listed = language_list.section(u':', 0, 0);
  if (!first_listed.isEmpty()) language = language_of_locale(first_listed);
  return language == "ja" ? UiLanguage::japanese : UiLanguage::english;
}

UiLanguage system_ui_language() {
  QString locale;
  // The first non-empty variable wins, in this order; when all are empty, the locale counts as C
  // and the language is Japanese.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = qEnvironmentVariable(name);
    if (!locale.isEmpty()) break;
  }
  return system_ui_language(locale, qEnvironmentVariable("LANGUAGE"));
}

UiLanguage resolved_language(LanguageChoice choice) {
  switch (choice) {
    case LanguageChoice::japanese:
      return UiLanguage::japanese;
    case LanguageChoice::english:
      return UiLanguage::english;
    case LanguageChoice::system:
      break;
  }
  return system_ui_language();
}

QString language_choice_key(LanguageChoice choice) {
  switch (choice) {
    case LanguageChoice::japanese:
      return QStringLiteral("ja");
    case LanguageChoice::english:
      return QStringLiteral("en");
    case LanguageChoice::system:
      break;
  }
  return QStringLiteral("system");
}

LanguageChoice language_choice_from_key(const QString& key) {
  if (key == "ja") return LanguageChoice::japanese;
  if (key == "en") return LanguageChoice::english;
  return LanguageChoice::system;
}

QStringList engine_language_arguments(UiLanguage language) {
  return language == UiLanguage::english ? QStringList{"--language", "en"} : QStringList{};
}

LanguageSwitch::~LanguageSwitch() {
  if (installed_) QCoreApplication::removeTranslator(&translator_);
}

bool LanguageSwitch::use(UiLanguage language) {
  // Work is done only on a change of state; otherwise the language is just recorded. A failed load
  // or install returns false and leaves language_ as it was.
  if (language == UiLanguage::english && !installed_) {
    if (!translator_.load(QStringLiteral(":/i18n/velmora_en.qm"))) return false;
    installed_ = QCoreApplication::installTranslator(&translator_);
    if (!installed_) return false;
  } else if (language == UiLanguage::japanese && installed_) {
    QCoreApplication::removeTranslator(&translator_);
    installed_ = false;
  }
  language_ = language;
  return true;
}
