/*
 * Reads and writes the run settings under fixed QSettings keys, turns them into the engine's
 * command-line options and resolves the working folder. A key that is missing loads as false or as
 * an empty string. Save writes every field and then syncs. The language is stored as the string
 * from language_choice_key and read back through language_choice_from_key.
 */
#include "run_settings.h"

#include <QSettings>

namespace {

const QString folder_key = QStringLiteral("run/working_folder");
const QString all_cores_key = QStringLiteral("run/all_cores");
const QString low_noise_key = QStringLiteral("run/low_noise_estimator");
const QString use_spectrum_key = QStringLiteral("run/use_spectrum_file");
const QString spectrum_key = QStringLiteral("run/spectrum_file");
const QString language_key = QStringLiteral("ui/language");

}  // namespace

RunSettings load_run_settings(const QSettings& settings) {
  RunSettings run_settings;
  run_settings.working_folder = settings.value(folder_key).toString();
  // Missing keys read as false, so a new settings store gives the plain run with no engine
  // options.
  run_settings.all_cores = settings.value(all_cores_key, false).toBool();
  run_settings.low_noise = settings.value(low_noise_key, false).toBool();
  run_settings.use_spectrum_file = settings.value(use_spectrum_key, false).toBool();
  run_settings.spectrum_file = settings.value(spectrum_key).toString();
  run_settings.language = language_choice_from_key(settings.value(language_key).toString());
  return run_settings;
}

void save_run_settings(QSettings& settings, const RunSettings& run_settings) {
  settings.setValue(folder_key, run_settings.working_folder);
  settings.setValue(all_cores_key, run_settings.all_cores);
  settings.setValue(low_noise_key, run_settings.low_noise);
  settings.setValue(use_spectrum_key, run_settings.use_spectrum_file);
  settings.setValue(spectrum_key, run_settings.spectrum_file);
  settings.setValue(language_key, language_choice_key(run_settings.language));
  // sync writes to storage now instead of leaving it for QSettings to do later.
  settings.sync();
}

QStringList engine_arguments(const RunSettings& run_settings) {
  QStringList arguments;
  if (run_settings.all_cores)
    arguments << "--threads"
              << "auto";
  if (run_settings.low_noise)
    arguments << "--estimator"
              << "expected";
  // The option is added only when it is chosen and a name is set. With the box on and no name, no
  // --spectrum is passed.
  if (run_settings.use_spectrum_file && !run_settings.spectrum_file.isEmpty())
    arguments << "--spectrum" << run_settings.spectrum_file;
  return arguments;
}

QString effective_working_folder(const RunSettings& run_settings, const QString& start_folder) {
  // Example: working_folder "" with start folder "C:/runs" gives "C:/runs".
  return run_settings.working_folder.isEmpty() ? start_folder : run_settings.working_folder;
}
