/*
 * Writes the plot's kept drawing to PNG, SVG or PDF files. Each saver takes its size from the
 * plot's surface (its image when it has one, else its drawing size), replays the drawing through
 * SpectrumPlot::replay onto its own device, and leaves the file writing to save_via_temporary,
 * which commits only when drawing succeeded. figure_format_of and figure_suffix translate between
 * file endings and the three formats.
 */
#include "plot_export.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <cmath>
#include <functional>

#include "spectrum_plot.h"

namespace velmora {

namespace {

// The resolution vector figures are laid out at: one unit is one pixel of a 96 DPI surface.
constexpr int figure_dpi = 96;

// Writes through a temporary file; `write` fills the device and says whether it succeeded.
bool save_via_temporary(const QString& path, QString* error, const std::function<bool(QIODevice&)>& write) {
  QSaveFile file(path);
  // Without this, QSaveFile would write straight into path when no temporary file can be made
  // beside it, and a failure could leave a partial file.
  file.setDirectWriteFallback(false);
  auto failed = [&](const QString& reason) {
    if (error != nullptr) *error = reason;
    file.cancelWriting();
    return false;
  };
  if (!file.open(QIODevice::WriteOnly)) return failed(file.errorString());
  // A drawing that fails without a device error still gets a reason to report.
  if (!write(file))
    return failed(file.error() != QFileDevice::NoError ? file.errorString() : QString("drawing failed"));
  // Commit is the only step that replaces path; everything before it touches just the temporary
  // file.
  if (!file.commit()) {
    if (error != nullptr) *error = file.errorString();
    return false;
  }
  return true;
}

QSize surface_size(const SpectrumPlot& plot) {
  // A null image means the plot has no rendered picture yet, so the drawing size gives the
  // proportions instead.
  return plot.image().isNull() ? plot.drawing_size() : plot.image().size();
}

}  // namespace

std::optional<FigureFormat> figure_format_of(const QString& path) {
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
  // Reached only for a value outside the three enumerators.
  return QString();
}

QImage plot_image(const SpectrumPlot& plot, const QSize& size) {
  // RGB32 has no alpha channel, so the white fill is the figure's background.
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  plot.replay(painter, QSizeF(size));
  return image;
}

QSize figure_size_for_width(const SpectrumPlot& plot, int width) {
  const QSize surface = surface_size(plot);
  if (surface.isEmpty() || width <= 0) return {};
  // Keeps the surface's aspect ratio, rounded, with at least one pixel of height: an 800 by 600
  // surface at width 2000 gives 2000 by 1500.
  return {width, std::max(1, int(std::lround(double(width) * surface.height() / surface.width())))};
}

bool save_plot_png(const SpectrumPlot& plot, const QString& path, const QSize& size, QString* error) {
  // An empty size is what figure_size_for_width returns for an empty surface or a width of zero or
  // less.
  if (size.isEmpty()) {
    if (error != nullptr) *error = "nothing to draw";
    return false;
  }
  const QImage image = plot_image(plot, size);
  return save_via_temporary(path, error, [&image](QIODevice& device) { return image.save(&device, "PNG"); });
}

bool save_plot_svg(const SpectrumPlot& plot, const QString& path, QString* error) {
  const QSize size = surface_size(plot);
  return save_via_temporary(path, error, [&](QIODevice& device) {
    QSvgGenerator generator;
    generator.setOutputDevice(&device);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(figure_dpi);
    generator.setTitle("Velmora spectrum");
    QPainter painter;
    if (!painter.begin(&generator)) return false;
    plot.replay(painter, QSizeF(size));
    return painter.end();
  });
}

bool save_plot_pdf(const SpectrumPlot& plot, const QString& path, QString* error) {
  const QSize size = surface_size(plot);
  return save_via_temporary(path, error, [&](QIODevice& device) {
    QPdfWriter writer(&device);
    writer.setCreator("Velmora");
    writer.setTitle("Velmora spectrum");
    writer.setResolution(figure_dpi);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Points are 1/72 inch, so pixels become points by 72/96: an 800 by 600 surface gives a 600 by
    // 450 point page. ExactMatch stops the size from snapping to a standard paper size.
    writer.setPageSize(QPageSize(QSizeF(size) * 72.0 / figure_dpi, QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    // The page's device size, in units of 1/96 inch, may differ from the surface by rounding.
    plot.replay(painter, QSizeF(writer.width(), writer.height()));
    return painter.end();
  });
}

}  // namespace velmora
