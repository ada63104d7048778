/*
 * Gives the property pages their layout and named controls, and lets handlers reach those controls
 * by name. A page builder makes controls with small factory functions, which name and register
 * them, and places them with Form, whose row counter moves on as rows are added. Handlers later
 * find the same controls through `ctl` and use the accessors at the end. These tolerate a missing
 * control: readers return a default and writers do nothing. Since a lookup takes only a name,
 * names must not repeat between pages.
 */
#pragma once
// The building blocks of the property pages: a form of caption rows and the named,
// registered controls.

#include "panels/panel_state.h"
#include "panels/property_panel.h"
#include "panels/numbers.h"
#include "panels/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

namespace kv::panels::page_form {

// Stands for no colour. As a signed value it is -16777216, outside 0 to 0xFFFFFF, so it cannot be
// confused with black or white.
inline constexpr int32_t kNone = static_cast<int32_t>(0xFF000000u);

inline QString q(const char* text) { return QString::fromUtf8(text); }

// The control must have its object name before this call, because only the pointer is passed on.
template <typename T>
inline T* reg(T* control)
{
    register_control(control);
    return control;
}

// A page laid out as rows of caption and control below the size group.
class Form {
public:
    // `top` keeps room for the size group. Pages built on `scrolled()` pass 0, as the outer layout
    // there already leaves the 70 pixels.
    explicit Form(QWidget* page, int top = 70) : page_(page), grid_(new QGridLayout(page))
    {
        grid_->setContentsMargins(6, top, 6, 6);
        grid_->setVerticalSpacing(4);
    }
    QWidget* page() const { return page_; }
    void section(const char* caption) { grid_->addWidget(new QLabel(q(caption), page_), row_++, 0, 1, 2); }
    // A null caption lets the control span both columns. With a caption in row 3 the label goes to
    // (3, 0) and the control to (3, 1), and only then does the counter become 4.
    void add(const char* caption, QWidget* w)
    {
        if (caption != nullptr)
            grid_->addWidget(new QLabel(q(caption), page_), row_, 0);
        grid_->addWidget(w, row_++, caption != nullptr ? 1 : 0, 1, caption != nullptr ? 1 : 2);
    }
    void pair(QWidget* a, QWidget* b)
    {
        grid_->addWidget(a, row_, 0);
        grid_->addWidget(b, row_++, 1);
    }
    // Call this last: the first unused row gets the stretch and takes the spare height, so the
    // rows above stay together.
    void end() { grid_->setRowStretch(row_, 1); }

private:
    QWidget* page_;
    QGridLayout* grid_;
    int row_ = 0;
};

// A page whose rows scroll below the size group, for pages taller than the panel.
inline QWidget* scrolled(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 70, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* inner = new QWidget(scroll);
    scroll->setWidget(inner);
    return inner;
}

// Widgets two a row, so that four radios fit the narrow panel.
inline QWidget* two_columns(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget(parent);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    // The fifth widget, i = 4, lands in row 2, column 0.
    int i = 0;
    for (QWidget* c : widgets) {
        c->setParent(w);
        g->addWidget(c, i / 2, i % 2);
        ++i;
    }
    return w;
}

// Combos of a scrolled page shrink with the panel instead of widening the page.
inline void fit_to_panel(QWidget* inner)
{
    // Reaches only combos that exist at the time of the call, so it belongs after the page is
    // filled.
    for (QComboBox* c : inner->findChildren<QComboBox*>()) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(6);
    }
}

// Items carry their code as item data, so a handler reads `currentData()` for the code; the index
// is only the place in the list.
template <std::size_t N>
inline QComboBox* code_combo(QWidget* parent, const char* name, const std::array<CodeItem, N>& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(q(name));
    for (const CodeItem& item : items)
        c->addItem(q(item.text), item.code);
    c->setCurrentIndex(0);
    return reg(c);
}

inline NumberBox* number_box(QWidget* parent, const char* name, const char* text, bool spinner = true)
{
    auto* b = new NumberBox(q(name), parent, spinner);
    b->setText(q(text));
    return reg(b);
}

inline ColourButton* colour_button(QWidget* parent, const char* name, int32_t colour = 0)
{
    auto* b = new ColourButton(q(name), parent);
    b->set_colour(colour);
    return reg(b);
}

inline QCheckBox* check_box(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QCheckBox(q(caption), parent);
    b->setObjectName(q(name));
    return reg(b);
}

inline QRadioButton* radio(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QRadioButton(q(caption), parent);
    b->setObjectName(q(name));
    return reg(b);
}

inline QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(q(caption), parent);
    b->setObjectName(q(name));
    return reg(b);
}

// Controls by name, read and written.
inline QLineEdit* box(const char* name) { return ctl<QLineEdit>(name); }
inline double box_number(const char* name)
{
    QLineEdit* b = box(name);
    return b != nullptr ? read_number(b->text().toStdString()) : 0.0;
}
inline void set_box(const char* name, const std::string& text)
{
    // A DataBox takes its text through `show_text`, so it is tried before the plain edit box.
    if (auto* d = ctl<DataBox>(name))
        d->show_text(QString::fromStdString(text));
    else if (QLineEdit* b = box(name))
        b->setText(QString::fromStdString(text));
}
inline bool checked(const char* name)
{
    auto* b = ctl<QAbstractButton>(name);
    return b != nullptr && b->isChecked();
}
// `setChecked` sends no `clicked`, so handlers wired to that signal stay quiet while values are
// loaded.
inline void set_checked(const char* name, bool on)
{
    if (auto* b = ctl<QAbstractButton>(name))
        b->setChecked(on);
}
inline void set_enabled(const char* name, bool on)
{
    if (auto* w = ctl<QWidget>(name))
        w->setEnabled(on);
}
inline void set_visible(const char* name, bool on)
{
    if (auto* w = ctl<QWidget>(name))
        w->setVisible(on);
}
inline void select_item(const char* combo, int index)
{
    // An index outside the list clears the selection.
    if (auto* c = ctl<QComboBox>(combo))
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}
// The combo box's prefix search: the first item whose text begins with `text`, any case.
inline int select_by_prefix(QComboBox* c, const QString& text)
{
    if (c == nullptr)
        return -1;
    // For "ar" both "Arial" and "Arial Black" match, and the earlier one in the list wins. Without
    // a match the selection stays as it was.
    for (int i = 0; i < c->count(); ++i)
        if (c->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            c->setCurrentIndex(i);
            return i;
        }
    return -1;
}
} // namespace kv::panels::page_form
