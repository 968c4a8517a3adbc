// Figures of a chart for papers: the chart painted anew at a chosen resolution (PNG, the
// clipboard) or as vector graphics (SVG, PDF), never a grab of the screen; and the figure
// commands of a chart on screen (menu entries, keys, file dialogs).
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QSettings;
class QWidget;

namespace velmora {

class Chart;

enum class FigureFormat { png, svg, pdf };

// The format a file name asks for by its ending (any case); nothing for another ending.
std::optional<FigureFormat> figure_format_of(const QString& path);
QString figure_suffix(FigureFormat format);  // "png", "svg", "pdf"

// PNG figures and the clipboard's picture: twice the chart's surface, unless a width is chosen.
QSize default_png_size(const Chart& chart);
// The size of a PNG of the given width with the surface's proportions.
QSize figure_size_for_width(const Chart& chart, int width);

// The chart at `size` pixels, smoothed.
QImage chart_image(const Chart& chart, const QSize& size);

// Writes the chart as a figure: PNG at `png_size` pixels; SVG as paths and text at the surface's
// size in pixels (96 to the inch); PDF as one page the size of the surface at 96 pixels to the
// inch, without margins. A temporary file beside `path` is renamed over `path`, so that a failure
// leaves no partial file. Returns false and the reason in *error on failure.
bool save_figure(const Chart& chart, const QString& path, FigureFormat format, const QSize& png_size, QString* error);

// Puts the chart on the clipboard as a picture of the default PNG size.
void copy_figure(const Chart& chart);

// The figure commands of a chart shown in a window: the actions "Save figure..." (Ctrl+S, the
// format by the name's ending), "Save as PNG (2x)...", "Save as PNG at a chosen width...",
// "Save as SVG...", "Save as PDF..." and "Copy as image" (Ctrl+C). They ask for a file name,
// starting in the folder last saved to (kept in the settings) with the name `base_name` gives,
// and report a failure in a message box over the window.
class FigureCommands : public QObject {
  Q_OBJECT

 public:
  using SaveDialog =
      std::function<QString(QWidget* parent, const QString& caption, const QString& start, const QString& filter)>;
  using WidthDialog = std::function<std::optional<int>(QWidget* parent, int suggested)>;

  // The chart must outlive the commands; they belong to `window`.
  FigureCommands(QWidget* window, QSettings& settings, const Chart& chart, std::function<QString()> base_name);

  QList<QAction*> actions() const { return actions_; }

  void save();
  void save_as(FigureFormat format, bool choose_width = false);
  void copy() const;

  // The dialogs the commands use; tests put their own in place.
  void set_save_dialog(SaveDialog dialog) { save_dialog_ = std::move(dialog); }
  void set_width_dialog(WidthDialog dialog) { width_dialog_ = std::move(dialog); }

 private:
  QString start_path(const QString& suffix) const;
  void write(const QString& path, FigureFormat format, const QSize& png_size);

  QWidget* window_;
  QSettings& settings_;
  const Chart& chart_;
  std::function<QString()> base_name_;
  SaveDialog save_dialog_;
  WidthDialog width_dialog_;
  QList<QAction*> actions_;
};

}  // namespace velmora
