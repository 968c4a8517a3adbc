// The counters of a run as a chart: one quantity of its counters' summary (the dose, say)
// against the counters' depth, x, y or distance from the axis, with bars of one standard
// uncertainty, saved as a figure like the viewer's spectra (its plot's context menu and keys).
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "counter_chart.h"
#include "figure_export.h"

class QSettings;

namespace Ui {
class CounterWindow;
}

class CounterWindow : public QWidget {
  Q_OBJECT

 public:
  // The settings remember where figures were last saved and in which style.
  explicit CounterWindow(QSettings& settings, QWidget* parent = nullptr);
  ~CounterWindow() override;

  // Shows a table: its quantities in the choice (the dose first, when it has one), drawn anew.
  void show_table(const velmora::CounterTable& table);

  velmora::CounterChoice choice() const;
  const velmora::Chart& chart() const;
  velmora::FigureCommands& figures() const { return *figures_; }
  Ui::CounterWindow* ui() const { return ui_.get(); }

 protected:
  // The chart is drawn for its surface: anew whenever the plot takes a new size.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void redraw();
  QString figure_base_name() const;

  std::unique_ptr<Ui::CounterWindow> ui_;
  velmora::CounterTable table_;
  velmora::FigureCommands* figures_ = nullptr;
};
