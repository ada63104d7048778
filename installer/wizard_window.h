#pragma once
// InstallWizardWindow: welcome, licence, readme, install folder, ready, copying and
// finished pages with Previous, Next and Cancel/Finish. Controls carry their names.

#include "installer/install_run.h"

#include <QWidget>

#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kv::installer {

class InstallWizardWindow : public QWidget, public InstallView {
    Q_OBJECT
public:
    // with_minimise: the backdrop is not shown, so the wizard can be minimised.
    explicit InstallWizardWindow(bool with_minimise, QWidget* owner = nullptr);

    int page() const { return page_; }
    // The title last painted in the banner, "" while it is hidden.
    const std::string& banner_title() const { return banner_title_; }
    bool closed() const { return closed_; }

    void on_wizard_next();
    void on_wizard_previous();
    void on_wizard_cancel_or_finish();
    void browse_install_folder();
    void update_wizard_buttons();
    void step_wizard_page(bool forward);
    void draw_wizard_page_title(const std::string& title);

    // InstallView
    void show_copy_page() override;
    void show_current_path(const std::string& path) override;
    void set_progress(int percent) override;
    void process_events() override;
    bool confirm_cancel() override;
    void show_run_after_exit_box() override;
    void show_finished() override;

signals:
    void wizard_closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void init_install_wizard();
    void show_page(int page);
    void hide_banner();
    void close_wizard();

    int page_ = 0;
    bool closing_ = false;
    bool closed_ = false;
    bool run_box_shown_ = false;
    std::string banner_title_;

    QLabel* banner_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* caption_ = nullptr;
    QFrame* separator_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* side_picture_ = nullptr;
    QLabel* welcome_ = nullptr;
    QPlainTextEdit* licence_ = nullptr;
    QRadioButton* accept_ = nullptr;
    QRadioButton* reject_ = nullptr;
    QPlainTextEdit* readme_ = nullptr;
    QLabel* folder_text_ = nullptr;
    QLineEdit* folder_box_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLabel* ready_text_ = nullptr;
    QLabel* file_label_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* finished_text_ = nullptr;
    QCheckBox* run_box_ = nullptr;
};

// The page titles painted in the banner, by page.
const char* wizard_page_title(int page);

} // namespace kv::installer
