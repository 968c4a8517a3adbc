// Figures of a chart for papers: the chart drawn anew in a style (the screen's or the publication
// style) with its text off the data and painted at a chosen resolution (PNG, the clipboard) or as
// vector graphics (SVG, PDF), never a grab of the screen; the plotted numbers beside it as a tidy
// table; and the figure commands of a chart on screen (menu entries, keys, file dialogs).
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

#include "chart.h"
#include "chart_style.h"

class QAction;
class QSettings;
class QWidget;

namespace velmora {

struct ChartContent;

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
// size in pixels at the chart's resolution (96 to the inch on screen, 300 for the publication
// style, one column wide); PDF as one page of that size, without margins. A temporary file beside
// `path` is renamed over `path`, so that a failure leaves no partial file. Returns false and the
// reason in *error on failure.
bool save_figure(const Chart& chart, const QString& path, FigureFormat format, const QSize& png_size, QString* error);

// The plotted numbers of a figure: the table beside it, with the figure's stem and ".csv".
QString plotted_numbers_path(const QString& figure_path);
// The heading of that table: one row per file, depth, kind and energy bin drawn. `kev` is the
// middle of the bin, where the curve passes; `value` what is plotted (the relative value without
// the vertical magnification, or the fluence per keV per incident fluence in 1/keV) and `sd` one
// standard deviation of it; `depth_cm` is empty for the incident spectrum.
inline constexpr char plotted_numbers_heading[] = "file,depth_cm,kind,kev,value,sd";
// The heading of a counter chart's table (counter_chart.h): one row per point of every series,
// its position along the chart's axis, the value plotted and one standard uncertainty of it.
inline constexpr char counter_numbers_heading[] = "series,counter,position_cm,value,sd";
// A field of a table of plotted numbers: quoted when it holds a comma, a quote or a line end.
QString csv_field(const QString& text);
// The table of a spectrum chart's content.
QString plotted_numbers_text(const ChartContent& content);
// Writes a table of plotted numbers through a temporary file. It replaces no file but an earlier
// table of plotted numbers: a results file or anything else of that name stays, and the reason
// is given.
bool write_numbers_text(const QString& text, const QString& path, QString* error);
bool write_plotted_numbers(const ChartContent& content, const QString& path, QString* error);

// How the figures of a chart shown in a window are made: the chart drawn anew in a style, and the
// table of a figure's plotted numbers (empty: none).
struct FigureMaker {
  std::function<Chart(FigureStyle style)> figure;
  std::function<QString(const Chart& figure)> numbers;
};
// A spectrum chart's: figure_chart (spectrum_chart.h) and its content's plotted numbers. The
// chart must outlive the maker.
FigureMaker spectrum_figures(const Chart& shown);

// A figure written with its plotted numbers beside it when there are any; a PNG `png_width`
// pixels wide (0: twice the figure's surface). Checks first that the table may be written, so
// that either both files are written or none.
bool export_figure(const Chart& figure, const QString& numbers, const QString& path, FigureFormat format, int png_width,
                   QString* error);
// The same for the chart shown as a figure in a style (spectrum_chart.h).
bool export_figure(const Chart& shown, FigureStyle style, const QString& path, FigureFormat format, int png_width,
                   QString* error);

// Puts the chart on the clipboard as a picture of the default PNG size.
void copy_figure(const Chart& chart);

// The figure commands of a chart shown in a window: the actions "Save figure..." (Ctrl+S, the
// format by the name's ending), "Save as PNG (2x)...", "Save as PNG at a chosen width...",
// "Save as SVG...", "Save as PDF...", "Copy as image" (Ctrl+C) and the choice "Publication style
// for figures" (remembered in the settings; off: the screen's style). They ask for a file name,
// starting in the folder last saved to (kept in the settings) with the name `base_name` gives,
// write the plotted numbers beside the figure, and report a failure in a message box over the
// window.
class FigureCommands : public QObject {
  Q_OBJECT

 public:
  using SaveDialog =
      std::function<QString(QWidget* parent, const QString& caption, const QString& start, const QString& filter)>;
  using WidthDialog = std::function<std::optional<int>(QWidget* parent, int suggested)>;

  // The chart must outlive the commands; they belong to `window`.
  FigureCommands(QWidget* window, QSettings& settings, const Chart& chart, std::function<QString()> base_name);
  // The figures of another kind of chart, made by `maker`.
  FigureCommands(QWidget* window, QSettings& settings, FigureMaker maker, std::function<QString()> base_name);

  QList<QAction*> actions() const { return actions_; }
  // Gives the actions their texts in the language in use.
  void retranslate();

  void save();
  void save_as(FigureFormat format, bool choose_width = false);
  void copy() const;
  FigureStyle style() const;
  void set_style(FigureStyle style);

  // The dialogs the commands use; tests put their own in place.
  void set_save_dialog(SaveDialog dialog) { save_dialog_ = std::move(dialog); }
  void set_width_dialog(WidthDialog dialog) { width_dialog_ = std::move(dialog); }

 private:
  QString start_path(const QString& suffix) const;
  void write(const QString& path, FigureFormat format, int png_width);

  QWidget* window_;
  QSettings& settings_;
  FigureMaker maker_;
  std::function<QString()> base_name_;
  SaveDialog save_dialog_;
  WidthDialog width_dialog_;
  QList<QAction*> actions_;
  QAction* style_action_ = nullptr;
};

}  // namespace velmora
