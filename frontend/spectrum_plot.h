// Picture1: the viewer's drawing surface. It shows a chart, reports where the mouse is in the
// chart's user units and draws the read-out's cross-hair (Line1, Line2) over the chart.
#pragma once

#include <QFrame>
#include <QImage>
#include <optional>

#include "chart.h"

namespace velmora {

class SpectrumPlot : public QFrame {
  Q_OBJECT

 public:
  explicit SpectrumPlot(QWidget* parent = nullptr);

  // The chart shown, made for the inner area of the frame.
  const Chart& chart() const { return chart_; }
  // The chart to draw on: what is drawn shows at the surface's next paint.
  Chart& chart_to_draw();
  // The chart as shown: painted at the inner area's size, without the cross-hair.
  QImage image() const;

  // The cross-hair: Line2 vertical at x over the frame's height, Line1 horizontal at y over its width.
  void show_crosshair(double x, double y);
  void hide_crosshair();
  // Reports the mouse's last place over the surface again, in the units of the chart as it is
  // drawn now, so that the read-out follows a chart drawn anew; nothing before the first move.
  void repeat_mouse_move();
  QWidget* line1() const { return line1_; }
  QWidget* line2() const { return line2_; }

 signals:
  void mouse_moved(double x, double y);  // user units

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  Chart chart_;
  // The chart painted at its surface size, and the revision of the chart it shows.
  mutable QImage image_;
  mutable std::uint64_t image_revision_ = 0;
  std::optional<QPointF> mouse_at_;  // the mouse's last place on the surface, in pixels
  QWidget* line1_ = nullptr;
  QWidget* line2_ = nullptr;
};

}  // namespace velmora
