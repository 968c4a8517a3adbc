// The settings of runs: the working folder (where B2F.dat and the results go), the engine's
// run options and the language of the windows and of the engine's console.
#pragma once

#include <QDialog>
#include <memory>

#include "run_settings.h"

namespace Ui {
class SettingsDialog;
}

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Which run options the engine has; the others are shown but cannot be chosen.
  struct Offered {
    bool all_cores = true;
    bool low_noise = true;
    bool spectrum_file = true;
  };

  // `start_folder` is the folder the program was started in, the default working folder.
  SettingsDialog(const RunSettings& current, const QString& start_folder, Offered offered, QWidget* parent = nullptr);
  ~SettingsDialog() override;

  // The settings as the dialog shows them; the start folder is kept as "the start folder".
  [[nodiscard]] RunSettings chosen() const;

  Ui::SettingsDialog* ui() const { return ui_.get(); }

  // Refuses a folder that does not exist, and a chosen spectrum file that is not a file.
  void accept() override;

 private:
  void browse();
  void browse_spectrum_file();
  void enable_spectrum_file_row();

  std::unique_ptr<Ui::SettingsDialog> ui_;
  QString start_folder_;
};
