/*
 * Carries positions and sizes between the label and the boxes that show them, in both directions.
 * The show functions write the current guide line's or object's values into the boxes; the
 * handlers read the typed text, change the document through the apply functions and hand the
 * result to the redraw and the undo history. Label units are hundredths of a millimetre, and typed
 * positions are checked for range before they become floats. The build functions create the boxes,
 * register them under the names used for lookup and connect their signals. Focus-loss handlers do
 * nothing while ui::g_updating_controls is set.
 */
#include "panels/position_boxes.h"

#include "panels/numbers.h"
#include "panels/panel_state.h"
#include "panels/property_panel.h"
#include "panels/widgets.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "platform/text/shell_services.h"
#include "render/env.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/ui/ui_state.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QGridLayout>
#include <QMainWindow>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <cmath>

namespace kv::panels {

namespace {

QLineEdit* box(const char* name) { return ctl<QLineEdit>(name); }

// A box that is not found is skipped without a word, so callers need not check for it.
void write_box(const char* name, const std::string& text)
{
    if (QLineEdit* b = box(name))
        b->setText(QString::fromStdString(text));
}

// A missing box reads the same as an empty one.
std::string box_text(const char* name)
{
    QLineEdit* b = box(name);
    return b == nullptr ? std::string() : b->text().toStdString();
}

// Typed millimetres to label units, held as float32; a value a float cannot hold is no value.
bool to_label_units(double mm, float& units)
{
    // 12.34 mm becomes 1234 units.
    const double v = mm * 100.0;
    // NaN and infinity fail the first test. The bound of 1e9 also keeps the value inside a 32-bit
    // integer, and on refusal the caller's variable stays as it was.
    if (!std::isfinite(v) || std::fabs(v) > 1e9)
        return false;
    units = static_cast<float>(v);
    return true;
}

} // namespace

// A current guide line goes before the selected object; the object's corner is shown only when
// there is no such guide.
void show_selection_position()
{
    const int32_t guide = designer::current_guide();
    // The tests here take guide numbers as 1 to size(), with 0 for no current guide, so a number
    // equal to size() passes.
    if (guide > g_guide_lines.size())
        return;
    QLineEdit* left = box("状左边框");
    QLineEdit* top = box("状顶边框");
    if (left == nullptr || top == nullptr)
        return;
    // Both boxes are enabled first, because an earlier guide line may have left one of them
    // disabled.
    left->setEnabled(true);
    top->setEnabled(true);
    if (g_guide_lines.size() > 0 && guide != 0) {
        const GuideLine& g = g_guide_lines[guide];
        // A guide line has one coordinate. With a non-zero orientation it is an x, so the top box
        // is meaningless: it is disabled and set to zero; otherwise the left box is.
        if (g.orientation != 0) {
            left->setText(QString::fromStdString(format_position(g.position)));
            top->setEnabled(false);
            top->setText("0.00 mm");
        } else {
            left->setEnabled(false);
            left->setText("0.00 mm");
            top->setText(QString::fromStdString(format_position(g.position)));
        }
        return;
    }
    const LabelObject* o = current_object();
    if (o == nullptr)
        return;
    left->setText(QString::fromStdString(format_position(o->shape.corners[0].x)));
    top->setText(QString::fromStdString(format_position(o->shape.corners[0].y)));
}

// Moves a guide line only when guides exist and no object is selected, and does not go on to an
// object after that. Either text that does not convert refuses the whole move, before the document
// or the texts are touched.
int apply_typed_position(std::string& left, std::string& top)
{
    float x = 0, y = 0;
    const bool guides = g_guide_lines.size() > 0 && designer::selected_index() == 0 && designer::selection().empty();
    if (guides) {
        const int32_t guide = designer::current_guide();
        if (guide == 0 || guide > g_guide_lines.size())
            return 0;
        // Both texts have to convert, although the guide line uses just one of them.
        if (!to_label_units(read_position_number(left), x) || !to_label_units(read_position_number(top), y))
            return 0;
        left = format_position(x);
        top = format_position(y);
        GuideLine& g = g_guide_lines[guide];
        if (g.orientation != 0) {
            g.position = x;
            // The coordinate the guide does not have goes back to the text show_selection_position
            // gives it.
            top = "0.00 mm";
        } else {
            g.position = y;
            left = "0.00 mm";
        }
        shell_draw_all_objects();
        push_undo_snapshot();
        return 1;
    }
    LabelObject* o = editable_current_object();
    if (o == nullptr || !panel_services().label_open())
        return 0;
    if (!to_label_units(read_position_number(left), x) || !to_label_units(read_position_number(top), y))
        return 0;
    left = format_position(x);
    top = format_position(y);
    // Both corners are copied before anything moves, and both get the same shift, so the size is
    // kept. With corners (1000, 500) and (3000, 1500) and a typed left of 12.00 mm, dx is 200 and
    // the corners become 1200 and 3200.
    const PointF c1 = o->shape.corners[0], c2 = o->shape.corners[1];
    const float dx = static_cast<float>(double(x) - double(c1.x));
    const float dy = static_cast<float>(double(y) - double(c1.y));
    // An object already at the typed place causes no redraw and no undo step.
    if (dx == 0.0f && dy == 0.0f)
        return 0;
    const int32_t index = designer::selected_index();
    // Polygons and curves go through the canvas by index, so that their points travel with the
    // corners; for the other kinds the corners are all there is to move.
    if (o->shape.kind == OBJ_POLYGON)
        designer::g_canvas.move_polygon_points(index, c1.x + dx, c1.y + dy, c2.x + dx, c2.y + dy);
    else if (o->shape.kind == OBJ_CURVE)
        designer::g_canvas.move_curve_points(index, c1.x + dx, c1.y + dy, c2.x + dx, c2.y + dy);
    else
        o->shape.corners = {PointF{c1.x + dx, c1.y + dy}, PointF{c2.x + dx, c2.y + dy}};
    shell_draw_all_objects();
    push_undo_snapshot();
    return 1;
}

// Also serves to put the real size back over a typed one that was refused, as resize_to_typed_size
// does for a locked object.
void show_selection_size()
{
    const LabelObject* o = current_object();
    if (o == nullptr)
        return;
    const PointF a = o->shape.corners[0], b = o->shape.corners[1];
    designer::g_canvas.drag_rect = {a.x, a.y, b.x, b.y};
    const ui::UpdatingControls guard;
    // The corners may stand in either order, hence the absolute value: x of 3500 and 1000 is still
    // 25 mm.
    write_box("属性_总宽框", format_units_as_mm(std::fabs(double(b.x) - double(a.x))));
    write_box("属性_总高框", format_units_as_mm(std::fabs(double(b.y) - double(a.y))));
}

bool resize_to_typed_size()
{
    // The designer sizes every kind (a barcode by its module width); the panel adds the
    // lock and reads its boxes.
    const LabelObject* o = editable_current_object();
    if (o == nullptr || !panel_services().label_open()) {
        show_selection_size();
        return false;
    }
    // A copy, not a reference: the resize changes the record in place, and the result is found by
    // comparing the two.
    const ShapeRecord before = o->shape;
    designer::g_canvas.resize_to_typed_size(box_text("属性_总宽框"), box_text("属性_总高框"));
    const LabelObject* now = current_object();
    return now != nullptr && !(now->shape == before);
}

// The drag rectangle is in zoomed units here, so the zoom is divided out: 5000 units wide at zoom
// 2 is 2500 units, or 25 mm.
void show_live_size(int kind)
{
    QWidget* group = ctl<QWidget>("属性_总底");
    const designer::RectF r = designer::g_canvas.drag_rect;
    // A zoom of 0 or less counts as 1, which rules out a division by zero.
    const float zoom = g_zoom > 0 ? g_zoom : 1.0f;
    const std::string w = format_units_as_mm(std::fabs(double(r.x2) - double(r.x1)) / zoom);
    const std::string h = format_units_as_mm(std::fabs(double(r.y2) - double(r.y1)) / zoom);
    // A rectangle that rounds to nothing both ways, such as a plain click, leaves the boxes as
    // they are.
    if (w != "0.00" || h != "0.00") {
        if (kind == OBJ_DATA_SOURCE) {
            if (group != nullptr)
                group->hide();
        } else {
            if (group != nullptr)
                group->show();
            const ui::UpdatingControls guard;
            write_box("属性_总宽框", w);
            write_box("属性_总高框", h);
            box("属性_总宽框")->setEnabled(true);
            box("属性_总高框")->setEnabled(true);
            // A 2-D symbol is sized along its rows only, as its typed size is.
            if (kind == OBJ_2D_BARCODE) {
                auto* flat0 = ctl<QAbstractButton>("二维_条码0单选框");
                auto* flat180 = ctl<QAbstractButton>("二维_条码180单选框");
                // A symbol at 0 or 180 degrees gets its height box disabled, any other its width
                // box. Both were enabled just above, so a box disabled for an earlier symbol comes
                // back.
                const bool flat = (flat0 != nullptr && flat0->isChecked()) || (flat180 != nullptr && flat180->isChecked());
                box(flat ? "属性_总高框" : "属性_总宽框")->setEnabled(false);
            }
        }
    }
    panel_services().focus_main_canvas();
}

// ---------------------------------------------------------------------------------------------
// Handlers

namespace {

// With a current object both boxes are applied whichever was confirmed. Without one the number
// sizes the page, and only the given box's dimension is passed on.
void apply_size_boxes(bool width)
{
    if (current_object() != nullptr) {
        resize_to_typed_size();
        return;
    }
    const double v = read_number(box_text(width ? "属性_总宽框" : "属性_总高框"));
    const float mm = static_cast<float>(v);
    if (width)
        panel_services().update_page_setup(mm, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    else
        panel_services().update_page_setup(0, 0, mm, 1, 0, 0, 0, 0, 0, 0, 0, 0);
}

} // namespace

void on_size_spinner(bool width, int direction)
{
    const LabelObject* o = current_object();
    if (g_print_settings.pixel_driver && o != nullptr) {
        const int kind = o->shape.kind;
        const int rot = o->shape.barcode.rotation;
        // The bars' direction follows the rotation: at 0 or 180 the width buttons step the module,
        // at 90 or 270 the height buttons do. The other pair falls through to the 1 mm step below.
        const bool along_bars = kind == OBJ_BARCODE && (width ? (rot == 0 || rot == 180) : (rot == 90 || rot == 270));
        // The press steps the barcode's module width, as on its page's own spinner.
        if (along_bars || kind == OBJ_2D_BARCODE) {
            if (auto* module = ctl<NumberBox>(kind == OBJ_2D_BARCODE ? "二维条码窄单元值" : "条码窄单元值"))
                module->press_spinner(direction);
            return;
        }
    }
    const char* name = width ? "属性_总宽框" : "属性_总高框";
    {
        const ui::UpdatingControls guard;
        // One millimetre a press, "25.00" to "26.00"; a direction of 0 counts as up. The guard
        // ends with this block, so the size is applied outside it.
        write_box(name, format_two_decimals(read_number(box_text(name)) + (direction >= 0 ? 1.0 : -1.0)));
    }
    apply_size_boxes(width);
}

namespace {
// A size box the user typed into since its last apply; writes from code do not count.
bool g_typed[2] = {false, false};
} // namespace

void on_size_enter(bool width)
{
    // Cleared before applying: if that moves the focus away, the focus loss finds nothing typed
    // and does not apply the same text again.
    g_typed[width ? 0 : 1] = false;
    const char* name = width ? "属性_总宽框" : "属性_总高框";
    write_box(name, format_two_decimals(read_number(box_text(name))));
    apply_size_boxes(width);
}

void on_size_focus_lost(bool width)
{
    const char* name = width ? "属性_总宽框" : "属性_总高框";
    // Returns before the typed mark is cleared, so a focus loss during an update from code does
    // not use up the user's typing.
    if (ui::g_updating_controls != 0)
        return;
    const bool typed = g_typed[width ? 0 : 1];
    g_typed[width ? 0 : 1] = false;
    write_box(name, format_two_decimals(read_number(box_text(name))));
    // A size typed and left with Tab is applied like one confirmed with Enter. A box the
    // user did not type into applies nothing: the focus also leaves it while an object is
    // being drawn, and its text is then the drawing's, not the user's.
    if (g_skip_size_apply == 0 && typed)
        apply_size_boxes(width);
    // The skip holds for one focus loss. The typed mark is gone by then too, so the skipped text
    // is not applied later.
    g_skip_size_apply = 0;
}

void on_position_enter()
{
    const LabelObject* o = current_object();
    if (o != nullptr && (o->is_locked || password_locked(*o)))
        return;
    QTextEdit* e = ctl<QTextEdit>("文字编辑框");
    // Text still open in the editor is taken into the paragraph first and gets an undo step of its
    // own, apart from the move that follows.
    if (e != nullptr && e->isVisible() && !e->toPlainText().isEmpty()) {
        g_property_panel.reflow_paragraph();
        e->hide();
        push_undo_snapshot();
    }
    std::string left = box_text("状左边框");
    std::string top = box_text("状顶边框");
    // The boxes are rewritten only after a move; a refused text stays for the user to correct.
    if (apply_typed_position(left, top) != 0) {
        write_box("状左边框", left);
        write_box("状顶边框", top);
    }
    panel_services().focus_main_canvas();
}

void show_nudge_step()
{
    const ui::UpdatingControls guard;
    write_box("微调框", format_position(g_nudge_step));
}

void on_nudge_step_confirmed()
{
    // The box shows two decimals: its own text read back would round a finer step
    // (0.125 mm shown as "0.13 mm"), so only a changed text sets the step.
    const std::string typed = box_text("微调框");
    float step = g_nudge_step;
    if (typed != format_position(g_nudge_step) && to_label_units(read_position_number(typed), step)) {
        g_nudge_step = step;
        panel_services().store_nudge_step(step);
    }
    // Runs for refused texts too, so the box goes back to the step in force.
    show_nudge_step();
    panel_services().focus_main_canvas();
}

// ---------------------------------------------------------------------------------------------
// Building

namespace {

class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto* e = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, e, [e] { e->selectAll(); });
        return false;
    }
};

// A wheel turned over the width box hands the focus to the canvas, so a half-typed
// width is settled (focus loss) rather than left in the box.
class WheelFocusesCanvas : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel)
            panel_services().focus_main_canvas();
        // Returning false lets the wheel event go on to the box.
        return false;
    }
};

} // namespace

void build_position_bar(QMainWindow* window)
{
    auto* bar = new QToolBar(QString::fromUtf8("对齐工具条"), window);
    bar->setObjectName("对齐工具条组件");
    // A row of its own: sharing the main tool bar's row would push the boxes into the
    // overflow menu of a narrow window, where they cannot take the focus.
    window->addToolBarBreak(Qt::TopToolBarArea);
    window->addToolBar(Qt::TopToolBarArea, bar);
    // One filter serves both position boxes; as a child of the bar it lives as long as they do.
    auto* filter = new SelectAllOnFocus(bar);
    for (const char* name : {"状左边框", "状顶边框"}) {
        bar->addWidget(new QLabel(QString::fromUtf8(std::string(name) == "状左边框" ? " 左边(x): " : " 顶边(y): "), bar));
        auto* b = new NumberBox(QString::fromUtf8(name), bar, false);
        b->setFixedWidth(80);
        b->setText("0.00 mm");
        b->installEventFilter(filter);
        bar->addWidget(b);
        register_control(b);
        QObject::connect(b, &NumberBox::enter_pressed, b, [] { on_position_enter(); });
    }
    bar->addSeparator();
    bar->addWidget(new QLabel(QString::fromUtf8(" 微调: "), bar));
    auto* nudge = new NumberBox("微调框", bar, false);
    nudge->setFixedWidth(72);
    nudge->setText("0.00 mm");
    bar->addWidget(nudge);
    register_control(nudge);
    QObject::connect(nudge, &NumberBox::enter_pressed, nudge, [] { on_nudge_step_confirmed(); });
    // Enter may also move the focus and so bring the handler here again. By then the box holds the
    // step's own text, and nothing is stored twice.
    QObject::connect(nudge, &NumberBox::focus_left, nudge, [] {
        if (ui::g_updating_controls == 0)
            on_nudge_step_confirmed();
    });
}

void build_size_group(QWidget* group)
{
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 2, 6, 2);
    int row = 0;
    for (bool width : {true, false}) {
        auto* b = new NumberBox(QString::fromUtf8(width ? "属性_总宽框" : "属性_总高框"), group);
        b->setText(width ? "25.00" : "0.00");
        register_control(b);
        if (width)
            b->installEventFilter(new WheelFocusesCanvas(b));
        grid->addWidget(new QLabel(QString::fromUtf8(width ? "宽    度:" : "高    度:"), group), row, 0);
        grid->addWidget(b, row, 1);
        grid->addWidget(new QLabel(QString::fromUtf8("毫米(mm)"), group), row, 2);
        ++row;
        QObject::connect(b, &NumberBox::enter_pressed, b, [width] { on_size_enter(width); });
        QObject::connect(b, &NumberBox::focus_left, b, [width] { on_size_focus_lost(width); });
        // Qt sends textEdited for the user's edits and not for setText, which keeps g_typed clear
        // of writes from code.
        QObject::connect(b, &QLineEdit::textEdited, b, [width](const QString&) { g_typed[width ? 0 : 1] = true; });
        QObject::connect(b, &NumberBox::spinner, b, [width](int d) { on_size_spinner(width, d); });
    }
    // show_live_size looks the group up by name to hide it for a data source and show it
    // otherwise.
    register_control(group);
}

} // namespace kv::panels
