/*
 * A dialog for editing RunSettings. The constructor copies the current settings into the widgets
 * and greys out the options the engine does not offer. chosen() reads the widgets back, and
 * accept() checks the working folder and the spectrum file before the dialog closes. The browse
 * buttons fill the edits with native-separator paths, which chosen() turns back into '/' paths.
 */
#include "settings_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

#include "ui_settings_dialog.h"
#include "window_setup.h"

SettingsDialog::SettingsDialog(const RunSettings& current, const QString& start_folder, Offered offered,
                               QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SettingsDialog>()), start_folder_(start_folder) {
  ui_->setupUi(this);
  setWindowTitle(QString::fromLatin1(kProgramTitle));
  // The edit shows the start folder when no folder is chosen, so it always holds a real path.
  ui_->working_folder_edit->setText(QDir::toNativeSeparators(effective_working_folder(current, start_folder)));
  const QString missing = tr("このシミュレーションプログラムにはないオプションです");
  for (const auto& [box, chosen, available] :
       {std::tuple{ui_->all_cores_check, current.all_cores, offered.all_cores},
        std::tuple{ui_->low_noise_check, current.low_noise, offered.low_noise},
        std::tuple{ui_->spectrum_file_check, current.use_spectrum_file, offered.spectrum_file}}) {
    // An option the engine does not offer is shown unchecked even if it was saved as on. chosen()
    // then returns false for it.
    box->setChecked(chosen && available);
    box->setEnabled(available);
    if (!available) box->setToolTip(missing);
  }
  ui_->spectrum_file_edit->setText(QDir::toNativeSeparators(current.spectrum_file));
  // The combo's item order must match LanguageChoice's enumerator values, because the index is
  // cast to the enum in both directions here and in chosen().
  ui_->language_choice->setCurrentIndex(static_cast<int>(current.language));
  // Called once before the signal is connected, so the spectrum row's enabled state matches the
  // starting check.
  enable_spectrum_file_row();
  connect(ui_->spectrum_file_check, &QCheckBox::toggled, this, &SettingsDialog::enable_spectrum_file_row);
  connect(ui_->spectrum_browse_button, &QPushButton::clicked, this, &SettingsDialog::browse_spectrum_file);
  connect(ui_->browse_button, &QPushButton::clicked, this, &SettingsDialog::browse);
  connect(ui_->start_folder_button, &QPushButton::clicked, this,
          [this] { ui_->working_folder_edit->setText(QDir::toNativeSeparators(start_folder_)); });
  connect(ui_->button_box, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
  connect(ui_->button_box, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
}

SettingsDialog::~SettingsDialog() = default;

RunSettings SettingsDialog::chosen() const {
  RunSettings settings;
  const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(ui_->working_folder_edit->text().trimmed()));
  // A folder equal to the cleaned start folder, or ".", is stored as empty, so the setting keeps
  // following the start folder. Example: start "C:/runs" and edit "C:\runs\" become "C:/runs/",
  // which cleans to "C:/runs" and is stored as "".
  settings.working_folder = folder == QDir::cleanPath(start_folder_) || folder == "." ? QString() : folder;
  settings.all_cores = ui_->all_cores_check->isChecked();
  settings.low_noise = ui_->low_noise_check->isChecked();
  settings.use_spectrum_file = ui_->spectrum_file_check->isChecked();
  settings.spectrum_file = QDir::fromNativeSeparators(ui_->spectrum_file_edit->text().trimmed());
  settings.language = static_cast<LanguageChoice>(ui_->language_choice->currentIndex());
  return settings;
}

void SettingsDialog::accept() {
  // Going through effective_working_folder means an empty edit is checked as the start folder.
  const QString folder = effective_working_folder(chosen(), start_folder_);
  if (!QFileInfo(folder).isDir()) {
    show_exclamation(this, tr("作業フォルダ %1 がありません").arg(folder));
    return;
  }
  const RunSettings settings = chosen();
  if (settings.use_spectrum_file) {
    // The engine reads a relative name in the working folder.
    const QFileInfo spectrum(QDir(folder), settings.spectrum_file);
    // The empty check comes before the file check, so a missing name gets its own message.
    if (settings.spectrum_file.isEmpty()) {
      show_exclamation(this, tr("入射スペクトルのファイルを選んでください"));
      return;
    }
    if (!spectrum.isFile() || !spectrum.isReadable()) {
      show_exclamation(this, tr("スペクトルファイル %1 が読めません").arg(settings.spectrum_file));
      return;
    }
  }
  // Reached only when every check passes. Each failure returns early and leaves the dialog open.
  QDialog::accept();
}

void SettingsDialog::enable_spectrum_file_row() {
  const bool on = ui_->spectrum_file_check->isChecked();
  ui_->spectrum_file_edit->setEnabled(on);
  ui_->spectrum_browse_button->setEnabled(on);
}

void SettingsDialog::browse_spectrum_file() {
  // With no file named, the file dialog starts in the working folder. Otherwise it starts in the
  // named file's folder, and QFileInfo resolves a relative name against the process's current
  // directory.
  const QString start = ui_->spectrum_file_edit->text().isEmpty()
                            ? effective_working_folder(chosen(), start_folder_)
                            : QFileInfo(QDir::fromNativeSeparators(ui_->spectrum_file_edit->text())).absolutePath();
  const QString file = QFileDialog::getOpenFileName(this, tr("入射スペクトルのファイル"), start,
                                                    tr("スペクトル (*.txt *.csv *.dat);;すべてのファイル (*)"));
  if (!file.isEmpty()) ui_->spectrum_file_edit->setText(QDir::toNativeSeparators(file));
}

void SettingsDialog::browse() {
  // Cancel returns an empty string, which leaves the edit unchanged.
  const QString folder = QFileDialog::getExistingDirectory(this, tr("作業フォルダ"), ui_->working_folder_edit->text());
  if (!folder.isEmpty()) ui_->working_folder_edit->setText(QDir::toNativeSeparators(folder));
}
