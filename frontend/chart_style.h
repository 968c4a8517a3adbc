// How a spectrum chart looks: the screen's style (the viewer's colours and font) and a
// publication style for papers (a palette that colour-blind readers can tell apart, a line style
// per kind, fonts that stay readable one column wide), and the round numbers of axis ticks.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

enum class FigureStyle { screen, publication };

// "screen", "publication"; and back (nothing for another name).
QString figure_style_key(FigureStyle style);
std::optional<FigureStyle> figure_style_from_key(const QString& key);

// A publication figure is laid out one journal column wide, at this resolution.
inline constexpr double column_width_cm = 8.5;
inline constexpr double publication_dpi = 300;

// The tick step for an axis from 0 to `range`: the largest of 1, 2, 2.5 and 5 times a power of
// ten that leaves at least five steps (so five to ten); and the smallest multiple of it that is
// not below `largest` (0 for a range that is not positive).
double round_step(double range);
double rounded_top(double largest);

// The screen's energy labels: at most five steps apart, 10, 20, 50 or 100 keV (100 keV on the
// 300 keV axis); its grid lines at half the step and tick marks at a tenth of it.
double screen_energy_label_step(double axis_kev);

// A tick value as text, with as many decimals as the step needs.
QString tick_text(double value, double step);

// The mark beside the screen's vertical axis title for a vertical scale ("x2", "x4"), empty for 1.0.
QString magnification_mark(double vertical_factor);

// The screen's axis titles: the vertical one stacked in four lines ("Relative", "Photon",
// "Fluence", " /0.5keV") and the energy axis's.
QStringList screen_vertical_title_lines();
QString screen_energy_title();

// The fonts (pixel-sized for the surface), line widths (pixels) and colours of a style.
struct ChartLook {
  FigureStyle style = FigureStyle::screen;
  QFont axis_font;   // tick labels
  QFont title_font;  // axis titles
  QFont panel_font;  // the legend and the conditions beside the data
  double frame_width = 2;
  double curve_width = 2;
  double grid_width = 1;
  double sample_length = 45;  // a line sample in the legend
  QColor foreground;
  QColor grid;
};
// The look of a style on a surface of `dpi` pixels to the inch; the screen style takes the
// screen's chart font.
ChartLook chart_look(FigureStyle style, const QFont& screen_font, double dpi);

// How a curve is drawn. `kind`: 0 incident, 1 primary, 2 scatter, 3 total; `index`: which file
// and depth of the chart (0 first); `entries`: how many the chart has.
//  screen:      the kind's colour (blue, green, red; blue for the incident spectrum), every second
//               entry darker, a line style per entry (solid, dashed, dotted, ...);
//  publication: one entry: the kind's colour and a line style per kind (total and incident
//               solid, primary dashed, scatter dotted); several: a colour per entry (Okabe and
//               Ito's palette) and the line style of the kind.
struct CurvePen {
  QColor colour;
  Qt::PenStyle style = Qt::SolidLine;
};
CurvePen curve_pen(FigureStyle style, int kind, int index, int entries);
// The legend's samples: of a kind (for every entry), of an entry (for every kind).
CurvePen kind_sample_pen(FigureStyle style, int kind, int entries);
CurvePen entry_sample_pen(FigureStyle style, int index, int entries);
// The shade of a band around a curve of this colour.
QColor band_colour(FigureStyle style, const QColor& curve);

// The screen's colours, by the viewer's palette.
inline const QColor screen_grid_grey{192, 192, 192};
inline const QColor screen_blue{0, 0, 255};
inline const QColor screen_green{0, 255, 0};
inline const QColor screen_red{255, 0, 0};
inline const QColor screen_foreground{0, 0, 0};

// The screen's line style of the comparison entry `index` (five styles, then again).
Qt::PenStyle screen_entry_style(int index);
// The screen's colour of a curve of the entry `index`: every second entry darker.
QColor screen_family_colour(const QColor& colour, int index);

}  // namespace velmora
