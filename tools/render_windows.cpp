// Renders the front end's intro and conditions windows and the run settings (with a spectrum file
// chosen) to PNG files, as they look when opened.
// Usage: render_windows <folder>   (writes intro_window.png, conditions_window.png and
// settings_dialog.png there)
#include <QApplication>
#include <cstdio>

#include "conditions_window.h"
#include "engine_launcher.h"
#include "intro_window.h"
#include "render_support.h"
#include "settings_dialog.h"
#include "window_setup.h"

namespace {

bool save_window(QWidget& window, const QString& path) {
  window.show();
  const bool saved = render::save_picture(window, path);
  window.hide();
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  render::prefer_offscreen();
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: render_windows <folder>\n", stderr);
    return 2;
  }
  install_font_substitutions();
  const std::optional<QDir> folder = render::output_folder(argv[1]);
  if (!folder) return 1;
  IntroWindow intro;
  SelectionCodes codes;
  EngineLauncher launcher;
  const RunSettings run_settings;
  ConditionsWindow conditions(codes, launcher, run_settings);
  RunSettings with_spectrum;
  with_spectrum.working_folder = "/home/user/velmora-runs";
  with_spectrum.use_spectrum_file = true;
  with_spectrum.spectrum_file = "/home/user/spectra/measured_100kV.txt";
  SettingsDialog settings(with_spectrum, "/home/user", {});
  const bool ok = save_window(intro, folder->filePath("intro_window.png")) &&
                  save_window(conditions, folder->filePath("conditions_window.png")) &&
                  save_window(settings, folder->filePath("settings_dialog.png"));
  return ok ? 0 : 1;
}
