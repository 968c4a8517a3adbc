/*
 * Shows a spectrum folded from a cached response library for given run conditions, drawn by a
 * small plot widget. show_beam checks the conditions, finds the library file, reuses the LiveFold
 * while the file stays the same, and times the fold. redraw hands the chosen depth's tallies to
 * LiveSpectrumPlot and reports the scatter peak. The window owns the spectra; the plot keeps only
 * a pointer, which set_spectra replaces or clears.
 */
#include "live_spectrum_window.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "drevik_common.h"
#include "foundation/errors.h"
#include "io/run_conditions_file.h"
#include "ui_live_spectrum_window.h"

namespace {

// The plot's margins, in pixels.
constexpr int kMarginLeft = 50;
constexpr int kMarginRight = 16;
constexpr int kMarginTop = 12;
constexpr int kMarginBottom = 30;

}  // namespace

LiveSpectrumPlot::LiveSpectrumPlot(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

void LiveSpectrumPlot::set_spectra(const drevik::LiveSpectra* spectra, int depth) {
  // The plot does not own the spectra; the pointer must stay valid until the next call.
  spectra_ = spectra;
  depth_ = depth;
  update();
}

void LiveSpectrumPlot::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area(kMarginLeft, kMarginTop, width() - kMarginLeft - kMarginRight,
                    height() - kMarginTop - kMarginBottom);
  painter.setPen(palette().color(QPalette::Text));
  painter.drawRect(area);
  // With no spectra or no bins, only the frame is drawn.
  if (spectra_ == nullptr || spectra_->bin_count < 1) return;
  // `depth_` is 1-based, as chosen_depth gives it, and the bins in the tallies are counted from 1.
  const auto& counts = spectra_->counts.counter_tally[static_cast<std::size_t>(depth_)];
  const auto& sd = spectra_->deviations.counter_tally[static_cast<std::size_t>(depth_)];
  const int bins = spectra_->bin_count;
  double top = 0;
  // The largest total sets the vertical scale. A value equal to it lands at 1/1.05 of the height,
  // leaving 5% headroom, and anything above is clamped at the top edge.
  for (int bin = 1; bin <= bins; ++bin) top = std::max(top, counts[drevik::kTotal][static_cast<std::size_t>(bin)]);
  // Written as a negation so that a zero or NaN maximum also leaves the frame empty.
  if (!(top > 0)) return;
  const double top_kev = drevik::common::bin_energy_kev(bins);
  auto point = [&](int bin, double value) {
    return QPointF(area.left() + area.width() * (drevik::common::bin_energy_kev(bin) - 0.25) / top_kev,
                   area.bottom() - area.height() * std::clamp(value / top, 0.0, 1.05) / 1.05);
  };
  // The total's band of one standard deviation.
  QPainterPath band;
  const auto& total = counts[drevik::kTotal];
  const auto& total_sd = sd[drevik::kTotal];
  // The band runs left to right along total + sd, then back along total − sd floored at zero, and
  // is closed into one shaded shape.
  band.moveTo(point(1, total[1] + total_sd[1]));
  for (int bin = 2; bin <= bins; ++bin) band.lineTo(point(bin, total[bin] + total_sd[bin]));
  for (int bin = bins; bin >= 1; --bin) band.lineTo(point(bin, std::max(0.0, total[bin] - total_sd[bin])));
  band.closeSubpath();
  painter.fillPath(band, QColor(0, 0, 0, 50));
  // Drawn after the band and in this order, so the total's black line lies on top.
  const std::pair<int, QColor> curves[] = {
      {drevik::kPrimary, QColor(0, 90, 200)}, {drevik::kScatter, QColor(200, 30, 30)}, {drevik::kTotal, Qt::black}};
  for (const auto& [kind, colour] : curves) {
    QPolygonF line;
    for (int bin = 1; bin <= bins; ++bin) line << point(bin, counts[static_cast<std::size_t>(kind)][bin]);
    painter.setPen(QPen(colour, 1.2));
    painter.drawPolyline(line);
  }
  // Energy ticks every 10 or 20 keV.
  painter.setPen(palette().color(QPalette::Text));
  // Ticks every 20 keV above 160 keV, otherwise every 10: a top of 150 keV gives 0, 10, …, 150.
  // The 1e-9 lets the last tick equal the top energy despite rounding in the sum.
  const double step = top_kev > 160 ? 20.0 : 10.0;
  for (double kev = 0; kev <= top_kev + 1e-9; kev += step) {
    const double x = area.left() + area.width() * kev / top_kev;
    painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 4));
    painter.drawText(QRectF(x - 20, area.bottom() + 5, 40, 16), Qt::AlignHCenter, QString::number(kev));
  }
  painter.drawText(QRectF(0, area.bottom() + 5, area.left() - 14, 16), Qt::AlignRight, QStringLiteral("keV"));
}

LiveSpectrumWindow::LiveSpectrumWindow(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::LiveSpectrumWindow>()) {
  ui_->setupUi(this);
  for (const double depth : drevik::common::kDepthsCm)
    ui_->depth_combo->addItem(QString::number(depth) + QStringLiteral(" cm"));
  // Starts on the last depth in the list.
  ui_->depth_combo->setCurrentIndex(drevik::common::kDepthCount - 1);
  connect(ui_->depth_combo, &QComboBox::currentIndexChanged, this, &LiveSpectrumWindow::redraw);
}

LiveSpectrumWindow::~LiveSpectrumWindow() = default;

// The combo's index plus one; an index of −1, when nothing is selected, counts as the first depth.
int LiveSpectrumWindow::chosen_depth() const { return std::max(0, ui_->depth_combo->currentIndex()) + 1; }

void LiveSpectrumWindow::show_beam(const drevik::RunConditions& beam) {
  // The conditions are kept so a language change can repeat the fold. The old spectra are dropped
  // first, so a failure leaves none.
  beam_ = beam;
  spectra_.reset();
  QElapsedTimer timer;
  timer.start();
  const drevik::RunConditions& conditions = beam;
  QString status;
  try {
    // A failed check throws EngineError; the handler below clears the fold and shows the error's
    // text.
    drevik::check_run_conditions(conditions, "B2F.dat");
    const std::filesystem::path file =
        drevik::cached_library_file(conditions.field_diameter_cm, conditions.phantom_code, conditions.tube_voltage_kv);
    // An empty path means no library is cached for this field, phantom and voltage; the fold is
    // dropped and the status explains how to make one.
    if (file.empty()) {
      fold_.reset();
      library_file_.clear();
      status = tr("この照射野 (%1 cm) とファントムの応答ライブラリがキャッシュにありません。"
                  "Drevik --library auto で一度作ると (2 コアで数分)、ここにスペクトルが出ます。")
                   .arg(beam.field_diameter_cm);
    } else {
      // A LiveFold is built only when there is none or the library file changed. The old one is
      // released before the new one loads.
      if (!fold_ || file != library_file_) {
        fold_.reset();
        fold_ = std::make_unique<drevik::LiveFold>(file);
        library_file_ = file;
      }
      // A non-empty problem leaves no spectra, and the problem is shown in the status.
      const std::string problem = fold_->problem(conditions);
      if (problem.empty()) {
        spectra_ = fold_->fold(conditions);
      } else {
        status = tr("応答ライブラリが使えません: %1").arg(QString::fromStdString(problem));
      }
    }
  } catch (const drevik::EngineError& error) {
    fold_.reset();
    library_file_.clear();
    status = QString::fromStdString(error.what());
  }
  // The time covers the check, the library lookup, any loading and the fold.
  fold_milliseconds_ = static_cast<double>(timer.nsecsElapsed()) * 1e-6;
  if (!spectra_) {
    ui_->status_label->setText(status);
    // The plot is cleared, but the status text stays visible.
    ui_->plot->set_spectra(nullptr, chosen_depth());
    return;
  }
  redraw();
}

void LiveSpectrumWindow::redraw() {
  if (!spectra_) return;
  const int depth = chosen_depth();
  ui_->plot->set_spectra(&*spectra_, depth);
  const auto& scatter = spectra_->counts.counter_tally[static_cast<std::size_t>(depth)][drevik::kScatter];
  const auto& scatter_sd = spectra_->deviations.counter_tally[static_cast<std::size_t>(depth)][drevik::kScatter];
  // The peak is the first bin holding the largest scatter value; later equal values do not move
  // it.
  int peak = 1;
  for (int bin = 1; bin <= spectra_->bin_count; ++bin) {
    if (scatter[static_cast<std::size_t>(bin)] > scatter[static_cast<std::size_t>(peak)]) peak = bin;
  }
  // A zero scatter peak reports a relative deviation of 0 rather than dividing by zero.
  const double relative = scatter[static_cast<std::size_t>(peak)] > 0
                              ? scatter_sd[static_cast<std::size_t>(peak)] / scatter[static_cast<std::size_t>(peak)]
                              : 0.0;
  ui_->status_label->setText(tr("応答ライブラリ %1 から %2 ms で計算。散乱のピーク %3 keV、その相対標準偏差 %4 %。")
                                 .arg(QString::fromStdString(library_file_.filename().string()))
                                 .arg(fold_milliseconds_, 0, 'f', 1)
                                 .arg(drevik::common::bin_energy_kev(peak))
                                 .arg(100.0 * relative, 0, 'f', 2));
}

void LiveSpectrumWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    // The fold is run again so the status text is rebuilt in the new language.
    if (beam_) show_beam(*beam_);
  }
  QWidget::changeEvent(event);
}
