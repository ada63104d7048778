#include "platform/ui/caption_fit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace kv::ui {

namespace {

QString drawn_text(QString text, bool mnemonic)
{
    if (!mnemonic)
        return text;
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

int widest_line(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

QList<QWidget*> child_widgets(QWidget* w)
{
    QList<QWidget*> out;
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c != nullptr && !c->isWindow())
            out.push_back(c);
    return out;
}

// A plain holder of other controls, not a control with parts of its own (a combo's
// edit box, a spin box's line).
bool holds_controls(QWidget* w)
{
    if (qobject_cast<QGroupBox*>(w) || qobject_cast<QTabWidget*>(w) || qobject_cast<QStackedWidget*>(w))
        return true;
    const QMetaObject* m = w->metaObject();
    if (m != &QWidget::staticMetaObject && m != &QFrame::staticMetaObject && m != &QLabel::staticMetaObject)
        return false;
    return !child_widgets(w).isEmpty();
}

bool laid_out(QWidget* w)
{
    QWidget* p = w->parentWidget();
    if (p == nullptr || w->isWindow())
        return false;
    if (qobject_cast<QStackedWidget*>(p))
        return true;
    return p->layout() != nullptr && p->layout()->indexOf(w) >= 0;
}

int fit(QWidget* w);
int fit_holder(QWidget* w);

// Gives a control its layout places a least width that holds its caption.
void fit_laid_out(QWidget* w)
{
    const int need = fit(w);
    if (need <= 0 || need <= std::max(w->minimumSizeHint().width(), w->minimumWidth()))
        return;
    if (w->maximumWidth() < need)
        w->setMaximumWidth(need);
    w->setMinimumWidth(need);
}

// Moves and widens the children of a holder that places them at fixed coordinates. The
// width it then needs, or 0 when nothing moved.
int reflow(QWidget* holder)
{
    struct Place {
        QWidget* w;
        QRect at;
        int grow = 0;
        int shift = 0;
    };
    std::vector<Place> places;
    for (QWidget* c : child_widgets(holder))
        places.push_back({c, c->geometry()});
    for (Place& p : places) {
        const int need = fit(p.w);
        p.grow = std::max(0, need - p.at.width());
    }
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.at.x() < b.at.x(); });
    // Two controls share a row when their heights overlap by more than a slip of the hand.
    auto same_row = [](const QRect& a, const QRect& b) {
        return std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) >= 2;
    };
    constexpr int kSlip = 4;  // hand-placed neighbours may overlap that much
    bool moved = false;
    for (std::size_t i = 0; i < places.size(); ++i) {
        Place& p = places[i];
        for (std::size_t j = 0; j < i; ++j) {
            const Place& left = places[j];
            if (left.at.right() <= p.at.left() + kSlip && same_row(left.at, p.at))
                p.shift = std::max(p.shift, left.shift + left.grow);
        }
        moved = moved || p.shift != 0 || p.grow != 0;
    }
    if (!moved)
        return 0;
    // A frame drawn around others (a backdrop, a box of lines) reaches as far right as
    // the furthest of them moved.
    for (Place& frame : places) {
        int reach = frame.shift + frame.grow;
        for (const Place& inner : places)
            if (&inner != &frame && frame.at.contains(inner.at) && frame.at != inner.at)
                reach = std::max(reach, inner.shift + inner.grow);
        frame.grow = reach - frame.shift;
    }
    int furthest = 0, furthest_before = 0, nearest_left = holder->width();
    for (const Place& p : places) {
        const QRect to(p.at.x() + p.shift, p.at.y(), p.at.width() + p.grow, p.at.height());
        if (to != p.at)
            p.w->setGeometry(to);
        furthest = std::max(furthest, to.right() + 1);
        furthest_before = std::max(furthest_before, p.at.right() + 1);
        nearest_left = std::min(nearest_left, p.at.left());
    }
    // The holder's own right margin stays, within reason; one laid out by a layout has
    // no width of its own yet, so its left margin stands for it.
    const int margin = laid_out(holder) ? std::clamp(nearest_left, 0, 16)
                                        : std::clamp(holder->width() - furthest_before, 0, 16);
    return std::max(laid_out(holder) ? 0 : holder->width(), furthest + margin);
}

// Fits what lies inside the control and returns the width it needs (0: no need).
int fit(QWidget* w)
{
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        // The row of tabs asks for the width of every tab instead of scrolling them.
        tabs->setUsesScrollButtons(false);
        for (int i = 0; i < tabs->count(); ++i)
            fit_laid_out(tabs->widget(i));
        return tabs->minimumSizeHint().width();
    }
    if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
        for (int i = 0; i < stack->count(); ++i)
            fit_laid_out(stack->widget(i));
        return stack->minimumSizeHint().width();
    }
    if (!holds_controls(w))
        return caption_width(w);
    return fit_holder(w);
}

// Fits the controls a holder (a window, a frame, a page) holds; the width it needs.
int fit_holder(QWidget* w)
{
    if (QLayout* layout = w->layout()) {
        for (QWidget* c : child_widgets(w))
            if (layout->indexOf(c) >= 0)
                fit_laid_out(c);
            else
                fit(c);
        layout->invalidate();
        return std::max(layout->totalMinimumSize().width(), caption_width(w));
    }
    return std::max(reflow(w), caption_width(w));
}

} // namespace

int caption_width(const QWidget* control)
{
    auto* w = const_cast<QWidget*>(control);
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull() || l->wordWrap())
            return 0;
        int text = 0;
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(l->text());
            text = int(doc.idealWidth() + 0.99);
        } else {
            text = widest_line(l->fontMetrics(), drawn_text(l->text(), l->buddy() != nullptr));
        }
        return text + (l->width() - l->contentsRect().width()) + 2 * l->margin();
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        return static_cast<QAbstractButton*>(w)->text().isEmpty() ? 0 : w->sizeHint().width();
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        if (b->text().isEmpty())
            return 0;
        QStyle* s = b->style();
        return widest_line(b->fontMetrics(), drawn_text(b->text(), true)) + s->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
               2 * s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b) +
               (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (g->title().isEmpty())
            return 0;
        QStyleOptionGroupBox option;
        option.initFrom(g);
        option.text = g->title();
        option.lineWidth = 1;
        option.textAlignment = g->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
        return label.right() + 1 + std::max(label.left(), 0);
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable() || c->count() == 0)
            return 0;
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.editable = false;
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
        int widest = 0;
        for (int i = 0; i < c->count(); ++i)
            widest = std::max(widest, c->fontMetrics().horizontalAdvance(c->itemText(i)) +
                                          (c->itemIcon(i).isNull() ? 0 : c->iconSize().width() + 4));
        return widest + (c->width() - field.width());
    }
    return 0;
}

void fit_to_captions(QWidget* window)
{
    window->ensurePolished();
    for (QWidget* c : window->findChildren<QWidget*>())
        c->ensurePolished();
    const int need = fit_holder(window);
    if (need > window->width()) {
        if (window->minimumWidth() == window->maximumWidth())
            window->setFixedWidth(need);
        else if (window->layout() == nullptr)
            window->resize(need, window->height());
    }
    // A window given its size gives a wrapped text no more height than it has: it grows
    // to hold the lines its captions wrap into at its width. (A window that takes its
    // size from its layout gets the height for its width when it is shown.)
    if (QLayout* layout = window->layout();
        layout != nullptr && layout->hasHeightForWidth() && window->testAttribute(Qt::WA_Resized)) {
        const int height = layout->totalHeightForWidth(window->width());
        if (height > window->height()) {
            if (window->minimumHeight() == window->maximumHeight())
                window->setFixedHeight(height);
            else
                window->resize(window->width(), height);
        }
    }
}

} // namespace kv::ui
