#pragma once
// A canvas control: a widget that shows its own picture. Drawing happens on the control's
// drawing canvas, which keeps its pen, brush, font and clip between calls; the widget only
// copies the picture to the screen. Hidden canvases are the same control, never shown.

#include "platform/gdi/canvas.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace kv::ui {

// Modifier keys as the canvas handlers receive them.
enum KeyState : int { KEYS_NONE = 0, KEYS_CTRL = 1, KEYS_SHIFT = 2, KEYS_ALT = 4 };
int key_state_of(Qt::KeyboardModifiers modifiers);

// Windows RGB (0x00BBGGRR) to and from QColor.
QColor colour_from_rgb(std::uint32_t rgb);
std::uint32_t rgb_from_colour(const QColor& colour);

class CanvasControl : public QWidget {
    Q_OBJECT
public:
    explicit CanvasControl(const QString& name, QWidget* parent = nullptr);

    // The picture follows the widget's size when `follow` is set (the visible canvas);
    // hidden canvases are sized by code.
    void set_follow_widget_size(bool follow) { follow_size_ = follow; }

    // The drawing canvas. Designer canvases draw in 0.01 mm of screen (use_label_units);
    // the others in pixels.
    gdi::ImageCanvas& canvas() { return canvas_; }
    void use_label_units(int dpi);

    // The picture with every drawing call so far applied.
    const QImage& image() { return canvas_.image(); }

    // Width and height in pixels; a new picture is filled with the background colour.
    void set_canvas_size(int width, int height);
    int canvas_width() const { return canvas_.device_width(); }
    int canvas_height() const { return canvas_.device_height(); }

    std::uint32_t background() const { return canvas_.background_colour(); }
    void set_background(std::uint32_t rgb) { canvas_.set_background_colour(rgb); }

    // Fills the whole picture with the background colour.
    void clear();
    // Copies the whole of `source` onto this picture at (0, 0); this picture takes its size.
    void copy_from(CanvasControl& source);
    // The picture as the bytes of a BMP file.
    std::string to_bmp_bytes();
    // Shows the picture again after drawing on it.
    void present() { update(); }

    std::function<void(int x, int y, int keys)> on_left_press, on_left_release, on_mouse_move, on_double_click,
        on_right_press, on_right_release;
    std::function<void(int width, int height)> on_resized;
    std::function<void(int delta, int keys)> on_wheel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Mouse handling draws on the canvases; the screen follows after each event.
    void after_handler() { update(); }

    gdi::ImageCanvas canvas_;
    bool follow_size_ = false;
};

} // namespace kv::ui
