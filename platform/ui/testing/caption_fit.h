#pragma once
// Captions a window shows cut short: each control's text measured with the control's own
// font and the room its style leaves for it, against the control's width; controls cut
// off by their parent; labels that run under another control. Every page of every tab
// and stack widget is looked at. One line per fault, naming the place, the control and
// the room it needs and has.

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace kv::ui::testing {

// The text as drawn: "&&" is one "&", a single "&" marks the mnemonic and is not drawn.
inline QString shown_text(QString text, bool mnemonic)
{
    if (!mnemonic)
        return text;
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// The widest line of a text (lines broken at "\n").
inline int text_width(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The lines a plain text wraps into at word ends within `width` pixels, as a
// word-wrapped label breaks it, the last one left out.
inline std::vector<QString> wrapped_lines(const QString& text, const QFont& font, int width)
{
    std::vector<QString> lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(width, 1));
            lines.push_back(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        if (!lines.empty())
            lines.pop_back();
    }
    return lines;
}

// wrapped_height: a word-wrapped label must have the height of every line it wraps into.
inline std::vector<std::string> cut_captions_shown(QWidget* window, const QString& where, bool wrapped_height = true)
{
    std::vector<std::string> out;
    auto name = [](QWidget* w) {
        // A tab widget's own bar is named by the tab widget.
        QWidget* named = qobject_cast<QTabBar*>(w) && qobject_cast<QTabWidget*>(w->parentWidget()) ? w->parentWidget() : w;
        return QString::fromLatin1(w->metaObject()->className()) + " \"" + named->objectName() + "\"";
    };
    auto report = [&](QWidget* w, const QString& what) { out.push_back((where + ": " + name(w) + " " + what).toStdString()); };
    auto needs = [&](QWidget* w, const QString& text, int need, int has) {
        if (need > has)
            report(w, QString("\"%1\" needs %2 px, has %3").arg(text).arg(need).arg(has));
    };
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisible() || w->isWindow())
            continue;
        // Cut off at a side by a parent.
        QRect shown(w->mapToGlobal(QPoint(0, 0)), w->size());
        for (QWidget* a = w->parentWidget(); a != nullptr && !a->isWindow(); a = a->parentWidget())
            shown &= QRect(a->mapToGlobal(QPoint(0, 0)), a->size());
        shown &= QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
        if (!shown.isEmpty() && shown.width() < w->width() && !qobject_cast<QTabBar*>(w) &&
            (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w) ||
             qobject_cast<QComboBox*>(w)))
            report(w, QString("is cut off by its parent (%1 of %2 px shown)").arg(shown.width()).arg(w->width()));

        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || !l->pixmap().isNull())
                continue;
            const QRect box = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            if (l->wordWrap()) {
                // Room for every line it wraps into.
                const int need = l->heightForWidth(l->width());
                if (wrapped_height && need > l->height())
                    report(l, QString("\"%1\" wraps into %2 px of height, has %3").arg(l->text()).arg(need).arg(l->height()));
                // A line that ends in an opening bracket leaves what it holds on the next.
                for (const QString& line : wrapped_lines(l->text(), l->font(), box.width()))
                    if (line.trimmed().endsWith(QLatin1Char('(')) || line.trimmed().endsWith(QChar(0xFF08)))
                        report(l, QString("\"%1\" wraps after its bracket: \"%2\"").arg(l->text(), line.trimmed()));
                continue;
            }
            int need = 0;
            if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) {
                QTextDocument doc;
                doc.setDefaultFont(l->font());
                doc.setDocumentMargin(0);
                doc.setHtml(l->text());
                need = int(doc.idealWidth() + 0.99);
            } else {
                need = text_width(l->fontMetrics(), shown_text(l->text(), l->buddy() != nullptr));
            }
            needs(l, l->text(), need, box.width());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty() || qobject_cast<QTabBar*>(b->parentWidget()) || qobject_cast<QToolButton*>(b))
                continue;
            const QString text = shown_text(b->text(), true);
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
                // The indicator, the space after it and the text, as the style sizes them.
                needs(b, b->text(), b->sizeHint().width(), b->width());
            } else {
                // The text within the style's margins and frame (not its least width).
                QStyle* s = b->style();
                const int need = text_width(b->fontMetrics(), text) + s->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                                 2 * s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b) +
                                 (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
                needs(b, b->text(), need, b->width());
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (g->title().isEmpty())
                continue;
            QStyleOptionGroupBox option;
            option.initFrom(g);
            option.text = g->title();
            option.lineWidth = 1;
            option.textAlignment = g->alignment();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            if (g->isCheckable())
                option.subControls |= QStyle::SC_GroupBoxCheckBox;
            const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
            needs(g, g->title(), label.right() + 1 + label.left(), g->width());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->isEditable())
                continue;
            QStyleOptionComboBox option;
            option.initFrom(c);
            option.editable = false;
            const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
            // The chosen item as the field shows it (the list itself widens to its items;
            // many lists hold names of the user's own, fonts, fields and tables).
            const int i = c->currentIndex();
            if (i >= 0 && !c->itemText(i).isEmpty())
                needs(c, c->itemText(i),
                      c->fontMetrics().horizontalAdvance(c->itemText(i)) +
                          (c->itemIcon(i).isNull() ? 0 : c->iconSize().width() + 4),
                      field.width());
        } else if (auto* header = qobject_cast<QHeaderView*>(w); header && header->orientation() == Qt::Horizontal) {
            // A column heading within its section and the style's margins on either side.
            QAbstractItemModel* model = header->model();
            for (int i = 0; model != nullptr && i < header->count(); ++i) {
                if (header->isSectionHidden(i) || header->sectionSize(i) == 0)
                    continue;
                const QString text = model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                const int need = text_width(header->fontMetrics(), text) +
                                 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                needs(header, "column " + QString::number(i) + " " + text, need, header->sectionSize(i));
            }
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (QToolButton* arrow : bar->findChildren<QToolButton*>())
                if (arrow->isVisible()) {
                    report(bar, "scrolls its tabs: some are out of sight");
                    break;
                }
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i))
                    continue;
                QStyleOptionTab option;
                option.initFrom(bar);
                option.shape = bar->shape();
                option.rect = bar->tabRect(i);
                option.text = bar->tabText(i);
                const QRect text = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
                needs(bar, bar->tabText(i), bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(i)).width(),
                      text.width());
            }
        }
    }
    // A label's text running under another control that is not its own parent or child.
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull() || Qt::mightBeRichText(l->text()))
            continue;
        const QRect box = l->contentsRect();
        const int need = std::min(text_width(l->fontMetrics(), shown_text(l->text(), l->buddy() != nullptr)), box.width());
        const int left = (l->alignment() & Qt::AlignRight)     ? box.right() - need + 1
                         : (l->alignment() & Qt::AlignHCenter) ? box.left() + (box.width() - need) / 2
                                                               : box.left();
        const QRect text(l->mapToGlobal(QPoint(left, box.top())), QSize(need, box.height()));
        for (QWidget* w : all) {
            if (w == l || !w->isVisible() || w->isWindow() || w->isAncestorOf(l) || l->isAncestorOf(w))
                continue;
            // Only what is drawn over the label: a control made after it, or a sibling's child.
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w) && !w->inherits("QLineEdit") &&
                !w->inherits("QAbstractSpinBox"))
                continue;
            const QRect other(w->mapToGlobal(QPoint(0, 0)), w->size());
            if (other.intersects(text))
                report(l, "\"" + l->text() + "\" runs under " + name(w));
        }
    }
    return out;
}

// Faults one a line, for a failure that shows them all.
inline std::string joined_lines(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& l : lines)
        all += l + "\n";
    return all;
}

// Every page of every tab or stack widget in turn (each current page restored), then
// the window as it was.
inline std::vector<std::string> cut_captions(QWidget* window, const QString& where,
                                             const std::function<void()>& settle = {})
{
    std::vector<std::string> out = cut_captions_shown(window, where);
    auto add = [&out](const std::vector<std::string>& more) {
        for (const auto& m : more)
            if (std::find(out.begin(), out.end(), m) == out.end())
                out.push_back(m);
    };
    for (QStackedWidget* stack : window->findChildren<QStackedWidget*>()) {
        if (!stack->isVisible())
            continue;
        auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
        const int current = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            if (i == current || (tabs != nullptr && !tabs->isTabVisible(i)))
                continue;
            if (tabs != nullptr)
                tabs->setCurrentIndex(i);
            else
                stack->setCurrentIndex(i);
            if (settle)
                settle();
            const QString page = tabs != nullptr && !tabs->tabText(i).isEmpty() ? tabs->tabText(i) : stack->widget(i)->objectName();
            add(cut_captions_shown(window, where + " / " + page));
        }
        if (tabs != nullptr)
            tabs->setCurrentIndex(current);
        else
            stack->setCurrentIndex(current);
        if (settle)
            settle();
    }
    return out;
}

} // namespace kv::ui::testing
