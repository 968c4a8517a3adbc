/*
 * A framed widget that holds a Chart, paints it from a cached image and lays two one-pixel red
 * lines over it as a crosshair. Callers draw through chart_to_draw(), which schedules a repaint.
 * paintEvent takes its picture from image(), which is rebuilt only when the chart's size or
 * revision has changed. Mouse moves are turned into chart user units and emitted as mouse_moved.
 * repeat_mouse_move emits again for the last position, for when the chart changes under a mouse
 * that has not moved.
 */
#include "spectrum_plot.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "spectrum_chart.h"

namespace velmora {

namespace {

// A one-pixel red line object over the surface.
class CrossLine : public QWidget {
 public:
  CrossLine(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    // Mouse events pass through the lines, so moves over the crosshair still reach mouseMoveEvent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 0, 0)); }
};

}  // namespace

SpectrumPlot::SpectrumPlot(QWidget* parent) : QFrame(parent) {
  setObjectName("Picture1");
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setMouseTracking(true);
  // paintEvent covers the contents with the image, so Qt does not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  chart_.set_dots_per_inch(logicalDpiX());
  chart_.set_surface(contentsRect().size(), chart_font(logicalDpiY()));
  line1_ = new CrossLine("Line1", this);
  line2_ = new CrossLine("Line2", this);
}

Chart& SpectrumPlot::chart_to_draw() {
  // The repaint requested here runs later from the event loop, so it sees whatever the caller
  // draws after this returns.
  update();
  return chart_;
}

QImage SpectrumPlot::image() const {
  const QSize size = chart_.surface_size();
  // The cached image is reused while its size matches and the chart's revision is unchanged. An
  // empty surface returns the kept image as it is.
  if (size.isEmpty() || (image_.size() == size && image_revision_ == chart_.revision())) return image_;
  image_ = QImage(size, QImage::Format_RGB32);
  QPainter painter(&image_);
  paint_chart(painter, chart_, QSizeF(size));
  image_revision_ = chart_.revision();
  return image_;
}

void SpectrumPlot::show_crosshair(double x, double y) {
  const QPoint origin = contentsRect().topLeft();
  const QPointF bottom_left = chart_.to_pixel(0, 0);
  const QPointF top_right = chart_.to_pixel(frame_right, frame_top);
  const QPointF at = chart_.to_pixel(x, tame(y));
  const int column = int(std::floor(at.x()));
  // The clamp keeps a y far outside the chart from overflowing the conversion to int.
  const int row = int(std::floor(std::clamp(at.y(), -1.0e4, 1.0e4)));
  const int top = int(std::floor(top_right.y()));
  const int left = int(std::floor(bottom_left.x()));
  // Like everything drawn on the surface, the lines end at the inner edge of the border.
  const QRect inner = contentsRect();
  // Line2 is the vertical line at the mouse column, from the frame's top to its bottom. The +1
  // includes the bottom row.
  line2_->setGeometry(
      QRect(origin.x() + column, origin.y() + top, 1, int(std::floor(bottom_left.y())) - top + 1).intersected(inner));
  line1_->setGeometry(
      QRect(origin.x() + left, origin.y() + row, int(std::floor(top_right.x())) - left + 1, 1).intersected(inner));
  line1_->show();
  line2_->show();
}

void SpectrumPlot::hide_crosshair() {
  line1_->hide();
  line2_->hide();
}

void SpectrumPlot::repeat_mouse_move() {
  if (!mouse_at_) return;
  const QPointF user = chart_.to_user(*mouse_at_);
  emit mouse_moved(user.x(), user.y());
}

void SpectrumPlot::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(contentsRect().topLeft(), image());
  painter.end();
  // The frame's border is painted after the image, so the border stays on top of it.
  QFrame::paintEvent(event);
}

void SpectrumPlot::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // The kept steps are painted afresh at the new size.
  chart_.set_surface(contentsRect().size(), chart_font(logicalDpiY()));
}

void SpectrumPlot::mouseMoveEvent(QMouseEvent* event) {
  // The position is kept relative to the contents rectangle, the same origin show_crosshair adds
  // back to the chart's pixel positions.
  mouse_at_ = event->position() - QPointF(contentsRect().topLeft());
  const QPointF user = chart_.to_user(*mouse_at_);
  emit mouse_moved(user.x(), user.y());
  QFrame::mouseMoveEvent(event);
}

}  // namespace velmora
