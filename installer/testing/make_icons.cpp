// Draws the icons of the program and its file types into ICO files: korvell.ico,
// newfile.ico (labels), xdb.ico (batch data), print.ico.
#include <QGuiApplication>
#include <QImage>
#include <QDir>
#include <QPainter>

#include <cstdio>

namespace {

// Paints a white page with bars and a coloured plate that carries the mark. Returns false when the
// image cannot be saved.
bool draw(const QString& path, QColor colour, const QString& mark)
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6, 3, 36, 42), 4, 4);
    // A few bars of a barcode.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Even entries are bars and odd ones gaps, and each step adds one more pixel. Starting at 11,
    // the bars land at x = 11, 16, 21, 27 and 32, the last ending at 33, inside the page's right
    // edge at 42.
    const int bars[] = {2, 1, 1, 2, 3, 1, 1, 2, 1};
    qreal x = 11;
    for (int i = 0; i < 9; ++i) {
        if (i % 2 == 0)
            p.drawRect(QRectF(x, 8, bars[i], 18));
        x += bars[i] + 1;
    }
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(9, 29, 30, 13), 3, 3);
    p.setPen(Qt::white);
    QFont f("Liberation Sans");
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(9, 29, 30, 13), Qt::AlignCenter, mark);
    // Painting has to be finished before the image is read for saving.
    p.end();
    return image.save(path, "ICO");
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing text needs Qt's font system, which exists only once a QGuiApplication does.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: korsetup_make_icons FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // The chain stops at the first icon that fails, so the later ones are not drawn.
    const bool ok = draw(folder + "/korvell.ico", QColor(30, 110, 200), "KV")
                    && draw(folder + "/newfile.ico", QColor(40, 150, 60), "KVD")
                    && draw(folder + "/xdb.ico", QColor(200, 120, 20), "XDB")
                    && draw(folder + "/print.ico", QColor(160, 40, 40), "PRN");
    return ok ? 0 : 1;
}
