// The three windows of the front end and the ways between them; one is visible at a time.
// The flow owns what outlives the windows: the option codes, the loaded results, the plot
// settings, the engine launcher, the run settings and the language of the windows.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "conditions_window.h"
#include "display_language.h"
#include "engine_launcher.h"
#include "intro_window.h"
#include "live_spectrum_window.h"
#include "loaded_data.h"
#include "results_viewer.h"
#include "run_settings.h"
#include "spectrum_chart.h"

class QSettings;

class AppFlow : public QObject {
  Q_OBJECT

 public:
  // `settings` keeps the run settings and the viewer's figure folder between sessions. A
  // remembered working folder becomes the working folder at once, and the remembered language
  // (or the system's) the windows' language.
  explicit AppFlow(QSettings& settings, QObject* parent = nullptr);
  ~AppFlow() override;

  // Shows the intro window, the program's entry screen.
  void start();

  [[nodiscard]] IntroWindow* intro_window() const { return intro_.get(); }
  // Null while the window is not loaded.
  [[nodiscard]] ConditionsWindow* conditions_window() const { return conditions_; }
  [[nodiscard]] ResultsViewer* results_viewer() const { return viewer_; }
  [[nodiscard]] LiveSpectrumWindow* live_spectrum_window() const { return live_; }
  [[nodiscard]] SelectionCodes& selection_codes() { return codes_; }
  [[nodiscard]] EngineLauncher& launcher() { return launcher_; }
  [[nodiscard]] const RunSettings& run_settings() const { return run_settings_; }
  [[nodiscard]] QString start_folder() const { return start_folder_; }
  [[nodiscard]] UiLanguage ui_language() const { return language_.language(); }
  [[nodiscard]] bool has_ended() const { return ended_; }

  // Takes new run settings: remembers them, makes their folder the working folder and their
  // language the windows' language. A folder that cannot be entered is reported over `parent`
  // and nothing changes.
  bool apply_run_settings(const RunSettings& chosen, QWidget* parent);

  // Runs the settings dialog modally; nothing when it is cancelled. Tests put their own in place.
  using SettingsRunner = std::function<std::optional<RunSettings>(const RunSettings& current,
                                                                  const QString& start_folder, QWidget* parent)>;
  void set_settings_runner(SettingsRunner runner) { settings_runner_ = std::move(runner); }

 signals:
  // The program ends at once: no window's closing actions run. main() quits the event loop.
  void program_ended();

 private:
  void show_conditions_window();
  void on_intro_ok();
  void on_conditions_closed();
  void on_viewer_requested();
  void on_viewer_back();
  void on_viewer_closed();
  void open_settings(QWidget* parent);
  void show_live_spectrum();
  void end_program();

  QSettings& settings_;
  SelectionCodes codes_;
  velmora::LoadedData loaded_;
  velmora::PlotSettings plot_settings_;
  EngineLauncher launcher_;
  RunSettings run_settings_;
  QString start_folder_;
  SettingsRunner settings_runner_;
  LanguageSwitch language_;
  std::unique_ptr<IntroWindow> intro_;
  QPointer<ConditionsWindow> conditions_;
  QPointer<ResultsViewer> viewer_;
  QPointer<LiveSpectrumWindow> live_;
  bool ended_ = false;
};
