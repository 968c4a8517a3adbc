/*
 * Maps a figure style to fonts, line widths, colours and pens, and computes round tick steps and
 * tick texts. chart_look fixes a look per style, sized from the dpi. curve_pen, kind_sample_pen
 * and entry_sample_pen draw on the same kind colours, entry styles and palette, so the legend's
 * samples match the curves.
 */
#include "chart_style.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "chart.h"

namespace velmora {

namespace {

// Okabe and Ito's palette of eight colours that readers with any common colour-vision deficiency
// can tell apart (Okabe M., Ito K., "Color Universal Design", 2002): blue, vermillion, bluish
// green, reddish purple, orange, sky blue, black (yellow is left out: too light on white).
const std::array<QColor, 7> okabe_ito = {QColor(0x00, 0x72, 0xB2), QColor(0xD5, 0x5E, 0x00), QColor(0x00, 0x9E, 0x73),
                                         QColor(0xCC, 0x79, 0xA7), QColor(0xE6, 0x9F, 0x00), QColor(0x56, 0xB4, 0xE9),
                                         QColor(0x00, 0x00, 0x00)};
const QColor okabe_ito_black(0, 0, 0);

// Cycled by screen_entry_style, so the sixth entry repeats the first style.
constexpr Qt::PenStyle screen_entry_styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                Qt::DashDotDotLine};

// The kinds in the publication style: total and incident solid, primary dashed, scatter dotted.
Qt::PenStyle publication_kind_style(int kind) {
  switch (kind) {
    case 1:
      return Qt::DashLine;
    case 2:
      return Qt::DotLine;
    default:
      return Qt::SolidLine;
  }
}
QColor publication_kind_colour(int kind) {
  switch (kind) {
    case 1:
      return okabe_ito[0];  // blue
    case 2:
      return okabe_ito[1];  // vermillion
    default:
      return okabe_ito_black;
  }
}

// Kinds 0 and 1, and any unknown kind, fall to blue.
QColor screen_kind_colour(int kind) {
  switch (kind) {
    case 2:
      return screen_green;
    case 3:
      return screen_red;
    default:
      return screen_blue;
  }
}

QFont pixel_font(const QString& family, QFont::StyleHint hint, double points, double dpi) {
  QFont font(family);
  font.setStyleHint(hint);
  // Converts points to pixels at points × dpi / 72, at least 1. For example, 8 pt at 300 dpi is
  // 33.3, which rounds to 33 pixels.
  font.setPixelSize(std::max(1, int(std::lround(points * dpi / 72.0))));
  return font;
}

}  // namespace

QString figure_style_key(FigureStyle style) { return style == FigureStyle::publication ? "publication" : "screen"; }

std::optional<FigureStyle> figure_style_from_key(const QString& key) {
  if (key == "screen") return FigureStyle::screen;
  if (key == "publication") return FigureStyle::publication;
  return std::nullopt;
}

// Non-positive or non-finite ranges get 1.
double round_step(double range) {
  if (!(range > 0) || !std::isfinite(range)) return 1;
  double decade = std::pow(10.0, std::floor(std::log10(range)));
  // Tries three decades, largest mantissa first. For 300: 500, 250, 200 and 100 leave fewer than
  // five steps, so 50 is taken. For 1 the result is 0.2. For 0.8 it is 0.1.
  for (int tries = 0; tries < 3; ++tries, decade /= 10) {
    for (const double mantissa : {5.0, 2.5, 2.0, 1.0}) {
      const double step = mantissa * decade;
      if (range / step >= 5 - 1e-9) return step;
    }
  }
  return decade;
}

double rounded_top(double largest) {
  if (!(largest > 0) || !std::isfinite(largest)) return 0;
  const double step = round_step(largest);
  // The tolerance keeps an exact multiple from rising a step. For 0.73 the step is 0.1 and the top
  // comes out at 0.8.
  return std::ceil(largest / step - 1e-9) * step;
}

double screen_energy_label_step(double axis_kev) {
  for (const double step : {10.0, 20.0, 50.0}) {
    // 300 keV gives 100, and 80 keV gives 20 (80 / 10 is 8, above 5).
    if (axis_kev / step <= 5 + 1e-9) return step;
  }
  return 100;
}

QString tick_text(double value, double step) {
  int decimals = 0;
  // Uses the fewest decimals, at most 8, that make the step whole within a relative 1e-6. A step
  // of 0.25 gives 2 and a step of 50 gives 0.
  while (decimals < 8 && std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) >
                             1e-6 * step * std::pow(10.0, decimals)) {
    ++decimals;
  }
  // Values within rounding of zero print as plain zero rather than a signed one.
  if (std::abs(value) < step * 1e-9) value = 0;
  return QString::number(value, 'f', decimals);
}

QString magnification_mark(double vertical_factor) {
  if (!(vertical_factor > 0) || vertical_factor == 1.0) return QString();
  // The mark shows the reciprocal of the factor to three significant digits, so 0.5 gives "x2".
  return "x" + QString::number(1.0 / vertical_factor, 'g', 3);
}

QStringList screen_vertical_title_lines() {
  return {ChartText::tr("Relative"), ChartText::tr("Photon"), ChartText::tr("Fluence"), ChartText::tr(" /0.5keV")};
}

QString screen_energy_title() { return ChartText::tr("Photon energy  (keV)"); }

ChartLook chart_look(FigureStyle style, const QFont& screen_font, double dpi) {
  ChartLook look;
  look.style = style;
  const double pixels_per_point = dpi / 72.0;
  if (style == FigureStyle::screen) {
    look.axis_font = screen_font;
    look.title_font = screen_font;
    look.panel_font = pixel_font(screen_font.family(), QFont::Serif, 12, dpi);
    look.frame_width = 2;
    look.curve_width = 2;
    look.grid_width = 1;
    // The screen's widths are fixed in pixels, while its sample length scales with the dpi.
    look.sample_length = 34 * pixels_per_point;
    look.foreground = screen_foreground;
    look.grid = screen_grid_grey;
    return look;
  }
  const QString sans = QStringLiteral("Liberation Sans");
  look.axis_font = pixel_font(sans, QFont::SansSerif, 8, dpi);
  look.title_font = pixel_font(sans, QFont::SansSerif, 8, dpi);
  look.panel_font = pixel_font(sans, QFont::SansSerif, 7, dpi);
  // Publication widths scale with the dpi. At 300 dpi a curve is about 4.17 pixels wide.
  look.frame_width = 0.75 * pixels_per_point;
  look.curve_width = 1.0 * pixels_per_point;
  look.grid_width = 0.4 * pixels_per_point;
  look.sample_length = 18 * pixels_per_point;
  look.foreground = okabe_ito_black;
  look.grid = QColor(221, 221, 221);
  return look;
}

Qt::PenStyle screen_entry_style(int index) { return screen_entry_styles[index % int(std::size(screen_entry_styles))]; }

QColor screen_family_colour(const QColor& colour, int index) {
  if (index % 2 == 0) return colour;
  // Black would stay black when darkened, so the foreground's odd entries turn grey instead.
  if (colour == screen_foreground) return QColor(96, 96, 96);
  return colour.darker(170);
}

CurvePen curve_pen(FigureStyle style, int kind, int index, int entries) {
  if (style == FigureStyle::screen) {
    return {screen_family_colour(screen_kind_colour(kind), index), screen_entry_style(index)};
  }
  if (entries <= 1) return {publication_kind_colour(kind), publication_kind_style(kind)};
  // Several publication entries take the palette by index modulo 7, while each kind keeps its line
  // style.
  return {okabe_ito[size_t(index) % okabe_ito.size()], publication_kind_style(kind)};
}

CurvePen kind_sample_pen(FigureStyle style, int kind, int entries) {
  if (style == FigureStyle::screen) return {screen_kind_colour(kind), Qt::SolidLine};
  // A single entry's kind sample equals entry 0's curve pen. With several entries the sample is
  // black in the kind's style, since colours then mark entries.
  if (entries <= 1) return curve_pen(style, kind, 0, entries);
  return {okabe_ito_black, publication_kind_style(kind)};
}

CurvePen entry_sample_pen(FigureStyle style, int index, int entries) {
  if (style == FigureStyle::screen) return {screen_family_colour(screen_foreground, index), screen_entry_style(index)};
  if (entries <= 1) return {okabe_ito_black, Qt::SolidLine};
  return {okabe_ito[size_t(index) % okabe_ito.size()], Qt::SolidLine};
}

QColor band_colour(FigureStyle style, const QColor& curve) {
  QColor light = curve;
  // Alpha is given out of 255.
  light.setAlpha(style == FigureStyle::screen ? 80 : 60);
  return light;
}

}  // namespace velmora
