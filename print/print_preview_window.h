#pragma once
// PrintPreviewWindow: the prepared run page by page, drawn by the engine's preview
// driver onto a hidden page canvas and shown at one of four zooms.

#include <cstdint>
#include <memory>

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace kv {

namespace gdi {
class ImageCanvas;
}

extern int32_t g_preview_page_count;
extern int32_t g_preview_needs_prepare;

class PrintPreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrintPreviewWindow(QWidget* parent = nullptr);
    ~PrintPreviewWindow() override;

    // Shows the page canvas at the chosen zoom.
    void display_preview_page();
    void update_preview_status();
    // Draws the page and updates the buttons and the caption.
    void show_page(int32_t page);
    const QImage& page_image() const;
    // A page whose labels could not be drawn (a source refused, its message shown):
    // the window closes, or is never shown, instead of showing a blank page.
    bool refused() const { return refused_; }

private:
    // Merges the header file again, saying a failure only when this run has not said it.
    void merge_header_once();
    void prepare_if_needed();
    void print_from_preview();
    void open_settings();
    void go_to_page();
    void set_caption();

    std::unique_ptr<gdi::ImageCanvas> canvas_;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QScrollArea* frame_ = nullptr;
    QLabel* page_view_ = nullptr;
    QLabel* busy_ = nullptr;
    QLabel* status_[5] = {};
    bool header_failure_shown_ = false;
    bool refused_ = false;
};

// The open preview window, or null.
PrintPreviewWindow* print_preview_window();
// Opens the window modally over the main window; the engine is reset when it closes.
void open_print_preview_window();

} // namespace kv
