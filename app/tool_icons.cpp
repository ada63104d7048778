/*
 * Makes the tool bar icons, drawing each on a transparent square pixmap with a painter that lives
 * for one call, so a pen, brush or hint set for one picture cannot reach the next. Drawing tools
 * are chosen by number and commands by CommandIcon, where common ones come from the application
 * style instead. A command id is first turned into its CommandIcon through the command table.
 * Everything here needs a running QApplication.
 */
#include "app/tool_icons.h"

#include "app/commands.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace kv {

namespace {
// The coordinates below are written for 24 pixels. A larger value alone would widen the canvas and
// leave the drawings at their old size in its upper left.
constexpr int kSize = 24;

// The fill is required: a new QPixmap starts with undefined content, which would show wherever an
// icon draws nothing.
QPixmap blank()
{
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    return pm;
}

// Each bar is followed by a one pixel gap, so the ten bars span 24 pixels: 15 of bar and 9 gaps
// between them. Whatever passes the pixmap's edge is clipped.
void bars(QPainter& p, int x, int y, int h)
{
    const int widths[] = {1, 2, 1, 1, 3, 1, 2, 1, 1, 2};
    for (int w : widths) {
        p.fillRect(x, y, w, h, Qt::black);
        x += w + 1;
    }
}
} // namespace

// Accepts 0 to 14; any other number draws nothing and gives a fully transparent icon.
QIcon drawing_tool_icon(int button)
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(20, 20, 20), 1.5));
    const QRectF box(4, 6, 16, 12);
    switch (button) {
    case 0: {
        QPainterPath arrow;
        arrow.moveTo(7, 3);
        arrow.lineTo(7, 19);
        arrow.lineTo(11, 15);
        arrow.lineTo(14, 21);
        arrow.lineTo(16, 20);
        arrow.lineTo(13, 14);
        arrow.lineTo(18, 14);
        arrow.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(arrow);
        break;
    }
    case 1:
        p.setRenderHint(QPainter::Antialiasing, false);
        bars(p, 3, 4, 14);
        p.setFont(QFont(p.font().family(), 5));
        p.drawText(QRect(0, 18, kSize, 6), Qt::AlignCenter, "123");
        break;
    case 2:
        p.setRenderHint(QPainter::Antialiasing, false);
        // Modulo 3 the sum reduces to r * (c + 1), so row 3 and columns 2 and 5 stay empty, while
        // the top row and left column are always filled. For example r = 1, c = 2 gives 7 + 6 + 2
        // = 15, which is left out; r = 1, c = 1 gives 11, which is drawn.
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                if ((r * 7 + c * 3 + r * c) % 3 != 0 || r == 0 || c == 0)
                    p.fillRect(4 + c * 3, 4 + r * 3, 3, 3, Qt::black);
        break;
    case 3: p.drawLine(QPointF(4, 19), QPointF(20, 5)); break;
    case 4: {
        QPainterPath curve;
        curve.moveTo(3, 17);
        curve.cubicTo(8, 0, 14, 26, 21, 7);
        p.drawPath(curve);
        break;
    }
    case 5: p.drawEllipse(box); break;
    case 6: p.drawRect(box); break;
    case 7: {
        QPolygonF d;
        d << QPointF(12, 4) << QPointF(21, 12) << QPointF(12, 20) << QPointF(3, 12);
        p.drawPolygon(d);
        break;
    }
    case 8: {
        QPolygonF poly;
        poly << QPointF(4, 18) << QPointF(6, 6) << QPointF(14, 4) << QPointF(20, 11) << QPointF(15, 20);
        p.drawPolygon(poly);
        break;
    }
    case 9:
        p.drawRect(box);
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(12, 6), QPointF(12, 18));
        break;
    case 10: {
        QLinearGradient g(box.topLeft(), box.topRight());
        g.setColorAt(0, QColor(30, 80, 200));
        g.setColorAt(1, Qt::white);
        p.setBrush(g);
        p.drawRect(box);
        break;
    }
    case 11:
        // The lines lie at y = 6, 10, 14 and 18; the last stops at x = 14, like the short end of a
        // paragraph.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(4, 6 + i * 4), QPointF(i == 3 ? 14 : 20, 6 + i * 4));
        break;
    case 12: {
        QFont f = p.font();
        // A size in pixels keeps the letter in proportion to the 24 pixel square whatever the
        // screen's resolution in dots per inch.
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, "A");
        break;
    }
    case 13:
        // The frame comes first, while the pen is set and no brush is; the shapes after it are
        // filled without an outline.
        p.drawRect(box);
        p.setBrush(QColor(60, 140, 60));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF() << QPointF(5, 17) << QPointF(10, 10) << QPointF(14, 15) << QPointF(16, 12)
                                  << QPointF(19, 17));
        p.setBrush(QColor(230, 180, 0));
        p.drawEllipse(QPointF(16, 9), 1.5, 1.5);
        break;
    case 14:
        p.drawEllipse(QRectF(5, 3, 14, 5));
        p.drawLine(QPointF(5, 5.5), QPointF(5, 18));
        p.drawLine(QPointF(19, 5.5), QPointF(19, 18));
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
        // 180 degrees and running 180 more draws the lower half of the ellipse, which joins the
        // two sides.
        p.drawArc(QRectF(5, 15, 14, 5), 180 * 16, 180 * 16);
        break;
    default: break;
    }
    // Painting must end before the icon takes the pixmap, as the painter is otherwise still active
    // on it when it is copied.
    p.end();
    return QIcon(pm);
}

QIcon command_icon(CommandIcon icon)
{
    // The style is read at each call, so an icon already handed out does not follow a later change
    // of style.
    QStyle* style = QApplication::style();
    switch (icon) {
    case CommandIcon::new_file: return style->standardIcon(QStyle::SP_FileIcon);
    case CommandIcon::open: return style->standardIcon(QStyle::SP_DialogOpenButton);
    case CommandIcon::save: return style->standardIcon(QStyle::SP_DialogSaveButton);
    case CommandIcon::undo: return style->standardIcon(QStyle::SP_ArrowBack);
    case CommandIcon::redo: return style->standardIcon(QStyle::SP_ArrowForward);
    case CommandIcon::trash: return style->standardIcon(QStyle::SP_TrashIcon);
    case CommandIcon::help: return style->standardIcon(QStyle::SP_DialogHelpButton);
    // Not an error: the pictures the style does not supply are drawn below.
    default: break;
    }
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    switch (icon) {
    case CommandIcon::scissors:
        p.drawEllipse(QPointF(8, 17), 3, 3);
        p.drawEllipse(QPointF(16, 17), 3, 3);
        p.drawLine(QPointF(9, 14), QPointF(16, 3));
        p.drawLine(QPointF(15, 14), QPointF(8, 3));
        break;
    case CommandIcon::two_sheets:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 3, 10, 13));
        // Drawn second and filled white, so it hides the corner of the first sheet where the two
        // overlap.
        p.drawRect(QRectF(9, 8, 10, 13));
        break;
    case CommandIcon::stepped_sheets:
        // Two sheets, the copy stepped down and right of the first.
        p.setBrush(QColor(200, 220, 245));
        p.drawRect(QRectF(3, 3, 12, 12));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 9, 12, 12));
        break;
    case CommandIcon::clipboard:
        p.setBrush(QColor(200, 160, 90));
        p.drawRect(QRectF(5, 4, 14, 17));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 9, 10, 12));
        break;
    case CommandIcon::zoom_in:
    case CommandIcon::zoom_out:
    case CommandIcon::zoom_area:
    case CommandIcon::zoom_actual:
        p.drawEllipse(QPointF(10, 10), 6, 6);
        // The thick pen is for the handle alone and is put back before the signs in the lens. The
        // handle starts at (14.5, 14.5), about 6.4 from the centre, just outside the circle's
        // radius of 6.
        p.setPen(QPen(QColor(30, 30, 30), 3));
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        p.setPen(QPen(QColor(30, 30, 30), 1.5));
        // Of the four icons that get here this leaves zoom_in and zoom_out: both get the level
        // stroke, and the upright one below turns it into a plus.
        if (icon != CommandIcon::zoom_area && icon != CommandIcon::zoom_actual)
            p.drawLine(QPointF(7, 10), QPointF(13, 10));
        if (icon == CommandIcon::zoom_in)
            p.drawLine(QPointF(10, 7), QPointF(10, 13));
        if (icon == CommandIcon::zoom_area)
            p.drawRect(QRectF(7, 7, 6, 6));
        if (icon == CommandIcon::zoom_actual) {
            QFont f = p.font();
            f.setPixelSize(7);
            p.setFont(f);
            p.drawText(QRectF(4, 4, 12, 12), Qt::AlignCenter, "1:1");
        }
        break;
    case CommandIcon::print_preview:
    case CommandIcon::printer:
        // The grey body goes first so that the white sheets cover it; the lower one overlaps it
        // from y = 15 to 17.
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(QRectF(3, 9, 18, 8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 10, 6));
        p.drawRect(QRectF(7, 15, 10, 6));
        if (icon == CommandIcon::print_preview) {
            // Without this the white brush would fill the circle and hide the printer behind it.
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(16, 16), 4, 4);
        }
        break;
    case CommandIcon::barcodes:
        p.setRenderHint(QPainter::Antialiasing, false);
        bars(p, 2, 2, 8);
        bars(p, 6, 13, 8);
        break;
    // The plain square stands for CommandIcon::none and for any value without a picture above.
    default: p.drawRect(QRectF(5, 5, 14, 14)); break;
    }
    p.end();
    return QIcon(pm);
}

// An id with no row in the table is treated as CommandIcon::none, so the caller always gets a
// visible picture.
QIcon command_icon(int command)
{
    const CommandInfo* row = find_command(command);
    return command_icon(row != nullptr ? row->icon : CommandIcon::none);
}

// The disabled rendering becomes the new icon's normal picture, so it looks grey even on a button
// that is still enabled.
QIcon greyed_icon(const QIcon& icon)
{
    return QIcon(icon.pixmap(kSize, kSize, QIcon::Disabled));
}

} // namespace kv
