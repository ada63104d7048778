/*
 * Shows the font, colours and text of the selected text object in a modal dialog and writes them
 * back on OK. open_font_properties_window builds the dialog, has on_created fill it from the
 * object, then runs it. on_created also records what was shown, and on_confirm compares against
 * that record to tell a user's change from a value the controls could not show exactly. OK works
 * on a copy of the properties, so a refused entry leaves the object alone, and only a real change
 * leads to a redraw and an undo snapshot.
 */
#include "panels/font_window.h"

#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "vardata/text_eval.h"

#include "panels/numbers.h"
#include "panels/panel_state.h"
#include "panels/property_panel.h"
#include "panels/widgets.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/ui_state.h"
#include "render/date_time.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace kv::panels {

// Set by on_created from the object and read by validate_serial_start. Being globals, they
// describe the window filled last.
int32_t g_font_window_serial_style = 0;
int32_t g_font_window_content_mode = 0;

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

} // namespace

// Only builds the controls and connects them; nothing from the document is shown until on_created
// runs. Qt's parent links own the widgets, so the member pointers are never deleted here.
FontPropertiesWindow::FontPropertiesWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("FontPropertiesWindow");
    setWindowTitle(q("字体属性设置"));
    auto* outer = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("高级选择夹1");
    auto* page = new QWidget;
    page->setObjectName("字体属性");
    auto* grid = new QGridLayout(page);
    // The label uses r and the control beside it uses r++, so each pair shares a row and the
    // counter moves on after the control.
    int r = 0;
    face_combo = new QComboBox(page);
    face_combo->setObjectName("高级字体组合框");
    face_combo->setMinimumWidth(180);
    grid->addWidget(new QLabel(q("字体:"), page), r, 0);
    grid->addWidget(face_combo, r++, 1);
    size_combo = new QComboBox(page);
    size_combo->setObjectName("高级字号组合框");
    size_combo->setEditable(true);
    // A size typed by hand must not become a list item: on_created and on_confirm both rely on
    // item positions that stay put.
    size_combo->setInsertPolicy(QComboBox::NoInsert);
    // The text is what the user sees, which may be a Chinese size name, and the points go along as
    // item data. Choosing 小四 therefore yields 12.
    for (const FontSizeItem& item : FONT_SIZE_ITEMS)
        size_combo->addItem(q(item.text), item.points);
    size_combo->setCurrentIndex(-1);
    grid->addWidget(new QLabel(q("字号:"), page), r, 0);
    grid->addWidget(size_combo, r++, 1);
    style_bar = new QToolBar(page);
    style_bar->setObjectName("高级字型工具条");
    const char* captions[] = {"加粗", "斜体", "下划线"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = style_bar->addAction(q(captions[i]));
        a->setObjectName(QString("高级字型工具条_%1").arg(i));
        a->setCheckable(true);
    }
    // A tool bar outside a main window folds actions it thinks it lacks room for into an
    // extension that re-lays the row out under the mouse: it gets the room it asks for.
    style_bar->setMovable(false);
    style_bar->setFloatable(false);
    style_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Has to follow the actions and the text-only style, since both decide the size hint.
    style_bar->setMinimumSize(style_bar->sizeHint());
    style_bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    grid->addWidget(new QLabel(q("字型:"), page), r, 0);
    grid->addWidget(style_bar, r++, 1, Qt::AlignLeft);
    text_colour = new ColourButton("高级字颜色", page);
    grid->addWidget(new QLabel(q("文字颜色:"), page), r, 0);
    grid->addWidget(text_colour, r++, 1);
    back_colour = new ColourButton("高级字背景色", page);
    grid->addWidget(new QLabel(q("背景颜色:"), page), r, 0);
    grid->addWidget(back_colour, r++, 1);
    content_box = new QLineEdit(page);
    content_box->setObjectName("高级字内容框");
    grid->addWidget(new QLabel(q("文字内容:"), page), r, 0);
    grid->addWidget(content_box, r++, 1);
    sample = new QLabel(q("样式ABCabc01"), page);
    sample->setObjectName("字体演示标签");
    sample->setMinimumHeight(40);
    grid->addWidget(sample, r++, 0, 1, 2);
    tabs->addTab(page, q("字体属性"));
    outer->addWidget(tabs);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(q("确定(&O)"), this);
    ok->setObjectName("确认");
    ok->setDefault(true);
    auto* cancel = new QPushButton(q("取消(&C)"), this);
    cancel->setObjectName("取消");
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    // The button does not accept the dialog itself: on_confirm may refuse an entry and keep the
    // window open.
    connect(ok, &QPushButton::clicked, this, [this] { on_confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { on_cancel(); });
    // activated fires for the user's choice only, not for setCurrentIndex, so on_created calls
    // show_face_sample itself. toggled below fires for setChecked too.
    connect(face_combo, &QComboBox::activated, this, [this](int) { show_face_sample(); });
    for (QAction* a : style_bar->actions())
        connect(a, &QAction::toggled, this, [this](bool) { show_sample_style(); });
    for (ColourButton* c : {text_colour, back_colour})
        connect(c, &ColourButton::colour_chosen, this, [this](std::int32_t) { show_sample_style(); });
}

void FontPropertiesWindow::show_sample_style()
{
    // Starting from the label's own font keeps the family and size that show_face_sample gave it.
    QFont f = sample->font();
    f.setBold(style_pressed(0));
    f.setItalic(style_pressed(1));
    f.setUnderline(style_pressed(2));
    sample->setFont(f);
    constexpr std::int32_t none = static_cast<std::int32_t>(0xFF000000u);
    QPalette p = sample->palette();
    // The mask leaves the 24 colour bits, with red in the lowest byte: 0x0000FF is shown as red.
    p.setColor(QPalette::WindowText, ui::colour_from_rgb(static_cast<std::uint32_t>(text_colour->colour()) & 0xFFFFFF));
    // Without a background colour the label must stop painting its own background; the palette
    // entry alone would not turn that off.
    sample->setAutoFillBackground(back_colour->colour() != none);
    if (back_colour->colour() != none)
        p.setColor(QPalette::Window, ui::colour_from_rgb(static_cast<std::uint32_t>(back_colour->colour()) & 0xFFFFFF));
    sample->setPalette(p);
}

// Edition 0 keeps the captions and the full size list. Others get translated captions and lose the
// last 15 sizes. Since that shortens the list, it must run before on_created looks for the
// object's size.
void FontPropertiesWindow::localise()
{
    if (text::edition_language() == 0)
        return;
    ui::translate_captions(this);
    for (int i = 0; i < 15 && size_combo->count() > 0; ++i)
        size_combo->removeItem(size_combo->count() - 1);
}

void FontPropertiesWindow::show_face_sample()
{
    QFont f = sample->font();
    f.setFamily(QString::fromStdString(gdi::resolve_face(face_combo->currentText().toStdString())));
    // The sample stays at 14 points whatever size is chosen; the size box has no effect on it.
    f.setPointSize(14);
    sample->setFont(f);
    show_sample_style();
}

// A number past the last button reads as not pressed; a negative one is not checked for and must
// not be passed.
bool FontPropertiesWindow::style_pressed(int button) const
{
    const QList<QAction*> actions = style_bar->actions();
    return button < actions.size() && actions[button]->isChecked();
}

// Meant to run once per window, after the constructor and before exec: a second call would list
// the faces twice. With no current object the controls stay empty and the opened_ values stay at
// their start.
void FontPropertiesWindow::on_created()
{
    localise();
    // Takes the faces already listed on the main panel, so both combo boxes offer the same names
    // in the same order.
    if (auto* main_faces = ctl<QComboBox>("字体组合框"))
        for (int i = 0; i < main_faces->count(); ++i)
            face_combo->addItem(main_faces->itemText(i));
    face_combo->setCurrentIndex(-1);
    show_face_sample();
    const LabelObject* o = current_object();
    if (o == nullptr)
        return;
    const TextProps t = o->shape.text;
    // A face that is not among the installed ones is still the object's: listed so that
    // it stays selected and OK keeps it.
    int face = face_combo->findText(QString::fromStdString(t.font.face), Qt::MatchExactly);
    if (face < 0 && !t.font.face.empty()) {
        face_combo->addItem(QString::fromStdString(t.font.face));
        face = face_combo->count() - 1;
    }
    face_combo->setCurrentIndex(face);
    text_colour->set_colour(t.text_colour);
    back_colour->set_colour(t.back_colour);
    // Date and time objects show the text their style gives for the current settings, not the
    // stored text. The field is closed for them further down.
    if (t.content_mode == CONTENT_DATE)
        content_box->setText(QString::fromStdString(render::format_date_text(t.date.style, t.date.day_offset)));
    else if (t.content_mode == CONTENT_TIME)
        content_box->setText(QString::fromStdString(render::format_time_text(t.time.style, t.time.minute_offset)));
    else
        content_box->setText(QString::fromStdString(t.text));
    int size_item = -1;
    // Searches from the end because a size can be listed twice, as a number and as a Chinese name
    // near the end of the list. For 12 the name 小四 wins; once localise has removed the names, "12"
    // is found.
    for (int i = size_combo->count() - 1; i >= 0; --i)
        if (std::fabs(size_combo->itemData(i).toDouble() - double(t.font_size)) <= 1e-7) {
            size_item = i;
            break;
        }
    // No match gives -1, and the box then shows the whole-point size as plain text. An object of
    // 10.5 with font.size 10 shows "10"; on_confirm keeps 10.5 because the text has not changed
    // since opening.
    size_combo->setCurrentIndex(size_item);
    if (size_item < 0)
        size_combo->setEditText(QString::number(t.font.size));
    const QList<QAction*> actions = style_bar->actions();
    actions[0]->setChecked(t.font.bold);
    actions[1]->setChecked(t.font.italic);
    actions[2]->setChecked(t.font.underline);
    if (t.content_mode == CONTENT_DATE || t.content_mode == CONTENT_TIME)
        content_box->setEnabled(false);
    // Taken after all controls are filled, so a later difference can only come from the user. The
    // size needs both position and text, because the box can be edited without moving the
    // position.
    opened_face_ = face_combo->currentIndex();
    opened_size_item_ = size_combo->currentIndex();
    opened_size_text_ = size_combo->currentText();
    g_font_window_serial_style = t.serial.style;
    g_font_window_content_mode = t.content_mode;
    show_sample_style();
}

// Returns 1 when the text may be stored and 0 after showing a message. Only serial objects are
// checked; an empty start passes, since there is no character to refuse.
int FontPropertiesWindow::validate_serial_start()
{
    if (g_font_window_content_mode != CONTENT_SERIAL)
        return 1;
    const std::string text = content_box->text().toStdString();
    // Goes byte by byte through UTF-8. A Chinese character consists of bytes above 0x7F, which
    // fall outside the ranges of styles 1 to 3. The first bad byte ends the check, so there is one
    // message at most.
    for (unsigned char c : text) {
        bool ok = true;
        std::string message;
        const std::string head = text::ui_text("输入数据不合法，应该在"), tail = text::ui_text("范围内！");
        switch (g_font_window_serial_style) {
        case 1:
            // Lower case is refused: "00FF" passes, "00ff" does not.
            ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
            message = head + " 0123456789ABCDEF " + tail;
            break;
        case 2:
            ok = c >= 'A' && c <= 'Z';
            message = text::ui_text("输入数据不合法，应该在 A~Z 范围内！");
            break;
        case 3:
            ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
            message = head + " 0123456789;A~Z " + tail;
            break;
        default: break;
        }
        if (!ok) {
            panel_services().show_message(message, ui::MessageIcon::Error);
            return 0;
        }
    }
    return 1;
}

// Checks first, then changes a copy, then stores it. Both refusals, of a serial start and of a
// size, return without closing the window, so the user can correct the entry.
void FontPropertiesWindow::on_confirm()
{
    if (validate_serial_start() == 0)
        return;
    LabelObject* o = editable_current_object();
    // The object is fetched anew and its kind checked, because shape.text only applies to a text
    // object. Otherwise the window closes as if cancelled.
    if (o == nullptr || o->shape.kind != OBJ_TEXT) {
        reject();
        return;
    }
    // A copy, so that the return on a bad size further down drops the face and colours already
    // taken over.
    TextProps t = o->shape.text;
    bool remeasure = false, resized = false;
    // An index of -1 means no face is selected and must not count as a choice.
    const bool face_changed = face_combo->currentIndex() != opened_face_ && face_combo->currentIndex() >= 0;
    const std::string face = face_combo->currentText().toStdString();
    if (face_changed && !face.empty() && face != t.font.face) {
        t.font.face = face;
        remeasure = true;
    }
    t.text_colour = text_colour->colour();
    t.back_colour = back_colour->colour();
    if (content_box->text().toStdString() != t.text)
        t.text = content_box->text().toStdString();
    const QString shown = size_combo->currentText();
    const bool size_changed = size_combo->currentIndex() != opened_size_item_ || shown != opened_size_text_;
    if (size_changed) {
        // Text that differs from the selected item was typed over it, so the text is parsed.
        // Otherwise the item's data counts, as a name like 小四 is no number.
        const bool typed = size_combo->currentIndex() < 0 || shown != size_combo->itemText(size_combo->currentIndex());
        const double size = typed ? read_number(shown.toStdString()) : size_combo->currentData().toDouble();
        // A size is above 0; the largest is the largest a font takes.
        if (!(size > 0) || size > 1638) {
            panel_services().show_message(text::ui_text("字号必须大于0！"), ui::MessageIcon::Error);
            size_combo->setFocus();
            return;
        }
        if (std::fabs(size - double(t.font_size)) > 1e-7) {
            // The whole-point size goes with the size as typed, fraction and all.
            t.font_size = static_cast<float>(size);
            // The whole-point size is rounded, with halves going up, and held at 1 or more: 30.5
            // gives 31, 0.3 gives 1.
            t.font.size = std::max<int32_t>(1, static_cast<int32_t>(std::lround(size)));
            remeasure = resized = true;
        }
    }
    t.font.bold = style_pressed(0);
    t.font.italic = style_pressed(1);
    t.font.underline = style_pressed(2);
    // Nothing changed, so the window closes without a redraw or an undo step.
    if (t == o->shape.text) {
        accept();
        return;
    }
    o->shape.text = t;
    // A new size sets the box from the font; a new face alone keeps the box.
    if (remeasure)
        vardata::refresh_text_object(designer::selected_index(), resized);
    // Redraw and snapshot come after the object is stored and measured again, so the undo step
    // holds the finished state.
    shell_draw_all_objects();
    push_undo_snapshot();
    accept();
}

void FontPropertiesWindow::on_cancel() { reject(); }

// The result says whether the window was opened, not whether OK was pressed: a cancel also gives
// true. The panel is reloaded only after OK, as a cancel stored nothing.
bool open_font_properties_window()
{
    const LabelObject* o = editable_current_object();
    if (o == nullptr || o->shape.kind != OBJ_TEXT)
        return false;
    FontPropertiesWindow window(shell_main_window());
    window.on_created();
    if (window.exec() == QDialog::Accepted)
        load_properties_to_panel(OBJ_TEXT);
    return true;
}

} // namespace kv::panels
