// Form1: the conditions window: fields, option codes, confirm, engine start.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QWidget>
#include <array>
#include <memory>

#include "foundation/run_conditions.h"
#include "run_settings.h"

namespace Ui {
class ConditionsWindow;
}
class QAction;
class QCloseEvent;
class EngineLauncher;

// The option codes, program-wide: they outlive the conditions window and go into B2F.dat
// (the codes of common/run_conditions_facts.h).
struct SelectionCodes {
  int formula_code = 0;        // 1 Birch's formula, 2 Tucker's formula
  int rectification_code = 0;  // 1 constant potential, 2 three-phase 12-peak, 3 single-phase full-wave
  int phantom_code = 0;        // 1 water, 2 ICRU soft tissue
};

class ConditionsWindow : public QWidget {
  Q_OBJECT

 public:
  // The codes, the launcher and the run settings belong to the application flow.
  ConditionsWindow(SelectionCodes& codes, EngineLauncher& launcher, const RunSettings& run_settings,
                   QWidget* parent = nullptr);
  ~ConditionsWindow() override;

  Ui::ConditionsWindow* ui() const { return ui_.get(); }

  // The working folder moved away from `old_folder`: the B2F.dat written there goes, and the
  // next start needs a new confirm.
  void working_folder_changed(const QString& old_folder);

  // The beam the fields and options state now, as the engine's conditions (the numbers as
  // typed, what cannot be read 0; the default fluence and a placeholder results name).
  [[nodiscard]] drevik::RunConditions live_beam() const;

 signals:
  void closed();                   // the close box: B2F.dat is gone, the window is unloaded
  void quit_requested();           // Command3: B2F.dat is gone, the program ends
  void viewer_requested();         // Command4: on to the results viewer
  void settings_requested();       // the settings button or the window's context menu
  void live_spectrum_requested();  // the window's context menu
  void beam_edited();              // a field or option of the beam changed

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A language change retranslates the window; the fields keep what was typed.
  void changeEvent(QEvent* event) override;

 private:
  void show_default_conditions();
  void fit_rectification_options();
  void confirm();
  void start_engine();
  void quit();

  std::unique_ptr<Ui::ConditionsWindow> ui_;
  SelectionCodes& codes_;
  EngineLauncher& launcher_;
  const RunSettings& run_settings_;
  QAction* settings_action_ = nullptr;
  QAction* live_spectrum_action_ = nullptr;
  // The rectification group and its three options as designed.
  std::array<QRect, 4> rectification_design_;
  QString confirmed_results_file_;     // the results file named by the B2F.dat last written ...
  QByteArray confirmed_results_name_;  // ... and its name's bytes as written there
};
