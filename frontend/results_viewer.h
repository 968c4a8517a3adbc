// Form2: the results viewer. Picks a results file, previews its conditions, reads it whole
// and plots it on Picture1 with the chosen depth, curves, normalisation and vertical scale.
// Around these: uncertainty bands, a summary table, figures for papers and comparisons of files.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "figure_export.h"
#include "loaded_data.h"
#include "spectrum_chart.h"

class QAction;
class QCloseEvent;
class QListWidgetItem;
class CounterWindow;
class QSettings;
class SummaryWindow;

namespace Ui {
class Form2;
}

class ResultsViewer : public QWidget {
  Q_OBJECT

 public:
  // The loaded data and the plot settings belong to the program and outlive the window; the
  // settings remember where figures were last saved.
  ResultsViewer(velmora::LoadedData& loaded, velmora::PlotSettings& plot_settings, QSettings& settings,
                QWidget* parent = nullptr);
  ~ResultsViewer() override;

  // Prepares the viewer before each showing from the conditions window.
  void viewer_reset();

  // Dir1's path; setting it lists the folder and makes the file list follow.
  QString folder_path() const { return folder_path_; }
  void set_folder_path(const QString& path);

  // The window-level values of the plot.
  const velmora::PlotWindowValues& plot_values() const { return values_; }

  // Reads a file of the file list whole and draws it over the chart with normalisation on
  // (the file list's context menu).
  void overlay_file(const QString& file_name);

  // The summary window of the loaded results, opened on demand.
  void show_summary();
  SummaryWindow* summary_window() const { return summary_; }

  // The chart of the loaded results' counters (from its _counters_summary.csv), opened on demand;
  // a summary that cannot be read is reported instead.
  void show_counters();
  CounterWindow* counter_window() const { return counters_; }

  // The figures of the chart: saved or copied through the plot's context menu and the keys.
  velmora::FigureCommands& figures() const { return *figures_; }

  // The actions of the plot's context menu, also reachable by their keys.
  QList<QAction*> plot_actions() const { return plot_actions_; }

 signals:
  void back_requested();  // the back button (Command3)
  void closed();          // the close box: the viewer is unloaded

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // A language change retranslates the window, its menus and its summary.
  void changeEvent(QEvent* event) override;

 private:
  void show_message(const QString& text);
  void refresh_drives();
  void drive_changed();
  void refresh_files();
  void folder_activated(QListWidgetItem* item);
  void preview();
  void full_read();
  bool read_whole_file(const QString& path);
  void show_read_failure(const QString& name, velmora::ReadFailure failure);
  void draw();
  void graph_clear();
  velmora::ChartDisplay chart_display() const;
  void redisplay();
  void after_drawing();
  bool fluence_known_for(const velmora::PlottedFile* also);
  void scale_changed();
  void update_axis_choice_text();
  void mouse_moved(double x, double y);
  QString chosen_file_name() const;
  void create_actions();
  void retranslate_actions();
  void update_band_note();
  void update_summary();
  void update_counters();
  QString figure_base_name() const;

  std::unique_ptr<Ui::Form2> ui_;
  velmora::LoadedData& loaded_;
  velmora::PlotSettings& plot_settings_;
  QSettings& settings_;
  velmora::PlotWindowValues values_;
  QStringList volumes_;
  QString folder_path_;
  QString file_list_path_;
  bool refreshing_ = false;
  bool moving_by_key_ = false;
  SummaryWindow* summary_ = nullptr;
  CounterWindow* counters_ = nullptr;
  velmora::FigureCommands* figures_ = nullptr;
  QAction* bands_action_ = nullptr;
  QAction* summary_action_ = nullptr;
  QAction* counters_action_ = nullptr;
  QList<QAction*> plot_actions_;
};
