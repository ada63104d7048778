#include "platform/ui/canvas_control.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>

namespace kv::ui {

int key_state_of(Qt::KeyboardModifiers modifiers)
{
    int keys = KEYS_NONE;
    if (modifiers & Qt::ControlModifier)
        keys |= KEYS_CTRL;
    if (modifiers & Qt::ShiftModifier)
        keys |= KEYS_SHIFT;
    if (modifiers & Qt::AltModifier)
        keys |= KEYS_ALT;
    return keys;
}

// The "none" bit is ignored here: a widget always paints some colour.
QColor colour_from_rgb(std::uint32_t rgb) { return gdi::to_qcolor(rgb & 0x00FFFFFFu); }

std::uint32_t rgb_from_colour(const QColor& c) { return gdi::from_qcolor(c); }

CanvasControl::CanvasControl(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    canvas_.set_background_colour(0xFFFFFF);
    canvas_.resize(1, 1);
}

void CanvasControl::use_label_units(int dpi) { canvas_.set_mm100_mapping(dpi, dpi); }

void CanvasControl::set_canvas_size(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (canvas_.device_width() == width && canvas_.device_height() == height)
        return;
    canvas_.resize(width, height);
}

void CanvasControl::clear() { canvas_.clear(); }

void CanvasControl::copy_from(CanvasControl& source)
{
    if (&source == this)
        return;
    canvas_.set_image(source.canvas_.image());
}

std::string CanvasControl::to_bmp_bytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    canvas_.image().save(&buffer, "BMP");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

// KORVELL_PASS_LOG set: how long each mouse move on a canvas and each repaint of it
// took, on standard error, to judge a drag by.
bool timing_log()
{
    static const bool on = qEnvironmentVariableIsSet("KORVELL_PASS_LOG");
    return on;
}

class Timing {
public:
    Timing(const char* what, const QString& name) : what_(what), name_(name)
    {
        if (timing_log())
            timer_.start();
    }
    ~Timing()
    {
        if (timing_log())
            std::fprintf(stderr, "korvell-timing %s %s %.3f ms\n", what_, qPrintable(name_),
                         static_cast<double>(timer_.nsecsElapsed()) / 1e6);
    }

private:
    const char* what_;
    QString name_;
    QElapsedTimer timer_;
};

} // namespace

void CanvasControl::paintEvent(QPaintEvent*)
{
    const Timing timing("paint", objectName());
    QPainter painter(this);
    painter.fillRect(rect(), colour_from_rgb(canvas_.background_colour()));
    painter.drawImage(0, 0, canvas_.image());
}

void CanvasControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (follow_size_)
        set_canvas_size(width(), height());
    if (on_resized)
        on_resized(width(), height());
}

void CanvasControl::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    const int keys = key_state_of(e->modifiers());
    if (e->button() == Qt::LeftButton && on_left_press)
        on_left_press(p.x(), p.y(), keys);
    else if (e->button() == Qt::RightButton && on_right_press)
        on_right_press(p.x(), p.y(), keys);
    after_handler();
}

void CanvasControl::mouseReleaseEvent(QMouseEvent* e)
{
    const Timing timing("mouse-release", objectName());
    const QPoint p = e->position().toPoint();
    const int keys = key_state_of(e->modifiers());
    if (e->button() == Qt::LeftButton && on_left_release)
        on_left_release(p.x(), p.y(), keys);
    else if (e->button() == Qt::RightButton && on_right_release)
        on_right_release(p.x(), p.y(), keys);
    after_handler();
}

void CanvasControl::mouseMoveEvent(QMouseEvent* e)
{
    if (on_mouse_move) {
        const Timing timing("mouse-move", objectName());
        const QPoint p = e->position().toPoint();
        // Positions left of or above the control arrive negative while the mouse is captured.
        on_mouse_move(std::max(p.x(), 0), std::max(p.y(), 0), key_state_of(e->modifiers()));
        after_handler();
    }
}

void CanvasControl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && on_double_click) {
        const QPoint p = e->position().toPoint();
        on_double_click(p.x(), p.y(), key_state_of(e->modifiers()));
        after_handler();
    }
}

void CanvasControl::wheelEvent(QWheelEvent* e)
{
    if (on_wheel) {
        on_wheel(e->angleDelta().y(), key_state_of(e->modifiers()));
        e->accept();
    } else {
        QWidget::wheelEvent(e);
    }
}

} // namespace kv::ui
