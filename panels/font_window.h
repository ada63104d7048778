#pragma once
// "字体属性设置": face, size, style, colours and own text of the current text object.

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;

namespace kv::panels {

class ColourButton;

extern int32_t g_font_window_serial_style;
extern int32_t g_font_window_content_mode;

class FontPropertiesWindow : public QDialog {
    Q_OBJECT
public:
    explicit FontPropertiesWindow(QWidget* parent = nullptr);
    void on_created();
    void localise();
    void show_face_sample();
    // The sample line in the chosen style and colours; its face stays as it is.
    void show_sample_style();
    int validate_serial_start();
    void on_confirm();
    void on_cancel();

    QComboBox* face_combo = nullptr;   // "高级字体组合框"
    QComboBox* size_combo = nullptr;   // "高级字号组合框"
    QToolBar* style_bar = nullptr;     // "高级字型工具条"
    ColourButton* text_colour = nullptr;   // "高级字颜色"
    ColourButton* back_colour = nullptr;   // "高级字背景色"
    QLineEdit* content_box = nullptr;  // "高级字内容框"
    QLabel* sample = nullptr;          // "字体演示标签"

private:
    bool style_pressed(int button) const;
    // What the window showed on opening: OK keeps the stored face and size unless these changed.
    int opened_face_ = -1;
    int opened_size_item_ = -1;
    QString opened_size_text_;
};

// Opens the window over the main window for the current text object; false when there is
// no editable text object.
bool open_font_properties_window();

} // namespace kv::panels
