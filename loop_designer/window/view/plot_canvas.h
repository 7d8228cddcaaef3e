#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "render/plot_renderer.h"
#include "runtime/runtime.h"
#include "window/runtime_names.h"

class QRubberBand;
class QTimer;

namespace loop_window {

// The renderer's image as a QImage that owns the pixels, without a copy.
QImage to_qimage(loop_render::image picture, double device_pixel_ratio);

// The plot window's canvas: shows the whole figure of its axes as the plot
// renderer draws it at the widget's size, so the screen, the clipboard and
// the files show one picture. On an axes with zoom on, a dragged rectangle,
// the wheel, a double-click and Home change the axes' zoomed view (never the
// program's limits); the cursor's position is read out in data units. In a
// figure of several axes, each act concerns the axes under the cursor.
class plot_canvas : public QWidget {
  public:
    plot_canvas(runtime& rt, handle axes);

    // The model changed. The picture is drawn anew on the next paint: a
    // sweep's thousands of changes cost one rendering per event-loop turn.
    void invalidate();

    // The figure rendered at this widget's size in device pixels: as the
    // screen shows it, or in a hardcopy's colours.
    QImage picture(loop_render::ink colours = loop_render::ink::screen) const;

    // The frame the screen shows: this widget's size in its pixels, with a
    // point as large as on paper, so the window shows the proportions of
    // the file that Print writes at the window's size in points.
    loop_render::frame screen_frame() const;

    // A picture that took this long to render is stretched while the
    // window is resized, and rendered anew once the size has settled.
    void set_slow_draw_ms(qint64 ms) { slow_draw_ms_ = ms; }

    // How many times the screen's picture was rendered.
    int pictures_drawn() const { return pictures_drawn_; }

    // Where the axes' plot box lies at this widget's size, in widget pixels.
    std::optional<loop_render::axes_geometry> geometry() const { return geometry_of(axes_); }
    std::optional<loop_render::axes_geometry> geometry_of(handle axes) const;
    // The axes of the figure whose plot box holds the point; 0 for none.
    handle axes_at(QPointF at) const;

    // Receives the cursor's read-out, or the empty text when the cursor is
    // outside the plot box.
    std::function<void(const QString&)> on_readout;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    bool zoom_allowed(handle axes) const;
    void show_readout(QPointF at);
    void zoom_to_limits(handle axes, const std::array<double, 4>& limits);
    void reset_zoom(handle axes);

    runtime& rt_;
    handle axes_;
    QImage shown_; // the last rendered picture
    bool stale_ = true;
    int pictures_drawn_ = 0;
    qint64 slow_draw_ms_ = 60;
    bool slow_to_draw_ = false; // the last picture took long to render
    QTimer* settle_ = nullptr;
    QRubberBand* band_ = nullptr;
    std::optional<QPoint> drag_from_;
    handle drag_axes_ = 0;
};

} // namespace loop_window
