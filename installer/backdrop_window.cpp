/*
 * Checks the installer's package and shows the backdrop that the wizard runs in front of.
 * load_install_package must succeed first, since it fills g_package, from which start() and
 * paint_background() take their settings. start() sizes the window, loads the advert and opens the
 * wizard; resizeEvent() then repaints the background and places the advert for the current size.
 * Closing the wizard closes the backdrop, and its destructor deletes the package file.
 */
#include "installer/backdrop_window.h"

#include "installer/install_state.h"
#include "installer/wizard_window.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QRadialGradient>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

#include <filesystem>

namespace kv::installer {

bool load_install_package(const std::vector<std::string>& arguments)
{
    // The list must hold the package path alone, without the program name, because element 0 is
    // used as the path.
    if (arguments.size() != 1) {
        fail_install("命令行错误!");
        return false;
    }
    g_package_path = arguments[0];
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as missing.
    if (!std::filesystem::exists(g_package_path, ec)) {
        fail_install("数据文件名不存在!");
        return false;
    }
    FileSource file;
    if (!file.open(g_package_path)) {
        fail_install("打开数据文件失败!");
        return false;
    }
    if (check_package(file, g_package) != PackageError::none) {
        file.close();
        // Back to a blank header, so a rejected package leaves no settings behind.
        g_package = PackageHeader{};
        fail_install(kBadPackageMessage);
        return false;
    }
    // The themed look: Fusion, in one of three colour schemes.
    if (g_package.themed_controls == 1 && g_package.theme_scheme >= 1 && g_package.theme_scheme <= 3
        && qApp != nullptr) {
        // The style is set before its palette is read, so the colours below are changes to
        // Fusion's own palette. Scheme 1 keeps that palette as it is.
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QPalette palette = QApplication::style()->standardPalette();
        if (g_package.theme_scheme == 2) {
            palette.setColor(QPalette::Window, QColor(0xDF, 0xE6, 0xED));
            palette.setColor(QPalette::Button, QColor(0xE8, 0xEE, 0xF4));
        } else if (g_package.theme_scheme == 3) {
            palette.setColor(QPalette::Window, QColor(0xE7, 0xE6, 0xD6));
            palette.setColor(QPalette::Button, QColor(0xEF, 0xEE, 0xE0));
        }
        QApplication::setPalette(palette);
    }
    return true;
}

// Positions run row by row over a 3 x 3 grid, 0 at top left and 8 at bottom right; larger values
// count as 8. Position 5 is column 2, row 1: a 200 x 100 picture in a 1000 x 800 area goes to x =
// 800, y = 350.
QPoint advert_top_left(int position, int W, int H, int w, int h)
{
    if (position > 8)
        position = 8;
    const int column = position % 3;
    const int row = position / 3;
    const int x = column == 0 ? 0 : column == 1 ? (W - w) / 2 : W - w;
    const int y = row == 0 ? 0 : row == 1 ? (H - h) / 2 : H - h;
    return {x, y};
}

QColor colour_of(int32_t rgb)
{
    // The top byte is ignored. For example 0x00FF8000 gives red 0, green 128, blue 255.
    const auto v = static_cast<uint32_t>(rgb);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

InstallerBackdropWindow::InstallerBackdropWindow()
{
    setObjectName("InstallerBackdropWindow");
    resize(380, 250);
    background_ = new QLabel(this);
    background_->setObjectName(QString::fromUtf8("背景标签"));
    advert_ = new QLabel(this);
    advert_->setObjectName(QString::fromUtf8("宣传板图片框"));
    advert_->hide();
    measure_ = new QWidget(this);
    measure_->setObjectName(QString::fromUtf8("宣传板画板"));
    measure_->hide();
}

InstallerBackdropWindow::~InstallerBackdropWindow()
{
    // A wizard that is a child of this window is deleted by QWidget's destructor; one opened
    // without a parent has to be deleted here.
    if (wizard_ != nullptr && wizard_->parent() != this)
        delete wizard_;
    // The package data file was handed over for this one run: it goes when the installer
    // ends, installed or not.
    if (!g_package_path.empty()) {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove(g_package_path, ec);
    }
}

void InstallerBackdropWindow::start()
{
    const PackageHeader& h = g_package;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    if (h.backdrop_caption != 0)
        setWindowTitle(QString::fromStdString(h.product_name) + QString::fromUtf8(" 安装"));

    // Only the position is settled here; the advert is moved into place by resizeEvent() once the
    // window has its size.
    advert_position_ = h.advert_position;
    QPixmap advert;
    if (advert_position_ >= 0 && !h.advert_picture.empty()
        && advert.loadFromData(reinterpret_cast<const uchar*>(h.advert_picture.data()),
                               static_cast<uint>(h.advert_picture.size()))) {
        advert_->resize(advert.size());
        advert_->setPixmap(advert);
        advert_->show();
    } else {
        // A negative position, a missing picture or one that cannot be decoded all end as -1,
        // which makes resizeEvent() leave the advert alone.
        advert_position_ = -1;
    }
    paint_background();

    // In wizard-only mode the backdrop stays hidden, so the wizard gets no parent and stands as a
    // window of its own.
    wizard_ = new InstallWizardWindow(h.wizard_only != 0, h.wizard_only != 0 ? nullptr : this);
    connect(wizard_, &InstallWizardWindow::wizard_closed, this, [this]() { close(); });
    if (h.wizard_only != 0) {
        wizard_->show();
    } else {
        show();
        // Qt applies a change of modality only to a hidden window, so this comes before show().
        wizard_->setWindowModality(Qt::WindowModal);
        wizard_->show();
        const QRect area = geometry();
        // Centred after show(), when the wizard's layout has given it its size.
        wizard_->move(area.center() - QPoint(wizard_->width() / 2, wizard_->height() / 2));
    }
}

void InstallerBackdropWindow::paint_background()
{
    const PackageHeader& h = g_package;
    background_->setGeometry(rect());
    // At least 1 x 1, because QPainter cannot draw on an empty pixmap.
    QPixmap canvas(size().expandedTo(QSize(1, 1)));
    // This colour remains when the package asks for no backdrop or its picture cannot be decoded.
    // Otherwise the first setting present wins: gradient, then picture, then plain colour.
    canvas.fill(palette().color(QPalette::Window));
    QPainter p(&canvas);
    const QRectF r = canvas.rect();
    if (h.backdrop_gradient != 0) {
        // Style numbers (stored from 0, used from 1): 1 top to bottom, 2 left to right,
        // 3 diagonal, 4 from the centre out; others as 1.
        QGradient* g = nullptr;
        // Both gradients are declared outside the switch because g points at one of them until
        // fillRect() has run.
        QLinearGradient linear;
        QRadialGradient radial(r.center(), std::max(r.width(), r.height()) / 2);
        switch (h.gradient_style + 1) {
        case 2: linear = QLinearGradient(r.topLeft(), r.topRight()); g = &linear; break;
        case 3: linear = QLinearGradient(r.topLeft(), r.bottomRight()); g = &linear; break;
        case 4: g = &radial; break;
        default: linear = QLinearGradient(r.topLeft(), r.bottomLeft()); g = &linear; break;
        }
        g->setColorAt(0, colour_of(h.gradient_colour_1));
        g->setColorAt(0.5, colour_of(h.gradient_colour_2));
        g->setColorAt(1, colour_of(h.gradient_colour_3));
        p.fillRect(r, *g);
    } else if (h.backdrop_has_picture != 0) {
        QPixmap picture;
        if (picture.loadFromData(reinterpret_cast<const uchar*>(h.backdrop_picture.data()),
                                 static_cast<uint>(h.backdrop_picture.size())))
            p.drawPixmap(canvas.rect(), picture);
    } else if (h.backdrop_has_colour != 0) {
        p.fillRect(r, colour_of(h.backdrop_colour));
    }
    // Painting has to end before the pixmap is handed to the label.
    p.end();
    background_->setPixmap(canvas);
}

void InstallerBackdropWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    paint_background();
    if (advert_position_ >= 0) {
        advert_->move(advert_top_left(advert_position_, width(), height(), advert_->width(), advert_->height()));
        advert_->raise();
    }
}

} // namespace kv::installer
