#include "window/view/plot_canvas.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "render/zoom.h"
#include "runtime/plotting.h"

namespace loop_window {

namespace {

// A drag shorter than this, in either direction, is a click.
constexpr int click_slack = 4;
// A slow picture is drawn anew when no resize has come for this long.
constexpr int settle_ms = 150;
// One notch of the wheel shows this much less (or more) of each axis.
constexpr double wheel_step = 1.25;

} // namespace

QImage to_qimage(loop_render::image picture, double device_pixel_ratio) {
    // cairo's ARGB32 is premultiplied 32-bit words in native order, which is
    // QImage's ARGB32_Premultiplied; the QImage keeps the buffer alive.
    auto* owned = new loop_render::image(std::move(picture));
    if (owned->pixels.empty()) {
        delete owned;
        return {};
    }
    QImage out(
        owned->pixels.data(), owned->width, owned->height, owned->stride,
        QImage::Format_ARGB32_Premultiplied,
        [](void* p) { delete static_cast<loop_render::image*>(p); }, owned);
    out.setDevicePixelRatio(device_pixel_ratio);
    return out;
}

plot_canvas::plot_canvas(runtime& rt, handle axes) : rt_(rt), axes_(axes) {
    setMinimumSize(320, 240);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    band_ = new QRubberBand(QRubberBand::Rectangle, this);
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(settle_ms);
    connect(settle_, &QTimer::timeout, this, [this] {
        stale_ = true;
        update();
    });
}

void plot_canvas::invalidate() {
    // A stale picture has its paint pending (or comes with the first
    // show); more changes join it.
    if (stale_)
        return;
    stale_ = true;
    update();
}

QImage plot_canvas::picture(loop_render::ink colours) const {
    if (!rt_.is_valid(axes_) || width() <= 0 || height() <= 0)
        return {};
    const double ratio = devicePixelRatioF();
    loop_render::frame f = screen_frame();
    f.colours = colours;
    return to_qimage(loop_render::render_image(rt_, rt_.figure_of(axes_), f, ratio), ratio);
}

loop_render::frame plot_canvas::screen_frame() const {
    return {double(width()), double(height()), loop_render::ink::screen, logicalDpiX() / 72.0};
}

std::optional<loop_render::axes_geometry> plot_canvas::geometry_of(handle axes) const {
    if (!rt_.is_valid(axes))
        return std::nullopt;
    return loop_render::axes_geometry_of(rt_, axes, screen_frame());
}

handle plot_canvas::axes_at(QPointF at) const {
    if (!rt_.is_valid(axes_))
        return 0;
    for (handle c : rt_.get(rt_.figure_of(axes_)).children) {
        if (rt_.get(c).type != object_type::axes || rt_.get(c).visible == "off")
            continue;
        auto g = geometry_of(c);
        if (g && g->contains(at.x(), at.y()))
            return c;
    }
    return 0;
}

void plot_canvas::paintEvent(QPaintEvent*) {
    const bool fits = shown_.size() == size() * devicePixelRatioF() &&
                      shown_.devicePixelRatio() == devicePixelRatioF();
    QPainter p(this);
    if (!stale_ && !fits && slow_to_draw_ && !shown_.isNull()) {
        // A plot of a thousand curves takes a good part of a second to
        // draw: while the window is being resized its last picture is
        // stretched, and drawn anew once the size has settled.
        p.drawImage(rect(), shown_);
        settle_->start();
        return;
    }
    if (stale_ || !fits) {
        QElapsedTimer clock;
        clock.start();
        shown_ = picture();
        ++pictures_drawn_;
        stale_ = false;
        slow_to_draw_ = clock.elapsed() >= slow_draw_ms_;
    }
    if (shown_.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(QPointF(0, 0), shown_);
}

bool plot_canvas::zoom_allowed(handle axes) const {
    return axes != 0 && rt_.is_valid(axes) && rt_.get(axes).zoom;
}

void plot_canvas::zoom_to_limits(handle axes, const std::array<double, 4>& limits) {
    auto g = geometry_of(axes);
    if (!g || !loop_render::showable_limits(limits, g->log_x, g->log_y))
        return;
    zoom_to(rt_, axes, limits);
}

void plot_canvas::reset_zoom(handle axes) {
    if (zoom_allowed(axes) && rt_.get(axes).zoom_limits)
        zoom_reset(rt_, axes);
}

void plot_canvas::show_readout(QPointF at) {
    if (!on_readout)
        return;
    handle axes = axes_at(at);
    auto g = geometry_of(axes);
    if (axes == 0 || !g) {
        on_readout({});
        return;
    }
    on_readout(QString::fromStdString(loop_render::readout_text(*g, at.x(), at.y())));
}

void plot_canvas::mousePressEvent(QMouseEvent* e) {
    const handle axes = axes_at(e->position());
    if (e->button() != Qt::LeftButton || !zoom_allowed(axes))
        return QWidget::mousePressEvent(e);
    drag_from_ = e->position().toPoint();
    drag_axes_ = axes;
    band_->setGeometry(QRect(*drag_from_, QSize()));
    band_->show();
}

void plot_canvas::mouseMoveEvent(QMouseEvent* e) {
    show_readout(e->position());
    if (drag_from_)
        band_->setGeometry(QRect(*drag_from_, e->position().toPoint()).normalized());
}

void plot_canvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !drag_from_)
        return QWidget::mouseReleaseEvent(e);
    const QPoint from = *drag_from_, to = e->position().toPoint();
    drag_from_.reset();
    band_->hide();
    if (std::abs(to.x() - from.x()) < click_slack || std::abs(to.y() - from.y()) < click_slack)
        return;
    if (auto g = geometry_of(drag_axes_))
        zoom_to_limits(drag_axes_,
                       loop_render::dragged_limits(*g, from.x(), from.y(), to.x(), to.y()));
    // The cursor now points at other data.
    show_readout(e->position());
}

void plot_canvas::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    reset_zoom(axes_at(e->position()));
    show_readout(e->position());
}

void plot_canvas::wheelEvent(QWheelEvent* e) {
    const handle axes = axes_at(e->position());
    auto g = geometry_of(axes);
    const double notches = e->angleDelta().y() / 120.0;
    if (!zoom_allowed(axes) || !g || notches == 0)
        return QWidget::wheelEvent(e);
    // Rolling away from the user zooms in.
    zoom_to_limits(axes, loop_render::scaled_limits(*g, e->position().x(), e->position().y(),
                                                    std::pow(wheel_step, -notches)));
    e->accept();
}

void plot_canvas::keyPressEvent(QKeyEvent* e) {
    if (e->key() != Qt::Key_Home || !rt_.is_valid(axes_))
        return QWidget::keyPressEvent(e);
    // Home: every axes of the figure back to its own limits.
    for (handle c : rt_.get(rt_.figure_of(axes_)).children)
        if (rt_.get(c).type == object_type::axes)
            reset_zoom(c);
}

void plot_canvas::leaveEvent(QEvent*) {
    if (on_readout)
        on_readout({});
}

} // namespace loop_window
