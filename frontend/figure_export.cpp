/*
 * Turns a chart into figure files and tables of plotted numbers, and wires both into a window's
 * actions. Each write goes through save_via_temporary, which fills a QSaveFile and commits it only
 * when the drawing or text write succeeded. save_figure picks the PNG, SVG or PDF painter by
 * format. export_figure checks the table's path before writing the figure, and writes the table
 * after it. FigureCommands makes its actions in a fixed order that retranslate's list of texts
 * follows. Each command draws a fresh figure in the style kept in the settings, and the folder is
 * remembered only after a successful export.
 */
#include "figure_export.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSettings>
#include <QSvgGenerator>
#include <QTextStream>
#include <cmath>

#include "chart.h"
#include "chart_content.h"
#include "spectrum_chart.h"
#include "window_setup.h"

namespace velmora {

namespace {

// Gives the free functions here a translation context of their own, so their messages and the
// style action's text are looked up under FigureText rather than under FigureCommands.
struct FigureText {
  Q_DECLARE_TR_FUNCTIONS(FigureText)
};

// PNG figures and the clipboard's picture are this many times the surface's resolution.
constexpr int figure_scale = 2;

// Where figures were last saved, and in which style.
const QString figure_folder_key = QStringLiteral("figures/folder");
// Read by FigureCommands::style, where an absent or unrecognised value falls back to the screen
// style.
const QString figure_style_setting = QStringLiteral("figures/style");

// Writes through a temporary file; `write` fills the device and says whether it succeeded.
bool save_via_temporary(const QString& path, QString* error, const std::function<bool(QIODevice&)>& write) {
  QSaveFile file(path);
  // Without the fallback, QSaveFile would write straight into the target when it cannot make a
  // temporary file beside it, and a failed write could then leave a partial figure; with it off,
  // open fails instead.
  file.setDirectWriteFallback(false);
  // Discards the temporary so the target is untouched, and returns false so each failure can be a
  // single `return failed(...)`.
  auto failed = [&](const QString& reason) {
    if (error != nullptr) *error = reason;
    file.cancelWriting();
    return false;
  };
  if (!file.open(QIODevice::WriteOnly)) return failed(file.errorString());
  // A writer that returns false with no device error, such as a refused QPainter::begin or a
  // failed PNG encoding, is reported with the generic "drawing failed".
  if (!write(file))
    return failed(file.error() != QFileDevice::NoError ? file.errorString() : FigureText::tr("drawing failed"));
  if (!file.commit()) {
    if (error != nullptr) *error = file.errorString();
    return false;
  }
  return true;
}

bool save_png(const Chart& chart, const QString& path, const QSize& size, QString* error) {
  // An empty size, for instance from figure_size_for_width on an empty surface or a non-positive
  // width, is refused before any file is opened.
  if (size.isEmpty()) {
    if (error != nullptr) *error = FigureText::tr("nothing to draw");
    return false;
  }
  // The image is painted in full before the file is opened; the writer only encodes it.
  const QImage image = chart_image(chart, size);
  return save_via_temporary(path, error, [&image](QIODevice& device) { return image.save(&device, "PNG"); });
}

bool save_svg(const Chart& chart, const QString& path, QString* error) {
  const QSize size = chart.surface_size();
  return save_via_temporary(path, error, [&](QIODevice& device) {
    QSvgGenerator generator;
    generator.setOutputDevice(&device);
    // Setting the view box equal to the size makes one SVG user unit one surface pixel; the
    // resolution is the chart's rounded dots per inch, for example 96 on screen.
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(int(std::lround(chart.dots_per_inch())));
    generator.setTitle("Velmora spectrum");
    QPainter painter;
    if (!painter.begin(&generator)) return false;
    paint_chart(painter, chart, QSizeF(size));
    return painter.end();
  });
}

bool save_pdf(const Chart& chart, const QString& path, QString* error) {
  const QSize size = chart.surface_size();
  return save_via_temporary(path, error, [&](QIODevice& device) {
    QPdfWriter writer(&device);
    writer.setCreator("Velmora");
    writer.setTitle("Velmora spectrum");
    const int dpi = int(std::lround(chart.dots_per_inch()));
    writer.setResolution(dpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The page is the surface in points, pixels × 72 / dpi: a 885×581 surface at 96 dpi gives
    // 663.75×435.75 points. ExactMatch keeps that size instead of snapping it to a nearby standard
    // paper size.
    writer.setPageSize(QPageSize(QSizeF(size) * 72.0 / dpi, QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    // The page's device size, in pixels of the chart's resolution, may differ from the surface by rounding.
    paint_chart(painter, chart, QSizeF(writer.width(), writer.height()));
    return painter.end();
  });
}

// Whether `path` is free for a table of plotted numbers: absent, or such a table already.
bool numbers_may_go_to(const QString& path, QString* error) {
  // A directory or an unreadable file is refused. An existing file passes only when its first line
  // (up to 256 bytes, trimmed) is one of the two headings. So a results file "run.csv" beside a
  // figure "run.png" is never replaced.
  const QFileInfo info(path);
  if (!info.exists()) return true;
  QFile file(path);
  if (info.isFile() && file.open(QIODevice::ReadOnly)) {
    const QByteArray first = file.readLine(256).trimmed();
    if (first == plotted_numbers_heading || first == counter_numbers_heading) return true;
  }
  if (error != nullptr) {
    *error =
        FigureText::tr("%1 exists and is not a table of plotted numbers; it is left as it is").arg(info.fileName());
  }
  return false;
}

// The default dialogs; set_save_dialog and set_width_dialog replace them.
QString file_save_dialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, start, filter);
}

std::optional<int> png_width_dialog(QWidget* parent, int suggested) {
  bool ok = false;
  // Allows 100 to 20000 pixels in steps of 100; Cancel gives nothing, and save_as then writes
  // nothing.
  const int width =
      QInputDialog::getInt(parent, QString::fromLatin1(kProgramTitle), FigureText::tr("Width of the PNG in pixels:"),
                           suggested, 100, 20000, 100, &ok);
  return ok ? std::optional<int>(width) : std::nullopt;
}

}  // namespace

QString csv_field(const QString& text) {
  // Quotes are doubled inside the quotes: a"b,c becomes "a""b,c"; a field with none of the four
  // characters is returned as it is.
  if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r')) return text;
  return '"' + QString(text).replace("\"", "\"\"") + '"';
}

std::optional<FigureFormat> figure_format_of(const QString& path) {
  // Only the text after the last dot counts, in any case: "fig.PNG" gives png, "fig.tar.svg" gives
  // svg, and a name with no ending gives nothing.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "png") return FigureFormat::png;
  if (suffix == "svg") return FigureFormat::svg;
  if (suffix == "pdf") return FigureFormat::pdf;
  return std::nullopt;
}

QString figure_suffix(FigureFormat format) {
  switch (format) {
    case FigureFormat::png:
      return "png";
    case FigureFormat::svg:
      return "svg";
    case FigureFormat::pdf:
      return "pdf";
  }
  return QString();
}

// For a 885×581 surface this gives 1770×1162.
QSize default_png_size(const Chart& chart) { return chart.surface_size() * figure_scale; }

QSize figure_size_for_width(const Chart& chart, int width) {
  const QSize surface = chart.surface_size();
  if (surface.isEmpty() || width <= 0) return {};
  // The height keeps the surface's proportions, rounded and at least 1: width 1000 on 885×581
  // gives 1000 × 581 / 885 = 656.497, so 1000×656.
  return {width, std::max(1, int(std::lround(double(width) * surface.height() / surface.width())))};
}

QImage chart_image(const Chart& chart, const QSize& size) {
  // RGB32 has no alpha, so the image is filled white first; whatever the chart leaves unpainted
  // stays white.
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paint_chart(painter, chart, QSizeF(size));
  return image;
}

// `png_size` is used only for PNG; SVG and PDF take the chart's own surface size.
bool save_figure(const Chart& chart, const QString& path, FigureFormat format, const QSize& png_size, QString* error) {
  switch (format) {
    case FigureFormat::png:
      return save_png(chart, path, png_size, error);
    case FigureFormat::svg:
      return save_svg(chart, path, error);
    case FigureFormat::pdf:
      return save_pdf(chart, path, error);
  }
  return false;
}

QString plotted_numbers_path(const QString& figure_path) {
  const QFileInfo info(figure_path);
  // completeBaseName drops only the last ending, so "out/fig.v2.png" gives "out/fig.v2.csv".
  return info.dir().filePath(info.completeBaseName() + ".csv");
}

QString plotted_numbers_text(const ChartContent& content) {
  QString text;
  QTextStream out(&text);
  out << plotted_numbers_heading << '\n';
  // Each distinct graph gives one row per curve and per bin. per_count turns the stored counts
  // into the plotted value and its deviation. Depth option 0 writes an empty depth; option k
  // writes kDepthsCm[k-1].
  for (const ChartGraph* graph : distinct_graphs(content)) {
    const double per_count = graph_scale(content, *graph).per_count;
    const QString file = csv_field(graph->file->name);
    const QString depth = graph->depth_option == 0
                              ? QString()
                              : QString::number(drevik::common::kDepthsCm[size_t(graph->depth_option - 1)]);
    for (const GraphCurve& curve : graph_curves(*graph)) {
      const QString kind = kind_key(curve.kind);
      // Bins are counted from 1, so element 0 of the counts is never written. The energy is the
      // bin's middle, half a bin width for n = 1; energies get 6 significant digits, values and
      // deviations 9.
      for (int n = 1; n <= graph_rows(*graph); ++n) {
        const double kev = (n - 0.5) * drevik::common::kEnergyBinWidthKev;
        out << file << ',' << depth << ',' << kind << ',' << QString::number(kev, 'g', 6) << ','
            << QString::number((*curve.counts)[size_t(n)] * per_count, 'g', 9) << ','
            << QString::number(curve.sd(n) * per_count, 'g', 9) << '\n';
      }
    }
  }
  // Empties the stream's buffer into `text` before it is returned.
  out.flush();
  return text;
}

bool write_numbers_text(const QString& text, const QString& path, QString* error) {
  // The path is checked before anything is written. The text goes out as UTF-8, and a short write
  // counts as a failure.
  if (!numbers_may_go_to(path, error)) return false;
  return save_via_temporary(path, error, [&](QIODevice& device) {
    const QByteArray bytes = text.toUtf8();
    return device.write(bytes) == bytes.size();
  });
}

bool write_plotted_numbers(const ChartContent& content, const QString& path, QString* error) {
  return write_numbers_text(plotted_numbers_text(content), path, error);
}

FigureMaker spectrum_figures(const Chart& shown) {
  FigureMaker maker;
  // Captures the shown chart by reference and draws it anew on each call.
  maker.figure = [&shown](FigureStyle style) { return figure_chart(shown, style); };
  maker.numbers = [](const Chart& figure) {
    const std::shared_ptr<ChartContent> content = figure.state().content;
    // A figure without content gives an empty table, which export_figure takes as "no table".
    return content ? plotted_numbers_text(*content) : QString();
  };
  return maker;
}

bool export_figure(const Chart& figure, const QString& numbers, const QString& path, FigureFormat format, int png_width,
                   QString* error) {
  const QString numbers_path = plotted_numbers_path(path);
  // The table's path is checked before the figure is written, so a refused table stops the export
  // before any file is touched.
  if (!numbers.isEmpty() && !numbers_may_go_to(numbers_path, error)) return false;
  // A width of 0 means the default, twice the surface.
  const QSize png_size = png_width > 0 ? figure_size_for_width(figure, png_width) : default_png_size(figure);
  if (!save_figure(figure, path, format, png_size, error)) return false;
  return numbers.isEmpty() || write_numbers_text(numbers, numbers_path, error);
}

bool export_figure(const Chart& shown, FigureStyle style, const QString& path, FigureFormat format, int png_width,
                   QString* error) {
  const FigureMaker maker = spectrum_figures(shown);
  const Chart figure = maker.figure(style);
  return export_figure(figure, maker.numbers(figure), path, format, png_width, error);
}

void copy_figure(const Chart& chart) {
  QGuiApplication::clipboard()->setImage(chart_image(chart, default_png_size(chart)));
}

FigureCommands::FigureCommands(QWidget* window, QSettings& settings, const Chart& chart,
                               std::function<QString()> base_name)
    : FigureCommands(window, settings, spectrum_figures(chart), std::move(base_name)) {}

FigureCommands::FigureCommands(QWidget* window, QSettings& settings, FigureMaker maker,
                               std::function<QString()> base_name)
    : QObject(window),
      window_(window),
      settings_(settings),
      maker_(std::move(maker)),
      base_name_(std::move(base_name)),
      save_dialog_(file_save_dialog),
      width_dialog_(png_width_dialog) {
  // Each action is owned by the commands and appended in creation order. retranslate gives the
  // texts by position, so a new action needs its text at the same place in that list.
  auto make = [this](auto command) {
    auto* action = new QAction(this);
    connect(action, &QAction::triggered, this, command);
    actions_.append(action);
    return action;
  };
  make([this] { save(); })->setShortcut(QKeySequence::Save);
  make([this] { save_as(FigureFormat::png); });
  make([this] { save_as(FigureFormat::png, true); });
  make([this] { save_as(FigureFormat::svg); });
  make([this] { save_as(FigureFormat::pdf); });
  make([this] { copy(); })->setShortcut(QKeySequence::Copy);
  // triggered passes the checked state, which picks the publication or screen style.
  style_action_ = make([this](bool on) { set_style(on ? FigureStyle::publication : FigureStyle::screen); });
  style_action_->setCheckable(true);
  // The check mark starts from the style stored in the settings.
  style_action_->setChecked(style() == FigureStyle::publication);
  retranslate();
}

void FigureCommands::retranslate() {
  // In the order the actions were made.
  const QString texts[] = {tr("Save figure..."),
                           tr("Save as PNG (2x)..."),
                           tr("Save as PNG at a chosen width..."),
                           tr("Save as SVG..."),
                           tr("Save as PDF..."),
                           tr("Copy as image"),
                           FigureText::tr("Publication style for figures")};
  for (qsizetype i = 0; i < actions_.size(); ++i) actions_[i]->setText(texts[i]);
}

FigureStyle FigureCommands::style() const {
  return figure_style_from_key(settings_.value(figure_style_setting).toString()).value_or(FigureStyle::screen);
}

void FigureCommands::set_style(FigureStyle style) {
  settings_.setValue(figure_style_setting, figure_style_key(style));
  if (style_action_ != nullptr) style_action_->setChecked(style == FigureStyle::publication);
}

QString FigureCommands::start_path(const QString& suffix) const {
  // Starts in the folder last saved to, or the current folder if none is stored; base_name_ is
  // asked each time, so the name follows the chart shown at that moment.
  const QString folder = settings_.value(figure_folder_key, QDir::currentPath()).toString();
  return QDir(folder).filePath(base_name_() + '.' + suffix);
}

void FigureCommands::save() {
  const QString path = save_dialog_(window_, tr("Save figure"), start_path("png"),
                                    tr("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"));
  if (path.isEmpty()) return;
  // The format comes from the ending of the chosen name. An unknown ending gives a message naming
  // the file, and nothing is written.
  const std::optional<FigureFormat> format = figure_format_of(path);
  if (!format) {
    show_exclamation(window_, tr("%1\n保存できる形式は .png .svg .pdf です").arg(QFileInfo(path).fileName()));
    return;
  }
  write(path, *format, 0);
}

void FigureCommands::save_as(FigureFormat format, bool choose_width) {
  int png_width = 0;
  if (format == FigureFormat::png && choose_width) {
    // The suggestion is the default PNG width of the figure in the current style, 1770 for a
    // 885-pixel surface; the figure is drawn only to measure it.
    const std::optional<int> width = width_dialog_(window_, default_png_size(maker_.figure(style())).width());
    if (!width) return;
    png_width = *width;
  }
  const QString suffix = figure_suffix(format);
  QString path = save_dialog_(window_, tr("Save figure as %1").arg(suffix.toUpper()), start_path(suffix),
                              QString("%1 (*.%2)").arg(suffix.toUpper(), suffix));
  if (path.isEmpty()) return;
  // A name without the format's ending gets it added: "fig" becomes "fig.svg", and "fig.png" saved
  // as SVG becomes "fig.png.svg".
  if (figure_format_of(path) != format) path += '.' + suffix;
  write(path, format, png_width);
}

void FigureCommands::copy() const { copy_figure(maker_.figure(style())); }

void FigureCommands::write(const QString& path, FigureFormat format, int png_width) {
  QString error;
  // The table is made from this same figure, so its numbers match what is drawn in the chosen
  // style.
  const Chart figure = maker_.figure(style());
  if (!export_figure(figure, maker_.numbers(figure), path, format, png_width, &error)) {
    show_exclamation(window_, tr("%1 を書き込めませんでした\n%2").arg(path, error));
    return;
  }
  // Only a successful export moves the starting folder, so a failed path is not offered next time.
  settings_.setValue(figure_folder_key, QFileInfo(path).absolutePath());
}

}  // namespace velmora
