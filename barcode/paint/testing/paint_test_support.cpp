#define ZX_USE_UTF8 1
#include "barcode/paint/testing/paint_test_support.h"

#include <ZXing/ReadBarcode.h>

#include <QTransform>

namespace kv::testing {

Canvas::Canvas(int w, int h, double scale)
    : image(w, h, QImage::Format_RGB32), target(nullptr) {
    image.fill(Qt::white);
    painter.begin(&image);
    painter.scale(scale, scale);
    target = PainterTarget(&painter);
}

Canvas::~Canvas() {
    if (painter.isActive()) painter.end();
}

QImage unrotate(const QImage& image, int rotation) {
    if (rotation == 0) return image;
    QTransform t;
    t.rotate(-rotation);
    return image.transformed(t);
}

Decoded decode(const QImage& image, const std::string& formats, bool addon, bool pure) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    if (!formats.empty()) hints.setFormats(ZXing::BarcodeFormatsFromString(formats));
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    hints.setIsPure(pure);
    if (addon) hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
    const auto r = ZXing::ReadBarcode(view, hints);
    Decoded d;
    d.ok = r.isValid();
    d.format = ZXing::ToString(r.format());
    d.text = r.text();
    return d;
}

int dark_pixels(const QImage& image, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = std::max(0, y1); y < std::min(image.height(), y2); ++y)
        for (int x = std::max(0, x1); x < std::min(image.width(), x2); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++n;
    return n;
}

} // namespace kv::testing

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Fonts and text measuring need a Qt application object.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "kv_barcode_paint_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) app_ = new QGuiApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QGuiApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_qt_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
