#pragma once
// The two multicolour settings windows: colour groups, character range or
// pattern style, and the colour order of the current object.

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QLineEdit;
class QRadioButton;
class QPushButton;
class QGroupBox;

namespace kv::render {

struct MulticolorWindowHooks {
    std::function<void()> redraw;         // the designer pass
    std::function<bool(std::int32_t& colour, QWidget* owner)> pick_colour;  // empty: the colour dialog
};
extern MulticolorWindowHooks g_multicolor_window_hooks;

// The range text the text window accepts: not blank once spaces are removed, and
// exactly two parts when split at "-" (a final empty part does not count).
bool multicolor_range_valid(const std::string& text);

// A colour box of the windows: shows its colour, 0xFF000000 when not in use.
class ColourBox : public QWidget {
    Q_OBJECT
public:
    explicit ColourBox(QWidget* parent = nullptr);
    std::int32_t colour() const { return colour_; }
    void set_colour(std::int32_t c);
signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    std::int32_t colour_ = static_cast<std::int32_t>(0xFF000000u);
};

class MulticolorWindowBase : public QDialog {
    Q_OBJECT
public:
    std::array<ColourBox*, 20> boxes{};
    QLineEdit* count_edit = nullptr;      // "颜色组_个数"
    QPushButton* random_button = nullptr; // "颜色组_随机"
    std::array<QRadioButton*, 3> order_radios{};
    QPushButton* confirm_button = nullptr;
    QPushButton* cancel_button = nullptr;

    void on_count_changed();
    void on_random_colours();
    void on_cancel();
    void pick_colour(int box);

protected:
    explicit MulticolorWindowBase(QWidget* parent);
    // The count of "颜色组_个数" when it is 1 to 20, else 0 after the message.
    int valid_count();
    void load_colours_and_order(const std::vector<std::int32_t>& colours, int order);
    int checked_order() const;
    void finish(bool stored);
    QGroupBox* colour_group = nullptr;
};

// "多彩文字设置" / "多彩字符设置": text objects and linear barcodes.
class MulticolorTextWindow : public MulticolorWindowBase {
    Q_OBJECT
public:
    explicit MulticolorTextWindow(QWidget* parent = nullptr);
    QRadioButton* all_radio = nullptr;    // "颜色范围_单选框1"
    QRadioButton* range_radio = nullptr;  // "颜色范围_单选框2"
    QLineEdit* range_edit = nullptr;      // "颜色范围_编辑框"
    void on_created();
    void on_confirm();
};

// "多彩二维码设置": 2-D barcodes, with a pattern style 1 to 8.
class MulticolorQrWindow : public MulticolorWindowBase {
    Q_OBJECT
public:
    explicit MulticolorQrWindow(QWidget* parent = nullptr);
    std::array<QRadioButton*, 8> style_radios{};  // "单选框1" .. "单选框8"
    void on_created();
    void on_confirm();
};

} // namespace kv::render
