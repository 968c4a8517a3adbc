// Renders the front end's windows to PNG files, as they look when opened: the intro window, the
// conditions window and the run settings (with a spectrum file chosen) in Japanese, then the same
// in English, with the conditions window once more under the message of a refused tube voltage,
// the live spectrum of the default conditions (from the cache's response library for water and
// the 10 cm field when there is one, else its message), and, when a results file is given, the
// English results viewer with it drawn at 10 cm.
// Usage: render_windows <folder> [results.csv]
// writes intro_window.png, conditions_window.png, settings_dialog.png and live_spectrum.png,
// then intro_window_en.png, conditions_window_en.png, conditions_message_en.png,
// settings_dialog_en.png, live_spectrum_en.png (and results_viewer_en.png) there. QT_SCALE_FACTOR=2 renders them at
// twice the size.
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "conditions_window.h"
#include "display_language.h"
#include "engine_launcher.h"
#include "intro_window.h"
#include "live_spectrum_window.h"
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

// The window with the message box that `action` opens drawn over its middle, the box closed after.
bool save_window_with_message(QWidget& window, const std::function<void()>& action, const QString& path) {
  window.show();
  QApplication::processEvents();
  QPixmap picture = window.grab();
  bool seen = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || seen) return;
    seen = true;
    QApplication::processEvents();
    const QPixmap message = box->grab();
    QPainter painter(&picture);
    const QSize size = message.deviceIndependentSize().toSize();
    painter.drawPixmap(QRect(QPoint((window.width() - size.width()) / 2, (window.height() - size.height()) / 2), size),
                       message);
    box->accept();
  });
  poll.start();
  action();
  poll.stop();
  window.hide();
  const bool saved = seen && picture.save(path, "PNG");
  std::printf("%s %s\n", saved ? "wrote" : "cannot write", qPrintable(path));
  return saved;
}

// The windows of the conditions and the run settings, in the language in use; `suffix` ends the
// file names.
bool save_windows(const QDir& folder, const QString& suffix, bool with_message) {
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
  bool ok = save_window(intro, folder.filePath("intro_window" + suffix + ".png")) &&
            save_window(conditions, folder.filePath("conditions_window" + suffix + ".png")) &&
            save_window(settings, folder.filePath("settings_dialog" + suffix + ".png"));
  LiveSpectrumWindow live;
  live.show_beam(conditions.live_beam());
  ok = ok && save_window(live, folder.filePath("live_spectrum" + suffix + ".png"));
  if (ok && with_message) {
    conditions.findChild<QLineEdit*>("Text1")->setText("350");
    conditions.findChild<QLineEdit*>("Text8")->setText("run1");
    ok = save_window_with_message(
        conditions, [&] { conditions.findChild<QPushButton*>("Command1")->click(); },
        folder.filePath("conditions_message" + suffix + ".png"));
  }
  return ok;
}

// The viewer with the results file read and drawn at 10 cm.
bool save_viewer(const QDir& folder, const QString& results_file, const QString& suffix) {
  const QFileInfo results(results_file);
  render::ViewerBench bench(results.absolutePath());
  render::read_and_draw(bench.viewer, results.fileName(), 0);
  return save_window(bench.viewer, folder.filePath("results_viewer" + suffix + ".png"));
}

}  // namespace

int main(int argc, char* argv[]) {
  render::prefer_offscreen();
  QApplication app(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fputs("usage: render_windows <folder> [results.csv]\n", stderr);
    return 2;
  }
  install_font_substitutions();
  const std::optional<QDir> folder = render::output_folder(argv[1]);
  if (!folder) return 1;
  const QString results_file = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
  LanguageSwitch language;
  bool ok = save_windows(*folder, QString(), false);
  if (!language.use(UiLanguage::english)) {
    std::fputs("the English translation cannot be loaded\n", stderr);
    return 1;
  }
  ok = save_windows(*folder, "_en", true) && ok;
  if (!results_file.isEmpty()) ok = save_viewer(*folder, results_file, "_en") && ok;
  return ok ? 0 : 1;
}
