// Where runs go and how the engine is started: the working folder, the engine's run options and
// the language of the windows and of the engine's console, remembered between sessions.
#pragma once

#include <QString>
#include <QStringList>

#include "display_language.h"

class QSettings;

struct RunSettings {
  QString working_folder;  // empty: the folder the program was started in
  bool all_cores = false;  // the engine on all cores
  bool low_noise = false;  // the engine's low-noise estimator
  // The incident spectrum from a file instead of the tube model (the engine's --spectrum); the
  // file is kept when the choice is turned off. A relative name is taken in the working folder.
  bool use_spectrum_file = false;
  QString spectrum_file;
  // The windows' language, and the engine console's with it.
  LanguageChoice language = LanguageChoice::system;

  bool operator==(const RunSettings&) const = default;
};

RunSettings load_run_settings(const QSettings& settings);
void save_run_settings(QSettings& settings, const RunSettings& run_settings);

// The engine's run options for the settings; none for the plain run. (The console's language is
// no run option: engine_language_arguments.)
QStringList engine_arguments(const RunSettings& run_settings);

// The folder runs go to: the chosen one, else the start folder.
QString effective_working_folder(const RunSettings& run_settings, const QString& start_folder);
