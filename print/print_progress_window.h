#pragma once
// PrintProgressWindow: the page being printed, a copy count and the stop button of a
// running print job. The print driver opens and destroys it; the user cannot close
// it. While it is open the main window is disabled.

#include <cstdint>

#include <QPointer>
#include <QWidget>

class QLabel;

namespace kv {

// Set by the stop button; the print driver reads it before every slot and copy.
extern int32_t g_print_cancel;

class PrintProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit PrintProgressWindow(QWidget* main_window);
    ~PrintProgressWindow() override;
    void show_progress(int32_t page, int32_t copies);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* copies_ = nullptr;
    QLabel* page_ = nullptr;
    QPointer<QWidget> main_window_;
};

// The open window, or null.
PrintProgressWindow* print_progress_window();
void open_print_progress_window();
void destroy_print_progress_window();

} // namespace kv
