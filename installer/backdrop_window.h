#pragma once
// InstallerBackdropWindow: the full-screen backdrop behind the wizard (gradient, picture
// or colour, and an advertising picture), and the start-up that reads the package.

#include <QPoint>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;

namespace kv::installer {

// Reads the command line and the package (every record checked, nothing written). On a
// problem fail_install is called and false returned.
bool load_install_package(const std::vector<std::string>& arguments);

// Where the advertising picture of size w x h sits in a client area W x H.
QPoint advert_top_left(int position, int W, int H, int w, int h);

// Windows RGB (red in the low byte) as a colour.
QColor colour_of(int32_t rgb);

class InstallWizardWindow;

class InstallerBackdropWindow : public QWidget {
    Q_OBJECT
public:
    InstallerBackdropWindow();
    ~InstallerBackdropWindow() override;

    // The backdrop set-up after the header has been read; opens the wizard.
    void start();
    InstallWizardWindow* wizard() const { return wizard_; }
    int advert_position() const { return advert_position_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void paint_background();

    QLabel* background_ = nullptr;
    QLabel* advert_ = nullptr;
    QWidget* measure_ = nullptr;
    InstallWizardWindow* wizard_ = nullptr;
    int advert_position_ = -1;
};

} // namespace kv::installer
