/*
 * Drives the front end's windows. The intro window is made at once. The conditions window, results
 * viewer and live spectrum window are made on first request and held in QPointers, so a deleted
 * window reads back as null. Closing the conditions window returns to the intro window, and
 * closing the viewer returns to the conditions window; each closed window is unloaded with
 * deleteLater. Accepted settings change the working folder, the stored settings and the language
 * together, and end_program only hides windows before emitting program_ended.
 */
#include "app_flow.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>

#include "intro_window.h"
#include "results_viewer.h"
#include "settings_dialog.h"
#include "window_setup.h"

namespace {

std::optional<RunSettings> run_settings_dialog(const RunSettings& current, const QString& start_folder,
                                               const SettingsDialog::Offered& offered, QWidget* parent) {
  SettingsDialog dialog(current, start_folder, offered, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.chosen();
}

}  // namespace

// The runner asks the launcher at each call, so the choices offered follow the engine as it is
// when the dialog opens.
AppFlow::AppFlow(QSettings& settings, QObject* parent)
    : QObject(parent),
      settings_(settings),
      run_settings_(load_run_settings(settings)),
      start_folder_(QDir::currentPath()),
      settings_runner_([this](const RunSettings& current, const QString& start_folder, QWidget* parent) {
        // Only what the engine has can be chosen.
        const SettingsDialog::Offered offered{launcher_.engine_offers("--threads"),
                                              launcher_.engine_offers("--estimator"),
                                              launcher_.engine_offers("--spectrum")};
        return run_settings_dialog(current, start_folder, offered, parent);
      }) {
  // The windows are made in their language.
  language_.use(resolved_language(run_settings_.language));
  intro_ = std::make_unique<IntroWindow>();
  // A remembered folder that is gone leaves the program in the folder it was started in.
  const QString folder = effective_working_folder(run_settings_, start_folder_);
  // A folder that cannot be entered leaves the current folder as it was, with no message.
  if (QFileInfo(folder).isDir()) QDir::setCurrent(folder);
  connect(intro_.get(), &IntroWindow::ok_clicked, this, &AppFlow::on_intro_ok);
  connect(intro_.get(), &IntroWindow::end_requested, this, &AppFlow::end_program);
  connect(intro_.get(), &IntroWindow::settings_requested, this, [this] { open_settings(intro_.get()); });
}

// The QPointers are null for windows never made or already deleted, and deleting null does
// nothing; intro_ goes with its unique_ptr.
AppFlow::~AppFlow() {
  // Destroying a window runs none of its closing actions.
  delete viewer_.data();
  delete live_.data();
  delete conditions_.data();
}

void AppFlow::start() { show_centred_first_time(intro_.get()); }

void AppFlow::show_conditions_window() {
  // After on_conditions_closed nulls the pointer, the next call builds a fresh window and connects
  // it again.
  if (conditions_ == nullptr) {
    conditions_ = new ConditionsWindow(codes_, launcher_, run_settings_);
    connect(conditions_, &ConditionsWindow::closed, this, &AppFlow::on_conditions_closed);
    connect(conditions_, &ConditionsWindow::quit_requested, this, &AppFlow::end_program);
    connect(conditions_, &ConditionsWindow::viewer_requested, this, &AppFlow::on_viewer_requested);
    connect(conditions_, &ConditionsWindow::settings_requested, this, [this] { open_settings(conditions_); });
    connect(conditions_, &ConditionsWindow::live_spectrum_requested, this, &AppFlow::show_live_spectrum);
    // Only a visible live window follows the beam while it is being edited.
    connect(conditions_, &ConditionsWindow::beam_edited, this, [this] {
      if (live_ != nullptr && live_->isVisible()) live_->show_beam(conditions_->live_beam());
    });
  }
  show_centred_first_time(conditions_);
}

void AppFlow::show_live_spectrum() {
  if (live_ == nullptr) {
    live_ = new LiveSpectrumWindow();
    // Closing the live window deletes it and the QPointer reads null, so the next request makes a
    // new one.
    live_->setAttribute(Qt::WA_DeleteOnClose);
  }
  if (conditions_ != nullptr) live_->show_beam(conditions_->live_beam());
  live_->show();
  live_->raise();
}

void AppFlow::on_intro_ok() {
  show_conditions_window();
  intro_->hide();
}

// The conditions window has deleted B2F.dat; it is unloaded, and the next "OK" loads it afresh.
void AppFlow::on_conditions_closed() {
  // The pointer is cleared first and the window is deleted only later, because this slot runs from
  // the window's own closed signal.
  ConditionsWindow* unloaded = conditions_;
  conditions_ = nullptr;
  intro_->show();
  if (unloaded != nullptr) unloaded->deleteLater();
}

void AppFlow::on_viewer_requested() {
  if (viewer_ == nullptr) {
    viewer_ = new ResultsViewer(loaded_, plot_settings_, settings_);
    // A default icon is set only when the viewer has none of its own.
    if (!viewer_->testAttribute(Qt::WA_SetWindowIcon)) {
      viewer_->setWindowIcon(QIcon(QStringLiteral(":/resources/form2.png")));
    }
    connect(viewer_, &ResultsViewer::back_requested, this, &AppFlow::on_viewer_back);
    connect(viewer_, &ResultsViewer::closed, this, &AppFlow::on_viewer_closed);
  }
  // Reset on every request, whether the viewer is new or reused.
  viewer_->viewer_reset();
  show_centred_first_time(viewer_);
  if (conditions_ != nullptr) conditions_->hide();
}

void AppFlow::on_viewer_back() {
  show_conditions_window();
  if (viewer_ != nullptr) viewer_->hide();
}

void AppFlow::on_viewer_closed() {
  ResultsViewer* unloaded = viewer_;
  viewer_ = nullptr;
  show_conditions_window();
  if (unloaded != nullptr) unloaded->deleteLater();
}

void AppFlow::open_settings(QWidget* parent) {
  // A runner emptied through set_settings_runner makes this do nothing.
  if (!settings_runner_) return;
  const std::optional<RunSettings> chosen = settings_runner_(run_settings_, start_folder_, parent);
  if (chosen) apply_run_settings(*chosen, parent);
}

bool AppFlow::apply_run_settings(const RunSettings& chosen, QWidget* parent) {
  // Taken before the change so the conditions window can be told which folder it left.
  const QString old_folder = QDir::currentPath();
  const QString folder = effective_working_folder(chosen, start_folder_);
  if (!QFileInfo(folder).isDir() || !QDir::setCurrent(folder)) {
    show_exclamation(parent, tr("作業フォルダ %1 に移れません").arg(folder));
    return false;
  }
  run_settings_ = chosen;
  save_run_settings(settings_, run_settings_);
  language_.use(resolved_language(run_settings_.language));
  // Compared as QDir, so two spellings of the same folder do not count as a change.
  if (conditions_ != nullptr && QDir(old_folder) != QDir(QDir::currentPath())) {
    conditions_->working_folder_changed(old_folder);
  }
  return true;
}

void AppFlow::end_program() {
  // A second call, for instance from another window's quit signal, does nothing.
  if (ended_) return;
  ended_ = true;
  for (QWidget* window : {static_cast<QWidget*>(viewer_.data()), static_cast<QWidget*>(live_.data()),
                          static_cast<QWidget*>(conditions_.data()), static_cast<QWidget*>(intro_.get())}) {
    if (window != nullptr) window->hide();
  }
  emit program_ended();
}
