// Figures of the plot for papers: the kept drawing replayed at a chosen resolution (PNG) or as
// vector graphics (SVG, PDF), never a grab of the screen.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace velmora {

class SpectrumPlot;

enum class FigureFormat { png, svg, pdf };

// The format a file name asks for by its ending (any case); nothing for another ending.
std::optional<FigureFormat> figure_format_of(const QString& path);
QString figure_suffix(FigureFormat format);  // "png", "svg", "pdf"

// The drawing at `size` pixels, smoothed; `size` is usually a multiple of the surface's size.
QImage plot_image(const SpectrumPlot& plot, const QSize& size);

// The size of a PNG of the given width with the surface's proportions.
QSize figure_size_for_width(const SpectrumPlot& plot, int width);

// Each writes a temporary file beside `path` and renames it over `path`, so that a failure leaves
// no partial file. Returns false and the reason in *error on failure.
bool save_plot_png(const SpectrumPlot& plot, const QString& path, const QSize& size, QString* error);
// Paths and text at the surface's size in pixels (96 to the inch).
bool save_plot_svg(const SpectrumPlot& plot, const QString& path, QString* error);
// One page the size of the surface at 96 pixels to the inch, without margins.
bool save_plot_pdf(const SpectrumPlot& plot, const QString& path, QString* error);

}  // namespace velmora
