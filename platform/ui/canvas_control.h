#pragma once
// A canvas control: a widget that shows its own picture. Drawing happens on the picture
// (through the drawing layer); the widget only copies it to the screen. Hidden canvases are
// the same control, never shown.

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

    QImage& image() { return image_; }
    const QImage& image() const { return image_; }

    // Width and height in pixels; a new picture is filled with the background colour.
    void set_canvas_size(int width, int height);
    int canvas_width() const { return image_.width(); }
    int canvas_height() const { return image_.height(); }

    std::uint32_t background() const { return background_; }
    void set_background(std::uint32_t rgb) { background_ = rgb; }

    // Fills the whole picture with the background colour.
    void clear();
    // Copies the whole of `source` onto this picture at (0, 0).
    void copy_from(const CanvasControl& source);
    // The picture as the bytes of a BMP file.
    std::string to_bmp_bytes() const;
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
    QImage image_;
    std::uint32_t background_ = 0xFFFFFF;
    bool follow_size_ = false;
};

} // namespace kv::ui
