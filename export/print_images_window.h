#pragma once
// PrintToImagesWindow "打印标签图片设置": a print run of the open label into one BMP
// file a page, at a chosen resolution and colour depth.

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

namespace kv {

// The save folder (the chooser starts there), the start name and the resolutions the
// last OK took; they outlive the window.
extern std::string g_image_folder;
extern std::string g_image_start_name;
extern int32_t g_image_dpi_x;
extern int32_t g_image_dpi_y;

// The highest resolution the window accepts, dots per inch.
inline constexpr int32_t kMaxImageDpi = 2400;

class PrintToImagesWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrintToImagesWindow(QWidget* parent = nullptr);

    void start_print_labels_as_images();
    void choose_print_images_folder();
    void apply_resolution_preset(int item);
    void show_print_images_help();

private:
    bool refuse(const char* text);
    QLabel* status_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* presets_ = nullptr;
    QLineEdit* dpi_x_ = nullptr;
    QLineEdit* dpi_y_ = nullptr;
    QComboBox* depth_ = nullptr;
};

// The menu command: opens the window modally while a label is open.
void open_print_to_images_window(QWidget* parent = nullptr);

} // namespace kv
