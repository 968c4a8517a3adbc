// The per-depth summary of the loaded results: sums of the primary, scattered and all photons,
// the scatter-to-primary ratio and the mean energies, each with its uncertainty.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "companion_files.h"

namespace Ui {
class SummaryWindow;
}

class SummaryWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SummaryWindow(QWidget* parent = nullptr);
  ~SummaryWindow() override;

  // Shows a table and says where its numbers come from.
  void show_table(const velmora::SummaryTable& table, const QString& source);

  // The table as tab-separated text, as "Copy" puts it on the clipboard.
  [[nodiscard]] QString tab_text() const { return velmora::summary_tab_text(table_); }
  void copy_to_clipboard() const;

  Ui::SummaryWindow* ui() const { return ui_.get(); }

 protected:
  // A language change retranslates the headings; the viewer shows the table anew.
  void changeEvent(QEvent* event) override;

 private:
  std::unique_ptr<Ui::SummaryWindow> ui_;
  velmora::SummaryTable table_;
};
