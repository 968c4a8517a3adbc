// Form2: the results viewer. Picks a results file, previews its conditions, reads it whole
// and plots it on Picture1 with the chosen depth, curves, normalisation and vertical scale.
// Around these: uncertainty bands, a summary table, figures for papers and comparisons of files.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "loaded_data.h"
#include "plot_export.h"
#include "spectrum_plot.h"

class QAction;
class QCloseEvent;
class QListWidgetItem;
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

  // Figures: each asks for a file name (and for the PNG's width where it says so) and writes it.
  void save_figure();  // Ctrl+S: the format follows the name's ending, PNG at twice the surface
  void save_figure_as(velmora::FigureFormat format, bool choose_width = false);
  void copy_figure() const;  // Ctrl+C: the drawing at twice the surface's resolution

  // The dialogs the figures use; tests put their own in place.
  using SaveDialog =
      std::function<QString(QWidget* parent, const QString& caption, const QString& start, const QString& filter)>;
  using WidthDialog = std::function<std::optional<int>(QWidget* parent, int suggested)>;
  void set_save_dialog(SaveDialog dialog) { save_dialog_ = std::move(dialog); }
  void set_width_dialog(WidthDialog dialog) { width_dialog_ = std::move(dialog); }

  // The actions of the plot's context menu, also reachable by their keys.
  QList<QAction*> plot_actions() const;

 signals:
  void back_requested();  // the back button (Command3)
  void closed();          // the close box: the viewer is unloaded

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void show_message(const QString& text);
  void refresh_drives();
  void drive_changed();
  void refresh_files();
  void folder_activated(QListWidgetItem* item);
  void preview();
  void full_read();
  bool read_whole_file(const QString& path);
  void draw();
  void graph_clear();
  void mouse_moved(double x, double y);
  QString chosen_file_name() const;
  void create_actions();
  void update_band_note();
  void update_summary();
  QString figure_base_name() const;
  bool write_figure(const QString& path, velmora::FigureFormat format, const QSize& png_size);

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
  SaveDialog save_dialog_;
  WidthDialog width_dialog_;
  QAction* save_action_ = nullptr;
  QAction* copy_action_ = nullptr;
  QAction* bands_action_ = nullptr;
  QList<QAction*> plot_actions_;
};
