#include "barcode/paint/painter_target.h"

#include <QFontMetrics>
#include <QPolygon>
#include <QString>

#include <algorithm>
#include <cmath>

namespace kv {

QColor colour_from_rgb(std::int32_t rgb) {
    const auto v = static_cast<std::uint32_t>(rgb);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

PainterTarget::PainterTarget(QPainter* painter, double units_per_point)
    : painter_(painter), units_per_point_(units_per_point) {
    set_font("宋体", 9, false, false);
}

void PainterTarget::set_fill_colour(std::int32_t colour) { fill_colour_ = colour; }

void PainterTarget::fill_rect(int x1, int y1, int x2, int y2) {
    if (!painter_ || fill_colour_ == kNoColour) return;
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (right == left || bottom == top) return;
    // Bars must keep hard edges: no antialiasing, no outline.
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->fillRect(QRectF(left, top, right - left, bottom - top), colour_from_rgb(fill_colour_));
    painter_->restore();
}

void PainterTarget::set_text_colour(std::int32_t colour) { text_colour_ = colour; }

void PainterTarget::set_font(const std::string& face, int size, bool bold, bool italic) {
    font_size_ = size;
    font_ = QFont(QString::fromStdString(face));
    font_.setPixelSize(std::max(1, int(std::lround(std::abs(size) * units_per_point_))));
    font_.setBold(bold);
    font_.setItalic(italic);
}

int PainterTarget::text_width(const std::string& text) {
    return QFontMetrics(font_).horizontalAdvance(QString::fromStdString(text));
}

int PainterTarget::text_height(const std::string& text) {
    (void)text;
    return QFontMetrics(font_).height();
}

void PainterTarget::write_text(int x, int y, const std::string& text) {
    if (!painter_ || text.empty()) return;
    painter_->save();
    painter_->setFont(font_);
    painter_->setPen(colour_from_rgb(text_colour_));
    painter_->translate(x, y);
    // Escapement turns counter-clockwise on a y-down surface.
    painter_->rotate(-angle_ / 10.0);
    painter_->drawText(0, QFontMetrics(font_).ascent(), QString::fromStdString(text));
    painter_->restore();
}

void PainterTarget::apply_shape_style() {
    if (pen_style_ == 0) {
        painter_->setPen(Qt::NoPen);
    } else {
        QPen pen(colour_from_rgb(pen_colour_));
        pen.setWidth(std::max(0, pen_width_));
        pen.setCosmetic(false);
        painter_->setPen(pen);
    }
    if (fill_style_ == 0 || fill_colour_ == kNoColour)
        painter_->setBrush(Qt::NoBrush);
    else
        painter_->setBrush(colour_from_rgb(fill_colour_));
}

void PainterTarget::draw_ellipse(int x1, int y1, int x2, int y2) {
    if (!painter_) return;
    painter_->save();
    apply_shape_style();
    painter_->drawEllipse(QRectF(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)));
    painter_->restore();
}

void PainterTarget::draw_polygon(const std::vector<std::pair<int, int>>& points) {
    if (!painter_ || points.empty()) return;
    QPolygon poly;
    for (const auto& [x, y] : points) poly << QPoint(x, y);
    painter_->save();
    apply_shape_style();
    painter_->drawPolygon(poly);
    painter_->restore();
}

} // namespace kv
