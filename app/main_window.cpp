#include "app/main_window.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "setup/label_properties_window.h"
#include "setup/setup_links.h"
#include "setup/template_page.h"
#include "app/print_link.h"
#include "app/printer_control.h"

#include "app/commands.h"
#include "app/file_hooks.h"
#include "app/printer_hooks.h"
#include "document/file_commands.h"
#include "document/label_document.h"
#include "app/program_password.h"
#include "app/version_check.h"
#include "render/ui_text.h"
#include "app/creation_link.h"
#include "app/document_link.h"
#include "app/globals.h"
#include "app/layer_alias_window.h"
#include "app/about_window.h"
#include "app/arrange_link.h"
#include "app/canvas_menus.h"
#include "app/page_view.h"
#include "app/panels_link.h"
#include "datasource/source_panel.h"
#include "datasource/source_wizard.h"
#include "panels/colours.h"
#include "panels/pages.h"
#include "panels/picture_page.h"
#include "panels/panel_link.h"
#include "panels/position_boxes.h"
#include "panels/property_panel.h"
#include "panels/widgets.h"
#include "app/palette.h"
#include "app/program.h"
#include "app/services.h"
#include "app/settings_window.h"
#include "app/shell_link.h"
#include "app/tool_icons.h"
#include "app/history_link.h"
#include "designer/creation_handlers.h"
#include "designer/designer_canvas.h"
#include "designer/selection_handlers.h"
#include "designer/arrange_commands.h"
#include "designer/designer_state.h"
#include "export/batch_images.h"
#include "export/print_images_window.h"
#include "export/selected_barcode.h"
#include "app/translation.h"
#include "barcode/linear/windows/check_digit_command.h"
#include "barcode/linear/windows/window_links.h"
#include "barcode/paint/barcode_painter.h"
#include "barcode/paint/object_ops.h"
#include "vardata/windows/batch_window.h"
#include "vardata/windows/variable_windows.h"
#include "vardata/windows/window_links.h"
#include "platform/gdi/canvas.h"
#include "platform/text/numbers.h"
#include "platform/text/slots.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/given_lines_layout.h"
#include "platform/ui/events.h"
#include "platform/ui/input_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/processes.h"
#include "platform/ui/typed_text.h"
#include "platform/ui/ui_state.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <utility>
#include <cstdlib>
#include <ctime>

namespace kv {

QPointer<MainWindow> g_main_window;

namespace {

constexpr int kPropertyBarWidth = 268;

// The property bar keeps its width in every UI language and at every dpi: long list
// entries and captions give way inside it rather than push controls out of sight.
void fit_to_panel_width(QWidget* panel)
{
    for (auto* c : panel->findChildren<QComboBox*>()) {
        // Room for the longest entry, but no more than twelve letters unless the list asks
        // for whole entries: a long barcode type name may be cut, the arrow never is.
        const QFontMetrics fm = c->fontMetrics();
        int widest = 0;
        for (int i = 0; i < c->count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(c->itemText(i)));
        const int letter = std::max(1, fm.horizontalAdvance(QLatin1Char('X')));
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        const int most = c->property("whole_entries").toBool() ? 32 : 12;
        c->setMinimumContentsLength(std::clamp((widest + letter - 1) / letter, 3, most));
    }
    for (auto* a : panel->findChildren<QScrollArea*>())
        a->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (auto* t : panel->findChildren<QTabWidget*>())
        t->setUsesScrollButtons(true);
    // A button is as wide as its caption needs, not the style's 80-pixel minimum.
    for (auto* b : panel->findChildren<QPushButton*>()) {
        QString text = b->text();
        text.remove('&');
        if (text.isEmpty())
            continue;
        const int need = b->fontMetrics().horizontalAdvance(text) + 16;
        if (need < b->sizeHint().width())
            b->setMinimumWidth(need);
    }
}

// The width a page needs to show all of it; a scrolled page counts its whole content.
int page_width_needed(QWidget* page)
{
    int need = page->minimumSizeHint().width();
    for (auto* area : page->findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly)) {
        if (area->widget() == nullptr)
            continue;
        int left = 0, right = 0;
        if (page->layout() != nullptr) {
            const QMargins m = page->layout()->contentsMargins();
            left = m.left();
            right = m.right();
        }
        need = std::max(need, area->widget()->minimumSizeHint().width() + area->verticalScrollBar()->sizeHint().width() +
                                  2 * area->frameWidth() + left + right);
    }
    return need;
}

// A swatch shows its colour; the transparent one white with two diagonals.
void show_fill_swatch(ui::CanvasControl* swatch, std::uint32_t colour)
{
    swatch->set_background(colour == gdi::kNoColour ? 0xFFFFFF : colour);
    swatch->clear();
    if (colour == gdi::kNoColour) {
        gdi::Canvas& c = swatch->canvas();
        c.set_pen(gdi::Pen{});
        const int w = swatch->canvas_width(), h = swatch->canvas_height();
        c.move_to(0, 0);
        c.line_to(w - 2, h - 2);
        c.move_to(0, h - 2);
        c.line_to(w - 2, 0);
    }
    swatch->present();
}

constexpr int kRulerSize = 20;

const char* const kHiddenCanvases[] = {"临时画板组件1",   "临时画板组件2",   "变体字画板",
                                       "段落临时画板组件", "图片临时画板组件", "打印预览画板组件",
                                       "导出画板组件",     "打印预览画板计算", "打印用画板计算",
                                       "打印图片画板组件"};

const char* const kPageCaptions[] = {"无",   "页面", "直线", "圆",       "矩形",     "渐变矩形",
                                     "菱形", "文字", "图片", "条码",     "数据源",   "高级文字",
                                     "表格", "曲线", "多边形", "二维"};

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainWindow");
    setAcceptDrops(true);
    g_main_window = this;

    build_hidden_controls();
    build_canvas_area();
    build_property_area();
    build_menus();
    build_tool_bars();
    build_status_bar();
    connect_canvas_handlers();

    g_main_canvas = main_canvas_;
    g_back_buffer = canvas("临时画板组件1");
    g_work_canvas2 = canvas("临时画板组件2");
    g_variant_text_canvas = canvas("变体字画板");
    g_paragraph_canvas = canvas("段落临时画板组件");
    g_picture_canvas = canvas("图片临时画板组件");
    // What the screen shows gets smoothed text, as the screen's own fonts; the canvases
    // that print, export or key out a colour keep whole pixels.
    for (ui::CanvasControl* shown : {main_canvas_, g_back_buffer, g_work_canvas2})
        if (shown != nullptr)
            shown->canvas().set_text_antialias(true);
    link_shell(this);
    link_creation({main_canvas_, g_back_buffer, g_work_canvas2, g_variant_text_canvas, text_editor_,
                   findChild<QComboBox*>("图层组合框"), this, [this] { select_pointer_tool(); },
                   [this](int code) { set_tool_cursor(code); },
                   [this] { set_tool_cursor(checked_tool_button() == 0 ? 1 : 15); }, [this] { show_page_properties(); }});
    link_arrange_services(this, pages_, size_group_);
    panels::attach_panels(this, pages_, size_group_);
    link_panels(this);
    link_history(this);
    data::windows::attach_source_panel(this, findChild<QWidget*>("数据库"), findChild<QWidget*>("选择夹2_数据源"));
    designer::services().rebuild_source_tree = [] { data::windows::rebuild_source_tree(); };
    designer::services().refresh_source_combos = [] { data::windows::refresh_source_combos(true); };
    fit_to_panel_width(property_tabs_);
    data::windows::set_wizard_opener([this] { data::windows::run_source_wizard(this); });
    for (ui::CanvasControl* c : {main_canvas_, g_back_buffer, g_work_canvas2})
        c->set_background(g_canvas_background);
    // The designer's canvases draw in 0.01 mm of screen.
    for (const char* name : {"主画板组件", "临时画板组件1", "临时画板组件2", "变体字画板", "段落临时画板组件",
                             "打印预览画板组件", "导出画板组件"})
        if (ui::CanvasControl* c = canvas(QString::fromUtf8(name)))
            c->use_label_units(gdi::screen_dpi());

    if (g_page_view != nullptr) {
        PageView::Controls controls;
        controls.main_canvas = main_canvas_;
        controls.back_buffer = g_back_buffer;
        controls.work_canvas = g_work_canvas2;
        controls.horizontal_ruler = h_ruler_;
        controls.vertical_ruler = v_ruler_;
        controls.horizontal_bar = h_bar_;
        controls.vertical_bar = v_bar_;
        controls.corner_box = findChild<QLineEdit*>("标签圆角角度");
        g_page_view->attach(controls);
    }

    set_undo_icon_disabled();
    set_redo_icon_disabled();
    set_paste_icon_disabled();
    resize(1200, 800);
    install_file_hooks(this);
    install_printer_hooks(printer_, g_variant_text_canvas);
    update_title();
    qApp->installEventFilter(this);
    set_program_linked(true);
}

MainWindow::~MainWindow()
{
    set_program_linked(false);
    qApp->removeEventFilter(this);
    on_main_window_destroyed();
    remove_file_hooks();
    unlink_panels();
    data::windows::detach_source_panel();
    designer::services().rebuild_source_tree = [] {};
    designer::services().refresh_source_combos = [] {};
    remove_printer_hooks();
    unlink_history();
    unlink_creation();
    vardata::reset_window_links();
    unlink_shell();
    if (g_page_view != nullptr)
        g_page_view->attach({});
    g_main_canvas = g_back_buffer = g_work_canvas2 = nullptr;
    g_variant_text_canvas = g_paragraph_canvas = g_picture_canvas = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction

void MainWindow::build_hidden_controls()
{
    for (const char* name : kHiddenCanvases) {
        auto* c = new ui::CanvasControl(QString::fromUtf8(name), this);
        c->hide();
        canvases_[c->objectName()] = c;
    }
    printer_ = new PrinterControl(this);
    for (const char* name : {"监管码AI值", "图片路径"}) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromUtf8(name));
        box->hide();
    }
}

void MainWindow::build_canvas_area()
{
    auto* area = new QWidget(this);
    area->setObjectName("画板区");
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    auto* corner = new QFrame(area);
    corner->setObjectName("尺子角");
    corner->setFixedSize(kRulerSize, kRulerSize);
    corner->setStyleSheet("background-color: rgb(226,226,226);");

    h_ruler_ = new ui::CanvasControl("横尺子画板", area);
    h_ruler_->setFixedHeight(kRulerSize);
    h_ruler_->set_follow_widget_size(true);
    h_ruler_->setFocusPolicy(Qt::NoFocus);
    v_ruler_ = new ui::CanvasControl("纵尺子画板", area);
    v_ruler_->setFixedWidth(kRulerSize);
    v_ruler_->set_follow_widget_size(true);
    v_ruler_->setFocusPolicy(Qt::NoFocus);

    main_canvas_ = new ui::CanvasControl("主画板组件", area);
    main_canvas_->set_follow_widget_size(true);
    main_canvas_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    main_canvas_->setMinimumSize(100, 100);
    canvases_[main_canvas_->objectName()] = main_canvas_;

    text_editor_ = new ui::ShownSizeTextEdit(main_canvas_);
    text_editor_->setObjectName("文字编辑框");
    text_editor_->hide();

    h_bar_ = new QScrollBar(Qt::Horizontal, area);
    h_bar_->setObjectName("横滚动条");
    v_bar_ = new QScrollBar(Qt::Vertical, area);
    v_bar_->setObjectName("纵滚动条");
    for (QScrollBar* bar : {h_bar_, v_bar_}) {
        bar->setRange(0, 0);
        connect(bar, &QScrollBar::valueChanged, this, [](int) {
            if (ui::g_updating_controls == 0 && g_page_view != nullptr)
                g_page_view->sync_scroll_bars();
        });
    }

    grid->addWidget(corner, 0, 0);
    grid->addWidget(h_ruler_, 0, 1);
    grid->addWidget(v_ruler_, 1, 0);
    grid->addWidget(main_canvas_, 1, 1);
    grid->addWidget(v_bar_, 1, 2);
    grid->addWidget(h_bar_, 2, 1);
    setCentralWidget(area);
}

void MainWindow::build_property_area()
{
    property_area_ = new QWidget(this);
    property_area_->setObjectName("属性区");
    auto* row = new QHBoxLayout(property_area_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* buttons = new QWidget(property_area_);
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    property_button_ = new QPushButton(">", buttons);
    property_button_->setObjectName("属性栏显隐按钮");
    property_button_->setFixedWidth(12);
    property_button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    property_button_->setToolTip(ui::ui_qtext("属性栏"));
    connect(property_button_, &QPushButton::clicked, this, [this]() { run_command(CMD_TOGGLE_PROPERTY_BAR); });
    column->addWidget(property_button_);
    for (const char* name : {"属性栏显隐按钮1", "属性栏显隐按钮2", "属性栏显隐按钮3"}) {
        auto* b = new QPushButton(">", buttons);
        b->setObjectName(QString::fromUtf8(name));
        b->setFixedWidth(12);
        b->hide();
        connect(b, &QPushButton::clicked, this, [this]() { run_command(CMD_TOGGLE_PROPERTY_BAR); });
        column->addWidget(b);
    }
    row->addWidget(buttons);

    property_tabs_ = new QTabWidget(property_area_);
    property_tabs_->setObjectName("总选择夹");
    property_tabs_->setFixedWidth(kPropertyBarWidth);
    row->addWidget(property_tabs_);

    // Page "属性栏": the layer combo, then the frame with the size group and the property pages.
    auto* prop_page = new QWidget;
    prop_page->setObjectName("属性栏");
    auto* prop_layout = new QVBoxLayout(prop_page);
    prop_layout->setContentsMargins(2, 2, 2, 2);
    auto* layer_combo = new QComboBox(prop_page);
    layer_combo->setObjectName("图层组合框");
    prop_layout->addWidget(layer_combo);

    frame_tabs_ = new QTabWidget(prop_page);
    frame_tabs_->setObjectName("容器选择夹");
    frame_tabs_->tabBar()->hide();
    auto* frame_page = new QWidget;
    frame_page->setObjectName("容器页");
    frame_page->installEventFilter(this);
    frame_tabs_->addTab(frame_page, QString());
    prop_layout->addWidget(frame_tabs_, 1);

    pages_ = new QTabWidget(frame_page);
    pages_->setObjectName("选择夹2");
    pages_->tabBar()->hide();
    for (const char* caption : kPageCaptions) {
        auto* page = new QWidget;
        page->setObjectName(QString("选择夹2_") + QString::fromUtf8(caption));
        pages_->addTab(page, QString::fromUtf8(caption));
    }
    page_bar_ = new QScrollBar(Qt::Vertical, frame_page);
    page_bar_->setObjectName("页面滚动条");
    connect(page_bar_, &QScrollBar::valueChanged, this, [this](int v) { pages_->move(pages_->x(), -v); });

    // The size boxes and the pages' controls are the property panels' own (attach_panels).
    size_group_ = new QFrame(frame_page);
    size_group_->setObjectName("属性_总底");
    size_group_->raise();
    pages_->setCurrentIndex(1);

    property_tabs_->addTab(prop_page, ui::ui_qtext("属性栏"));
    for (const char* caption : {"数据库", "模板", "图片库"}) {
        if (QString::fromUtf8(caption) == "模板") {
            template_page_ = new TemplatePage;
            property_tabs_->addTab(template_page_, ui::ui_qtext(caption));
            continue;
        }
        auto* page = new QWidget;
        page->setObjectName(QString::fromUtf8(caption));
        auto* l = new QVBoxLayout(page);
        if (QString::fromUtf8(caption) == "图片库") {
            auto* folders = new QComboBox(page);
            folders->setObjectName("图片库目录组合框");
            l->addWidget(folders);
        }
        l->addStretch(1);
        property_tabs_->addTab(page, ui::ui_qtext(caption));
    }

    // The template page fills its tree each time it is shown, but not while a
    // template is being opened from it.
    connect(property_tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 2 && !g_opening_template && template_page_ != nullptr)
            template_page_->fill_template_tree();
    });

    auto* dock_holder = new QToolBar(this);
    dock_holder->setObjectName("属性栏工具区");
    dock_holder->setMovable(false);
    dock_holder->setFloatable(false);
    dock_holder->toggleViewAction()->setEnabled(false);
    dock_holder->addWidget(property_area_);
    addToolBar(Qt::RightToolBarArea, dock_holder);
}

void MainWindow::build_menus()
{
    struct MenuDef {
        Menu menu;
        const char* name;
        const char* caption;
    };
    const MenuDef menus[] = {
        {Menu::File, "文件菜单", " 文件(&F) "}, {Menu::Edit, "编辑菜单", " 编辑(&E) "},
        {Menu::View, "查看菜单", " 查看(&V) "}, {Menu::Tools, "工具菜单", " 工具(&T) "},
        {Menu::Help, "帮助菜单", " 帮助(&H) "},
    };
    std::map<Menu, QMenu*> by_menu;
    for (const auto& m : menus) {
        QMenu* menu = menuBar()->addMenu(ui::ui_qtext(m.caption));
        menu->setObjectName(QString::fromUtf8(m.name));
        by_menu[m.menu] = menu;
    }
    for (const CommandInfo& c : command_table()) {
        if (c.menu == Menu::None)
            continue;
        QMenu* menu = by_menu[c.menu];
        if (c.separator_before != Separator::none) {
            QAction* separator = menu->addSeparator();
            if (c.separator_before == Separator::below_recent) {
                separator->setObjectName("-");
                separator->setVisible(false);
            }
        }
        QAction* action = menu->addAction(ui::ui_qtext(c.caption));
        action->setObjectName(QString::fromUtf8(c.object_name));
        if (c.shortcut[0] != '\0')
            action->setShortcut(QKeySequence(QString::fromUtf8(c.shortcut)));
        action->setVisible(!c.hidden);
        const int id = c.id;
        connect(action, &QAction::triggered, this, [this, id]() { run_command(id); });
        actions_[id] = action;
        if (c.id == CMD_INVERT_SELECTION)
            add_select_by_kind_menu(menu);
    }
    // The variable-data windows reach the designer through these.
    vardata::WindowLinks& variable = vardata::window_links();
    variable.selected_index = [] { return current_object_index(); };
    variable.rebuild_barcode = [](int index) { regenerate_object(g_barcode, index); };
    variable.add_data_source = [](const DataSourceProps& source) { designer::g_canvas.add_data_source_object(source); };
    QAction* verify = by_menu[Menu::Tools]->addAction(ui::ui_qtext("校对条码的正确性"));
    verify->setObjectName(QString::fromUtf8("校对条码的正确性"));
    connect(verify, &QAction::triggered, this, [] { check_digit_menu_command(); });

    if (QAction* bar = actions_[CMD_TOGGLE_PROPERTY_BAR]) {
        bar->setCheckable(true);
        bar->setChecked(true);
    }

    // Text-style menus: "文字1" in the menu bar, "文字2" the canvas pop-up over a paragraph.
    auto style_menu = [](const char* name, QMenu* menu) {
        menu->setObjectName(QString::fromUtf8(name));
        for (const char* item : {"正常", "加粗", "斜体", "下划线"}) {
            QAction* a = menu->addAction(ui::ui_qtext(item));
            a->setObjectName(QString::fromUtf8(item));
            a->setCheckable(true);
        }
        menu->addSeparator();
        for (const char* item : {"左对齐", "中间对齐", "右对齐"}) {
            QAction* a = menu->addAction(ui::ui_qtext(item));
            a->setObjectName(QString::fromUtf8(item));
            a->setCheckable(true);
        }
    };
    text_menu1_ = menuBar()->addMenu(ui::ui_qtext(" 文字(&W) "));
    style_menu("文字1", text_menu1_);
    menuBar()->insertMenu(by_menu[Menu::Tools]->menuAction(), text_menu1_);
    text_menu2_ = new QMenu(this);
    style_menu("文字2", text_menu2_);
    build_layer_menu(this, by_menu[Menu::Tools]);

    canvas_menus_ = build_canvas_menus(this, text_menu2_, [this](int id) { run_command(id); });
}

// "分类选择...": every object of one kind, every hidden or every locked object.
void MainWindow::add_select_by_kind_menu(QMenu* edit)
{
    QMenu* kinds = edit->addMenu(ui::ui_qtext("分类选择..."));
    kinds->setObjectName("分类选择");
    const std::pair<const char*, int> items[] = {
        {"一维条码", OBJ_BARCODE}, {"二维条码", OBJ_2D_BARCODE}, {"直线", OBJ_LINE},           {"曲线", OBJ_CURVE},
        {"圆形", OBJ_ELLIPSE},     {"矩形", OBJ_RECTANGLE},      {"菱形", OBJ_DIAMOND},        {"多边形", OBJ_POLYGON},
        {"填充矩形", OBJ_FILLED_RECT}, {"段落", OBJ_PARAGRAPH}, {"文字", OBJ_TEXT},           {"图片", OBJ_PICTURE},
        {"所有隐藏图形", 1001},    {"所有锁定图形", 1002}};
    for (const auto& [caption, category] : items) {
        if (category == 1001)
            kinds->addSeparator();
        QAction* a = kinds->addAction(ui::ui_qtext(caption));
        a->setObjectName(QString::fromUtf8(caption));
        connect(a, &QAction::triggered, this, [category = category] {
            if (document_open())
                designer::select_kind_command(category);
        });
    }
}

void MainWindow::build_tool_bars()
{
    main_bar_ = addToolBar(ui::ui_qtext("主工具条"));
    main_bar_->setObjectName("主工具条");
    main_bar_->setIconSize(QSize(24, 24));
    for (int code : main_tool_bar_layout()) {
        const CommandInfo* info = code == 0 ? nullptr : find_command(code);
        if (info == nullptr) {
            main_bar_->addSeparator();
            continue;
        }
        const char* caption = info->tool_bar_caption != nullptr ? info->tool_bar_caption : info->caption;
        QAction* a = main_bar_->addAction(command_icon(info->icon), ui::ui_qtext(caption));
        a->setObjectName(QString::fromStdString(tool_bar_button_name(*info)));
        connect(a, &QAction::triggered, this, [this, code]() { run_main_toolbar_command(code); });
    }
    // The position boxes and the nudge-step box stand on their own tool bar.
    panels::build_position_bar(this);
    nudge_box_ = findChild<QLineEdit*>("微调框");

    addToolBarBreak();
    style_bar_ = addToolBar(ui::ui_qtext("字型工具条"));
    style_bar_->setObjectName("字型工具条");
    auto* font_combo = new QComboBox(style_bar_);
    font_combo->setObjectName("字体组合框");
    font_combo->setMinimumWidth(150);
    style_bar_->addWidget(font_combo);
    auto* barcode_font_combo = new QComboBox(style_bar_);
    barcode_font_combo->setObjectName("条码字体组合框");
    barcode_font_combo->setMinimumWidth(120);
    barcode_font_combo->setToolTip(ui::ui_qtext("条码字体"));
    style_bar_->addWidget(barcode_font_combo);
    const char* styles[] = {"B", "I", "U"};
    const char* style_tips[] = {"加粗", "斜体", "下划线"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = style_bar_->addAction(QString::fromLatin1(styles[i]));
        a->setObjectName(QString("字型工具条_%1").arg(i));
        a->setToolTip(ui::ui_qtext(style_tips[i]));
        a->setCheckable(true);
        QFont f = a->font();
        f.setBold(i == 0);
        f.setItalic(i == 1);
        f.setUnderline(i == 2);
        a->setFont(f);
    }
    align_bar_ = addToolBar(ui::ui_qtext("字对齐工具条"));
    align_bar_->setObjectName("字对齐工具条");
    auto* align_group = new QActionGroup(align_bar_);
    const char* aligns[] = {"左对齐", "中间对齐", "右对齐"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = align_bar_->addAction(ui::ui_qtext(aligns[i]));
        a->setObjectName(QString("字对齐工具条_%1").arg(i));
        a->setCheckable(true);
        align_group->addAction(a);
    }
    picture_bar_ = addToolBar(ui::ui_qtext("图片工具条"));
    picture_bar_->setObjectName("图片工具条");
    const char* picture_buttons[] = {"水平镜像", "垂直镜像", "顺时针90度旋转", "逆时针90度旋转"};
    for (int i = 0; i < 4; ++i) {
        QAction* a = picture_bar_->addAction(ui::ui_qtext(picture_buttons[i]));
        a->setObjectName(QString("图片工具条_%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i]() { on_picture_toolbar_button(i); });
    }

    drawing_bar_ = new QToolBar(ui::ui_qtext("画图工具条"), this);
    drawing_bar_->setObjectName("画图工具条组件");
    drawing_bar_->setOrientation(Qt::Vertical);
    drawing_bar_->setIconSize(QSize(24, 24));
    addToolBar(Qt::LeftToolBarArea, drawing_bar_);
    tool_group_ = new QActionGroup(drawing_bar_);
    tool_group_->setExclusive(true);
    for (int i = 0; i < kDrawingButtons; ++i) {
        QAction* a = drawing_bar_->addAction(drawing_tool_icon(i), ui::ui_qtext(tool_button_caption(i)));
        a->setObjectName(QString("画图工具条组件_%1").arg(i));
        a->setCheckable(true);
        tool_group_->addAction(a);
        tool_actions_.push_back(a);
        connect(a, &QAction::triggered, this, [this, i]() { select_drawing_tool(i); });
    }
    tool_actions_[0]->setChecked(true);
    build_arrange_tool_bar(this);
}

void MainWindow::build_status_bar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("状态条组件");
    status_left_ = findChild<QLineEdit*>("状左边框");
    status_top_ = findChild<QLineEdit*>("状顶边框");

    auto* colour_frame = new QFrame(bar);
    colour_frame->setObjectName("颜色外形框");
    colour_frame->setFrameShape(QFrame::StyledPanel);
    auto* cf = new QHBoxLayout(colour_frame);
    cf->setContentsMargins(2, 1, 2, 1);
    cf->setSpacing(2);
    for (const char* name : {"颜色画板3", "颜色画板4"}) {
        auto* swatch = new ui::CanvasControl(QString::fromUtf8(name), colour_frame);
        swatch->setFixedSize(24, 13);
        swatch->set_canvas_size(24, 13);
        swatch->set_background(QString::fromUtf8(name) == "颜色画板3" ? 0xFFFFFF : 0x000000);
        swatch->clear();
        swatch->setFocusPolicy(Qt::NoFocus);
        swatch->setToolTip(ui::ui_qtext(QString::fromUtf8(name) == "颜色画板3" ? "填充颜色" : "线条颜色"));
        canvases_[swatch->objectName()] = swatch;
        cf->addWidget(swatch);
    }
    palette_strip_ = new ui::CanvasControl("颜色画板2", colour_frame);
    palette_strip_->setFocusPolicy(Qt::NoFocus);
    canvases_[palette_strip_->objectName()] = palette_strip_;
    cf->addWidget(palette_strip_);
    bar->addWidget(colour_frame);

    mouse_label_ = new QLabel(bar);
    mouse_label_->setObjectName("鼠标位置");
    mouse_label_->setMinimumWidth(150);
    bar->addWidget(mouse_label_, 1);
    zoom_label_ = new QLabel(bar);
    zoom_label_->setObjectName("缩放比例");
    zoom_label_->setMinimumWidth(60);
    bar->addPermanentWidget(zoom_label_);

    palette_strip_->on_left_release = [this](int x, int y, int) { on_palette_press(x, y, false); };
    palette_strip_->on_right_press = [this](int x, int y, int) { on_palette_press(x, y, true); };
    palette_strip_->on_mouse_move = [this](int x, int y, int) {
        const int i = palette_index_at(x, y);
        palette_strip_->setToolTip(i > 0 ? QString::fromStdString(ui_text(g_palette_names[i])) : QString());
    };
    canvases_["颜色画板3"]->on_double_click = [this](int, int, int) { on_fill_swatch_double_click(false); };
    canvases_["颜色画板4"]->on_double_click = [this](int, int, int) { on_fill_swatch_double_click(true); };
}

void MainWindow::connect_canvas_handlers()
{
    main_canvas_->on_resized = [this](int, int) { layout_main_window(); };
    main_canvas_->on_left_press = [this](int x, int y, int keys) {
        // A click on the label ends editing a paragraph in place: its text is stored first.
        if (text_editor_->isVisible() && !text_editor_->toPlainText().isEmpty()) {
            panels::g_property_panel.reflow_paragraph();
            text_editor_->hide();
            push_undo_snapshot();
            draw_all_objects();
        }
        g_press_point = {static_cast<float>(x), static_cast<float>(y)};
        g_mouse_point = g_press_point;
        if (g_zoom_area_mode != 0)
            g_drawing_active = 1;
        designer::on_canvas_left_press(x, y, keys);
    };
    main_canvas_->on_double_click = [](int x, int y, int keys) { designer::on_canvas_double_click(x, y, keys); };
    main_canvas_->on_mouse_move = [this](int x, int y, int keys) {
        g_mouse_point = {static_cast<float>(x), static_cast<float>(y)};
        if (g_page_view != nullptr && document_open()) {
            const PointF label = g_page_view->canvas_px_to_label(g_mouse_point);
            mouse_label_->setText(QString::fromStdString(text::hundredths_as_decimal(label.x) + ", "
                                                         + text::hundredths_as_decimal(label.y) + " mm"));
        }
        designer::on_canvas_mouse_move(x, y, keys);
    };
    main_canvas_->on_left_release = [this](int x, int y, int keys) {
        designer::on_canvas_left_release(x, y, keys);
        g_mouse_point = {static_cast<float>(x), static_cast<float>(y)};
        if (g_zoom_area_mode != 0 && g_drawing_active != 0) {
            g_drawing_active = 0;
            g_zoom_area_mode = 0;
            if (g_page_view != nullptr)
                g_page_view->zoom_to_rect(g_press_point, g_mouse_point);
            set_tool_cursor(checked_tool_button() == 0 ? 1 : 15);
            show_zoom();
        }
    };
    // A right press that ended a move or resize as a copy opens no menu at its release.
    main_canvas_->on_right_press = [this](int x, int y, int keys) {
        copy_ended_by_right_press_ = designer::on_canvas_right_press(x, y, keys);
    };
    main_canvas_->on_right_release = [this](int x, int y, int keys) {
        if (std::exchange(copy_ended_by_right_press_, false))
            return;
        // The menu of the object under the mouse, by its state.
        if (g_drawing_active == 0 && g_curve_in_progress == 0 && g_polygon_in_progress == 0 && document_open()) {
            if (QMenu* menu = canvas_menu_for_press(canvas_menus_, x, y)) {
                if (menu == canvas_menus_.text)
                    panels::on_text_editor_right_click();
                menu->popup(main_canvas_->mapToGlobal(QPoint(x, y)));
            }
        }
        designer::on_canvas_right_release(x, y, keys);
    };
    main_canvas_->on_wheel = [this](int delta, int keys) {
        if (g_page_view == nullptr || !document_open())
            return;
        if (keys & ui::KEYS_CTRL) {
            delta > 0 ? g_page_view->zoom_in() : g_page_view->zoom_out();
            show_zoom();
        } else {
            QScrollBar* bar = (keys & ui::KEYS_SHIFT) ? h_bar_ : v_bar_;
            bar->setValue(bar->value() - (delta > 0 ? 1 : -1) * bar->singleStep() * 3);
        }
    };
    h_ruler_->on_left_press = [this](int, int, int) { start_guide_drag_from_ruler(false); };
    v_ruler_->on_left_press = [this](int, int, int) { start_guide_drag_from_ruler(true); };
    // The ruler that took the press keeps the mouse (Qt's implicit grab): its moves and
    // its release over the canvas are the canvas's, in the canvas's own pixels.
    for (ui::CanvasControl* ruler : {h_ruler_, v_ruler_}) {
        ruler->on_mouse_move = [this, ruler](int x, int y, int keys) {
            if (g_current_tool != 15 || g_drawing_active == 0)
                return;
            const QPoint p = main_canvas_->mapFromGlobal(ruler->mapToGlobal(QPoint(x, y)));
            main_canvas_->on_mouse_move(p.x(), p.y(), keys);
        };
        ruler->on_left_release = [this, ruler](int x, int y, int keys) {
            const QPoint p = main_canvas_->mapFromGlobal(ruler->mapToGlobal(QPoint(x, y)));
            if (g_current_tool == 15 && g_drawing_active != 0 && main_canvas_->rect().contains(p))
                main_canvas_->on_left_release(p.x(), p.y(), keys);
            end_guide_drag_from_ruler();
        };
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

QAction* MainWindow::command_action(int command) const
{
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::not_available(int command)
{
    const CommandInfo* info = find_command(command);
    QString caption = info != nullptr ? ui::ui_qtext(info->caption) : QString::number(command);
    caption.remove("(&" + caption.section("(&", 1).left(2)).remove("...");
    ui::show_message(ui_text("该功能尚未安装：") + caption.toStdString(), ui::MessageIcon::Information,
                     ui::MessageButtons::Ok, this);
}

const std::vector<CommandInfo>& command_table()
{
    static const std::vector<CommandInfo> table = {
        {CMD_NEW, Menu::File, "新建", "新建(&N)", "Ctrl+N", Separator::none, NEEDS_CANVAS,
         [](MainWindow&, int) { new_label_command(); return true; }, CommandIcon::new_file, ""},
        {CMD_OPEN, Menu::File, "打开", "打开(&O)...", "Ctrl+O", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int) { open_label_command(); return true; }, CommandIcon::open, ""},
        {CMD_CLOSE, Menu::File, "关闭", "关闭(&C)", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow& w, int) { return w.close_label(); }},
        {CMD_SAVE, Menu::File, "保存", "保存(&S)", "Ctrl+S", Separator::plain, NEEDS_NOTHING,
         [](MainWindow&, int) { save_label_command(); return true; }, CommandIcon::save, ""},
        {CMD_SAVE_AS, Menu::File, "另存为", "另存为(&A)...", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int) { return save_label_as_command(); }},
        {CMD_LABEL_PROPERTIES, Menu::File, "标签属性", "标签属性(&L)...", "", Separator::plain, NEEDS_CANVAS | NEEDS_LABEL,
         [](MainWindow&, int) { open_label_properties_window(); return true; }},
        {CMD_PRINT_SETTINGS, Menu::File, "打印设置", "打印设置(&U)...", "", Separator::none, NEEDS_CANVAS,
         [](MainWindow&, int) { run_print_settings_command(); return true; }},
        {CMD_PRINT_PREVIEW, Menu::File, "打印预览(&V)", "打印预览(&V)", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int) { return run_print_command(0, 0); }, CommandIcon::print_preview, ""},
        {CMD_PRINT, Menu::File, "打印", "打印(&P)...", "Ctrl+P", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int) { return run_print_command(1, 1); }},
        // The recent files sit just above Exit, hidden until the list has an entry.
        {CMD_RECENT_FIRST + 0, Menu::File, "Recent1", "1", "", Separator::plain, NEEDS_NOTHING,
         [](MainWindow&, int c) { open_recent_file(c - CMD_RECENT_FIRST + 1); return true; },
         CommandIcon::none, nullptr, nullptr, nullptr, true},
        {CMD_RECENT_FIRST + 1, Menu::File, "Recent2", "2", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int c) { open_recent_file(c - CMD_RECENT_FIRST + 1); return true; },
         CommandIcon::none, nullptr, nullptr, nullptr, true},
        {CMD_RECENT_FIRST + 2, Menu::File, "Recent3", "3", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int c) { open_recent_file(c - CMD_RECENT_FIRST + 1); return true; },
         CommandIcon::none, nullptr, nullptr, nullptr, true},
        {CMD_RECENT_FIRST + 3, Menu::File, "Recent4", "4", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int c) { open_recent_file(c - CMD_RECENT_FIRST + 1); return true; },
         CommandIcon::none, nullptr, nullptr, nullptr, true},
        {CMD_RECENT_FIRST + 4, Menu::File, "Recent5", "5", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int c) { open_recent_file(c - CMD_RECENT_FIRST + 1); return true; },
         CommandIcon::none, nullptr, nullptr, nullptr, true},
        {CMD_RECENT_FIRST + 5, Menu::File, "Recent6", "6", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int c) { open_recent_file(c - CMD_RECENT_FIRST + 1); return true; },
         CommandIcon::none, nullptr, nullptr, nullptr, true},
        {CMD_RECENT_FIRST + 6, Menu::File, "Recent7", "7", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int c) { open_recent_file(c - CMD_RECENT_FIRST + 1); return true; },
         CommandIcon::none, nullptr, nullptr, nullptr, true},
        {CMD_RECENT_FIRST + 7, Menu::File, "Recent8", "8", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int c) { open_recent_file(c - CMD_RECENT_FIRST + 1); return true; },
         CommandIcon::none, nullptr, nullptr, nullptr, true},
        {CMD_EXIT, Menu::File, "退出", "退出(&Q)", "", Separator::below_recent, NEEDS_NOTHING,
         [](MainWindow& w, int) { w.close(); return true; }},
        {CMD_UNDO, Menu::Edit, "撤消(&U)", "撤消(&U)", "Ctrl+Z", Separator::none, NEEDS_CANVAS | NEEDS_NO_EDITOR | NEEDS_LABEL,
         [](MainWindow&, int) { undo_command(); return true; }, CommandIcon::undo, "工具条_撤消"},
        {CMD_REDO, Menu::Edit, "重做(&R)", "重做(&R)", "Ctrl+Y", Separator::none, NEEDS_CANVAS | NEEDS_NO_EDITOR | NEEDS_LABEL,
         [](MainWindow&, int) { redo_command(); return true; }, CommandIcon::redo, "工具条_重做"},
        {CMD_CUT, Menu::Edit, "剪切", "剪切(&X)", "Ctrl+X", Separator::plain, TEXT_BOX_FIRST | TOOL_BAR_ON_LABEL | NEEDS_LABEL,
         [](MainWindow& w, int c) { return w.run_clipboard_command(c); }, CommandIcon::scissors, ""},
        {CMD_COPY, Menu::Edit, "复制", "复制(&C)", "Ctrl+C", Separator::none, TEXT_BOX_FIRST | TOOL_BAR_ON_LABEL | NEEDS_LABEL,
         [](MainWindow& w, int c) { return w.run_clipboard_command(c); }, CommandIcon::two_sheets, ""},
        {CMD_PASTE, Menu::Edit, "粘贴", "粘贴(&V)", "Ctrl+V", Separator::none, TEXT_BOX_FIRST | TOOL_BAR_ON_LABEL | NEEDS_LABEL,
         [](MainWindow& w, int c) { return w.run_clipboard_command(c); }, CommandIcon::clipboard, "工具条_粘贴"},
        {CMD_DELETE, Menu::Edit, "删除", "删除(&L)", "Del", Separator::none, TEXT_BOX_FIRST | NEEDS_LABEL,
         [](MainWindow&, int) { designer::delete_command(); return true; }, CommandIcon::trash, "", nullptr, "删除..."},
        {CMD_SELECT_ALL, Menu::Edit, "全选", "全选(&A)", "Ctrl+A", Separator::none, TEXT_BOX_FIRST | NEEDS_LABEL,
         [](MainWindow&, int) { designer::select_all_command(); return true; }},
        {CMD_INVERT_SELECTION, Menu::Edit, "反选", "反选(&E)", "", Separator::none, NEEDS_LABEL,
         [](MainWindow&, int) { designer::invert_selection_command(); return true; }},
        {CMD_DUPLICATE, Menu::Edit, "再制", "再制(&D)", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int) { designer::duplicate_command(); return true; }, CommandIcon::stepped_sheets, "工具条_再制"},
        {CMD_EMPTY_CLIPBOARD, Menu::Edit, "清空剪贴板(&M)", "清空剪贴板(&M)", "", Separator::plain, NEEDS_NOTHING,
         [](MainWindow& w, int) { w.empty_clipboard_command(); return true; }},
        {CMD_LAYER_ALIAS, Menu::Edit, "设置图层别名", "设置图层别名...", "", Separator::none, NEEDS_LABEL | NEEDS_CANVAS,
         [](MainWindow& w, int) { return w.layer_alias_command(); }},
        {CMD_TOGGLE_PROPERTY_BAR, Menu::View, "属性栏", "属性栏", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow& w, int) { w.toggle_property_bar(); return true; }},
        {CMD_ZOOM_IN, Menu::View, "放大", "放大(&I)", "Ctrl+=", Separator::plain, NEEDS_PAGE_VIEW | NEEDS_LABEL,
         [](MainWindow& w, int) { g_page_view->zoom_in(); w.show_zoom(); return true; }, CommandIcon::zoom_in, ""},
        {CMD_ZOOM_OUT, Menu::View, "缩小", "缩小(&O)", "Ctrl+-", Separator::none, NEEDS_PAGE_VIEW | NEEDS_LABEL,
         [](MainWindow& w, int) { g_page_view->zoom_out(); w.show_zoom(); return true; }, CommandIcon::zoom_out, ""},
        {CMD_ZOOM_ACTUAL, Menu::View, "实际大小", "实际大小(&A)", "Ctrl+0", Separator::none, NEEDS_PAGE_VIEW | NEEDS_LABEL,
         [](MainWindow& w, int) { g_page_view->set_zoom(1.0f); w.show_zoom(); return true; }, CommandIcon::zoom_actual, ""},
        {CMD_ZOOM_FIT, Menu::View, "适合窗口", "适合窗口(&F)", "", Separator::none, NEEDS_PAGE_VIEW | NEEDS_LABEL,
         [](MainWindow& w, int) { g_page_view->zoom_to_fit(); w.show_zoom(); return true; }},
        {CMD_ZOOM_AREA, Menu::View, "区域放大", "区域放大(&Z)", "", Separator::none, NEEDS_LABEL,
         [](MainWindow& w, int) { g_zoom_area_mode = 1; w.set_tool_cursor(16); return true; }, CommandIcon::zoom_area, ""},
        {CMD_BATCH_BARCODES, Menu::Tools, "条码批量编制", "条码批量编制", "", Separator::none, NEEDS_LABEL | NEEDS_CANVAS,
         [](MainWindow& w, int) { vardata::open_batch_window(&w); return true; }, CommandIcon::barcodes, ""},
        {CMD_EXPORT_SELECTED_BARCODE, Menu::Tools, "导出选中条码图片", "导出选中条码图片", "", Separator::none, NEEDS_LABEL,
         [](MainWindow& w, int) {
             ui::CanvasControl* c = w.canvas("导出画板组件");
             return c != nullptr &&
                    exporting::export_selected_barcode_image(w.picture_export_dialog(), c->canvas(), &w) ==
                        exporting::ExportResult::written;
         }},
        {CMD_BATCH_EXPORT_IMAGES, Menu::Tools, "批量导出条码图片", "批量导出条码图片", "", Separator::none, NEEDS_LABEL,
         [](MainWindow& w, int) {
             ui::CanvasControl* c = w.canvas("导出画板组件");
             if (c == nullptr)
                 return false;
             exporting::open_batch_export_images_window(c->canvas(), &w);
             return true;
         }},
        {CMD_INTERFACE_VARIABLES, Menu::Tools, "设置接口变量", "设置接口变量", "", Separator::none, NEEDS_LABEL | NEEDS_CANVAS,
         [](MainWindow& w, int) { vardata::open_interface_variables_window(&w); return true; }},
        {CMD_PRINT_TO_IMAGES, Menu::Tools, "打印到图片", "打印到图片", "", Separator::none, NEEDS_LABEL,
         [](MainWindow& w, int) { open_print_to_images_window(&w); return true; }},
        {CMD_DATA_SOURCE_WIZARD, Menu::Tools, "数据源向导", "数据源向导...", "", Separator::plain, NEEDS_LABEL | NEEDS_CANVAS,
         [](MainWindow&, int) { data::windows::new_data_source(); return true; }},
        {CMD_TEMPLATES, Menu::Tools, "模板", "模板管理...", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow& w, int) {
             if (!w.property_bar_open())
                 w.toggle_property_bar();
             w.property_tabs_->setCurrentIndex(2);
             return true;
         }},
        {CMD_PROGRAM_PASSWORD, Menu::Tools, "程序密码", "程序密码...", "", Separator::plain, NEEDS_CANVAS,
         [](MainWindow& w, int) { w.program_password_command(); return true; }},
        {CMD_SETTINGS, Menu::Tools, "系统设置", "系统设置(&S)...", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow& w, int) { w.settings_command(); return true; }},
        {CMD_HELP, Menu::Help, "帮助", "帮助(&H)", "F1", Separator::none, NEEDS_NOTHING,
         [](MainWindow& w, int) {
             if (!ui::open_help_topic(program_folder(), "\\korvell.chm::/index.htm"))
                 ui::show_message(ui_text("没有找到帮助文件！"), ui::MessageIcon::Warning, ui::MessageButtons::Ok, &w);
             return true;
         }, CommandIcon::help},
        {CMD_VERSION_CHECK, Menu::Help, "检查新版本", "检查新版本...", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow& w, int) { w.version_check_command(); return true; }},
        {CMD_FEEDBACK, Menu::Help, "意见反馈", "意见反馈...", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow& w, int) { w.feedback_command(); return true; }},
        {CMD_ABOUT, Menu::Help, "关于", "关于 Korvell(&A)...", "", Separator::plain, NEEDS_NOTHING,
         [](MainWindow& w, int) {
             AboutWindow about(&w);
             about.exec();
             return true;
         }},
        {CMD_PRINT_DIRECT, Menu::None, "", "直接打印", "", Separator::none, NEEDS_NOTHING,
         [](MainWindow&, int) { return run_print_command(1, 0); }, CommandIcon::printer, ""},
    };
    return table;
}

bool MainWindow::run_command(int command, bool from_tool_bar)
{
    if (ui::commands_blocked())
        return false;
    const CommandInfo* row = find_command(command);
    if (row == nullptr) {
        not_available(command);
        return false;
    }
    const bool text_box_first =
        (row->needs & TEXT_BOX_FIRST) != 0 && !(from_tool_bar && (row->needs & TOOL_BAR_ON_LABEL) != 0);
    if (text_box_first && edit_command_to_focused_text(command))
        return true;
    const bool met = ((row->needs & NEEDS_LABEL) == 0 || document_open()) &&
                     ((row->needs & NEEDS_CANVAS) == 0 || main_canvas_->isEnabled()) &&
                     ((row->needs & NEEDS_NO_EDITOR) == 0 || !text_editor_->isVisible()) &&
                     ((row->needs & NEEDS_PAGE_VIEW) == 0 || g_page_view != nullptr);
    return met && row->run(*this, command);
}

void MainWindow::run_main_toolbar_command(int code)
{
    run_command(code, true);
    main_canvas_->setFocus();
}

bool MainWindow::run_clipboard_command(int command)
{
    if (!main_canvas_->isEnabled() || !document_open())
        return false;
    switch (command) {
    case CMD_CUT: return cut_command(*this);
    case CMD_COPY: return copy_command(*this);
    case CMD_PASTE: return paste_command(*this);
    default: return false;
    }
}

bool MainWindow::edit_command_to_focused_text(int command)
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo != nullptr && combo->isEditable())
        focus = combo->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        switch (command) {
        case CMD_CUT: line->cut(); break;
        case CMD_COPY: line->copy(); break;
        case CMD_PASTE:
            // A barcode's data box holds a paste to its type's length and rule, with its tip.
            if (auto* data = qobject_cast<panels::DataBox*>(line))
                data->paste_clipboard();
            else
                line->paste();
            break;
        case CMD_DELETE: line->del(); break;
        case CMD_SELECT_ALL: line->selectAll(); break;
        default: return false;
        }
        return true;
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        switch (command) {
        case CMD_CUT: text->cut(); break;
        case CMD_COPY: text->copy(); break;
        case CMD_PASTE:
            if (ui::paste_bounded_text(text))
                ui::keep_tip_through_menu_close(text);
            else
                text->paste();
            break;
        case CMD_DELETE: text->textCursor().removeSelectedText(); break;
        case CMD_SELECT_ALL: text->selectAll(); break;
        default: return false;
        }
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        switch (command) {
        case CMD_CUT: plain->cut(); break;
        case CMD_COPY: plain->copy(); break;
        case CMD_PASTE:
            if (ui::paste_bounded_text(plain))
                ui::keep_tip_through_menu_close(plain);
            else
                plain->paste();
            break;
        case CMD_DELETE: plain->textCursor().removeSelectedText(); break;
        case CMD_SELECT_ALL: plain->selectAll(); break;
        default: return false;
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Tools and cursor

int MainWindow::checked_tool_button() const
{
    for (std::size_t i = 0; i < tool_actions_.size(); ++i)
        if (tool_actions_[i]->isChecked())
            return static_cast<int>(i);
    return 0;
}

void MainWindow::on_drawing_button(int button)
{
    const ToolChoice choice = tool_for_button(button);
    g_pending_mode = choice.mode;
    g_pending_tool = choice.tool;
    set_tool_cursor(button == 0 ? 1 : 15);
}

void MainWindow::select_drawing_tool(int button)
{
    if (button < 0 || button >= kDrawingButtons)
        return;
    if (button != 0 && (!main_canvas_->isEnabled() || !document_open())) {
        tool_actions_[0]->setChecked(true);
        on_drawing_button(0);
        return;
    }
    tool_actions_[button]->setChecked(true);
    on_drawing_button(button);
    if (auto* path = findChild<QLineEdit*>("图片路径"); path != nullptr && button != 0)
        path->clear();
}

void MainWindow::select_pointer_tool()
{
    tool_actions_[0]->setChecked(true);
    if (!main_canvas_->isEnabled())
        return;
    on_drawing_button(0);
}

void MainWindow::set_tool_cursor(int code)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (code) {
    case 8: shape = Qt::SizeAllCursor; break;
    case 9: shape = Qt::SizeBDiagCursor; break;
    case 10: shape = Qt::SizeVerCursor; break;
    case 11: shape = Qt::SizeFDiagCursor; break;
    case 12: shape = Qt::SizeHorCursor; break;
    case 15: shape = Qt::CrossCursor; break;
    case 16: shape = Qt::PointingHandCursor; break;
    case 17: shape = Qt::SplitHCursor; break;
    default: shape = Qt::ArrowCursor; break;
    }
    main_canvas_->setCursor(shape);
}

void MainWindow::on_picture_toolbar_button(int button)
{
    // Mirror left to right, top to bottom, a quarter turn clockwise, counter-clockwise.
    panels::PictureChange change;
    if (button <= 1)
        change.mirror = button + 1;
    else
        change.rotate = button - 1;
    g_skip_size_apply = 1;
    panels::apply_picture_properties(change);
    g_skip_size_apply = 0;
}

void MainWindow::start_guide_drag_from_ruler(bool vertical_ruler)
{
    if (g_drawing_active != 0 || g_curve_in_progress != 0 || g_polygon_in_progress != 0 ||
        text_editor_->isVisible() || !document_open())
        return;
    g_saved_mode = g_canvas_mode;
    g_saved_tool = g_current_tool;
    g_drawing_active = 1;
    g_canvas_mode = 1;
    g_current_tool = 15;
    g_guide_drag_fresh = 1;
    designer::prepare_guide_drag(vertical_ruler);
    main_canvas_->setProperty("guide_vertical", vertical_ruler);
    set_tool_cursor(17);
}

void MainWindow::end_guide_drag_from_ruler()
{
    if (g_current_tool != 15 || text_editor_->isVisible() || !document_open())
        return;
    g_canvas_mode = g_saved_mode;
    g_current_tool = g_saved_tool;
    g_drawing_active = 0;
    g_guide_drag_fresh = 0;
    set_tool_cursor(checked_tool_button() == 0 ? 1 : 15);
}

bool MainWindow::keyboard_hook_proc(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    if (g_zoom_area_mode != 0) {
        g_zoom_area_mode = 0;
        g_drawing_active = 0;
        set_tool_cursor(checked_tool_button() == 0 ? 1 : 15);
        return true;
    }
    // A drawing, a move or a resize ends without a change.
    if (!designer::on_escape_key())
        return false;
    set_tool_cursor(checked_tool_button() == 0 ? 1 : 15);
    return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && frame_tabs_ != nullptr && watched == frame_tabs_->widget(0)) {
        layout_main_window();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && key->key() == Qt::Key_Escape && isActiveWindow() &&
            QApplication::activeModalWidget() == nullptr && keyboard_hook_proc(key->key()))
            return true;
        // The numeric keypad's "+" on the main canvas duplicates the selection in place.
        if (watched == main_canvas_ && key->key() == Qt::Key_Plus && (key->modifiers() & Qt::KeypadModifier) &&
            main_canvas_->isEnabled() && document_open() && !ui::commands_blocked()) {
            keypad_plus_command(*this);
            return true;
        }
        // The arrow keys move the selection unless a text box takes them.
        // A key sent to a text box is the box's, even before the box has the focus.
        const bool to_text_box = qobject_cast<QLineEdit*>(watched) != nullptr ||
                                 qobject_cast<QTextEdit*>(watched) != nullptr;
        if (isActiveWindow() && !to_text_box && nudge_by_arrow_key(key))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// History pictures

void MainWindow::set_undo_icon_disabled()
{
    undo_greyed_ = true;
    if (QAction* a = findChild<QAction*>("工具条_撤消"))
        a->setIcon(greyed_icon(command_icon(CMD_UNDO)));
}
void MainWindow::set_undo_icon_enabled()
{
    undo_greyed_ = false;
    if (QAction* a = findChild<QAction*>("工具条_撤消"))
        a->setIcon(command_icon(CMD_UNDO));
}
void MainWindow::set_redo_icon_disabled()
{
    redo_greyed_ = true;
    if (QAction* a = findChild<QAction*>("工具条_重做"))
        a->setIcon(greyed_icon(command_icon(CMD_REDO)));
}
void MainWindow::set_redo_icon_enabled()
{
    redo_greyed_ = false;
    if (QAction* a = findChild<QAction*>("工具条_重做"))
        a->setIcon(command_icon(CMD_REDO));
}
void MainWindow::set_paste_icon_disabled()
{
    paste_greyed_ = true;
    if (QAction* a = findChild<QAction*>("工具条_粘贴"))
        a->setIcon(greyed_icon(command_icon(CMD_PASTE)));
}
void MainWindow::set_paste_icon_enabled()
{
    paste_greyed_ = false;
    if (QAction* a = findChild<QAction*>("工具条_粘贴"))
        a->setIcon(command_icon(CMD_PASTE));
}

// ---------------------------------------------------------------------------------------------
// Label life

bool MainWindow::confirm_discard_changes()
{
    if (!document_open())
        return true;
    return confirm_save_changes() == 1;
}

bool MainWindow::close_label()
{
    if (!document_open())
        return true;
    if (!confirm_discard_changes())
        return false;
    forget_open_label();
    // Nothing of the closed label stays on the panel: no object is current, the label page shows.
    designer::g_canvas.clear_selection();
    designer::selected_index() = 0;
    designer::services().set_property_tab(1);
    show_page_properties();
    call_slot(designer::services().clear_position_boxes, "designer::services.clear_position_boxes");
    fill_layer_combo();
    reset_clipboard_for_new_label();
    set_redo_icon_disabled();
    set_undo_icon_disabled();
    if (g_page_view != nullptr)
        g_page_view->refresh_view();
    update_title();
    return true;
}

void MainWindow::empty_clipboard_command()
{
    empty_clipboard_and_history(*this);
    ui::show_message(ui_text("清空剪贴板完毕！"), ui::MessageIcon::Information, ui::MessageButtons::Ok, this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A long loop or a modal window still works on the label: closing now would pull it away.
    if (ui::commands_blocked()) {
        event->ignore();
        return;
    }
    if (!confirm_discard_changes()) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::update_title()
{
    setWindowTitle(QString::fromStdString(main_window_title(document_open() ? document_path() : std::string())));
}

void MainWindow::show_zoom()
{
    zoom_label_->setText(QString("%1%").arg(std::lround(g_zoom * 100.0f)));
    panels::g_property_panel.replace_editor_after_zoom();
}

// ---------------------------------------------------------------------------------------------
// Drops

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!label_drop_refused() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    // A long loop holds indexes into the label's objects; a file opened now would pull them away.
    if (label_drop_refused()) {
        event->ignore();
        return;
    }
    const std::string dropped = ui::dropped_local_files(*event->mimeData());
    if (dropped.empty())
        return;
    event->acceptProposedAction();
    // Opened once the drop has been delivered: the open closes a new-label window, which
    // must not end while the window system is still inside the drop.
    QMetaObject::invokeMethod(this, [dropped] { on_files_dropped(dropped); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Layout and property area

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layout_main_window();
}

void MainWindow::layout_main_window()
{
    if (g_page_view != nullptr) {
        g_page_view->fit_work_canvases();
        g_page_view->update_scroll_scale();
        if (document_open())
            g_page_view->sync_scroll_bars();
        else {
            g_page_view->draw_rulers();
            draw_all_objects();
        }
    }
    if (property_tabs_ == nullptr || frame_tabs_ == nullptr || pages_ == nullptr)
        return;
    const int total = property_tabs_->height();
    QWidget* frame_page = frame_tabs_->widget(0);
    const int inner_width = frame_page->width();
    size_group_->setGeometry(0, 7, inner_width - 14, 60);
    int pages_height = total - 64;
    if (pages_height > 584) {
        page_bar_->hide();
        pages_->setGeometry(0, 0, inner_width, pages_height);
    } else {
        pages_height = 585;
        const int bar_width = page_bar_->sizeHint().width();
        pages_->setGeometry(0, -page_bar_->value(), inner_width - bar_width, pages_height);
        page_bar_->setGeometry(inner_width - bar_width, 0, bar_width, frame_page->height());
        page_bar_->setMaximum(std::max(0, 585 - frame_tabs_->height()));
        page_bar_->show();
    }
    size_group_->raise();
    fit_property_bar();
}

bool MainWindow::layer_alias_command()
{
    const int index = current_object_index();
    if (index == 0) {
        ui::show_message(ui_text("请先选择一个对象！"), ui::MessageIcon::Information, ui::MessageButtons::Ok, this);
        return false;
    }
    LabelObject& object = g_objects[index];
    if (!edit_layer_alias(object.name, object.shape.alias, this))
        return false;
    // A changed alias is a change of the label like any other.
    g_modified = true;
    push_undo_snapshot();
    fill_layer_combo();
    return true;
}

void MainWindow::fill_layer_combo() { designer::g_canvas.fill_layer_combo(); }

void MainWindow::version_check_command()
{
    VersionAnswer answer = VersionAnswer::no_network;
    {
        // The answer is bounded in size and time; meanwhile no other command may start.
        const ui::BusyScope busy;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        answer = check_program_version();
        QApplication::restoreOverrideCursor();
    }
    ui::show_message(ui_text(version_answer_text(answer)), ui::MessageIcon::Information, ui::MessageButtons::Ok,
                     this);
}

void MainWindow::program_password_command()
{
    // The window asks for the old password when one is stored, and for the new one
    // twice; its texts are translated with it.
    SetProgramPasswordWindow window(this);
    window.exec();
}

void MainWindow::fit_property_bar()
{
    if (property_tabs_ == nullptr || pages_ == nullptr || !property_tabs_->isVisible())
        return;
    // The frames around the pages are measured once they have been laid out.
    if (property_tabs_->currentIndex() == 0 && pages_->currentWidget() != nullptr &&
        pages_->currentWidget()->width() > 0 && property_tabs_->currentWidget()->width() > 0) {
        page_chrome_ = property_tabs_->width() - pages_->currentWidget()->width();
        outer_chrome_ = property_tabs_->width() - property_tabs_->currentWidget()->width();
    }
    if (page_chrome_ <= 0 || outer_chrome_ <= 0)
        return;
    int wanted = kPropertyBarWidth;
    for (int i = 0; i < pages_->count(); ++i)
        wanted = std::max(wanted, page_width_needed(pages_->widget(i)) + page_chrome_);
    for (int i = 1; i < property_tabs_->count(); ++i)
        wanted = std::max(wanted, property_tabs_->widget(i)->minimumSizeHint().width() + outer_chrome_);
    // The tab row shows every caption whole, with no scroll arrows.
    wanted = std::max(wanted, property_tabs_->tabBar()->sizeHint().width() + outer_chrome_);
    if (wanted != property_tabs_->width()) {
        property_tabs_->setFixedWidth(wanted);
        // The tool bar that holds the area sized itself to the old width: let it grow too.
        for (QWidget* w = property_tabs_->parentWidget(); w != nullptr && w != this; w = w->parentWidget()) {
            w->updateGeometry();
            if (w->layout() != nullptr)
                w->layout()->invalidate();
        }
        if (layout() != nullptr)
            layout()->invalidate();
    }
}

bool MainWindow::property_bar_open() const { return property_tabs_->isVisible(); }

void MainWindow::toggle_property_bar()
{
    QAction* item = command_action(CMD_TOGGLE_PROPERTY_BAR);
    // The menu item has already flipped when it was triggered; follow the area's own state.
    const bool was_open = !property_tabs_->isHidden();
    if (was_open) {
        remembered_property_width_ = property_tabs_->width();
        property_tabs_->hide();
        property_area_->setFixedWidth(property_button_->width() + 1);
    } else {
        property_tabs_->show();
        property_area_->setMinimumWidth(0);
        property_area_->setMaximumWidth(QWIDGETSIZE_MAX);
        if (remembered_property_width_ > 0)
            property_tabs_->setFixedWidth(remembered_property_width_);
    }
    const QString picture = was_open ? "<" : ">";
    for (const char* name : {"属性栏显隐按钮", "属性栏显隐按钮1", "属性栏显隐按钮2", "属性栏显隐按钮3"})
        if (auto* b = findChild<QPushButton*>(QString::fromUtf8(name)))
            b->setText(picture);
    if (item != nullptr)
        item->setChecked(!was_open);
    layout_main_window();
}

void MainWindow::show_page_properties() { panels::show_page_properties(); }

void MainWindow::fill_font_combos()
{
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"字体组合框", "条码字体组合框"}) {
        auto* combo = findChild<QComboBox*>(QString::fromUtf8(name));
        if (combo == nullptr)
            continue;
        const ui::UpdatingControls guard;
        combo->clear();
        combo->addItems(families);
        const std::string face = render::ui_font_face("宋体");
        int index = combo->findText(QString::fromStdString(face));
        if (index < 0)
            index = combo->findText(QString::fromStdString(gdi::resolve_face(face)));
        if (index >= 0)
            combo->setCurrentIndex(index);
    }
}

void MainWindow::fill_picture_library()
{
    auto* combo = findChild<QComboBox*>("图片库目录组合框");
    if (combo == nullptr)
        return;
    const ui::UpdatingControls guard;
    combo->clear();
    const QDir library(QDir(QString::fromStdString(program_folder())).filePath("Picture Library"));
    for (const QString& name : library.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (!name.startsWith('.'))
            combo->addItem(name);
    // An empty library has no first folder to show.
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

void MainWindow::on_palette_press(int x, int y, bool right)
{
    const int index = palette_index_at(x, y);
    if (index == 0)
        return;
    ui::CanvasControl* swatch = canvases_[right ? "颜色画板4" : "颜色画板3"];
    const std::uint32_t colour = g_palette_colours[index];
    show_fill_swatch(swatch, colour);
    // With an object current the colour is the object's, never the label page's.
    if (document_open() && designer::palette_colour_for_current(static_cast<std::int32_t>(colour), !right))
        return;
    const std::int32_t value = static_cast<std::int32_t>(colour);
    if (!right && colour != gdi::kNoColour && g_page_view != nullptr && document_open() &&
        g_page_view->update_page_setup(0, 0, 0, 0, 0, 0, value, 1, 0, 0, 0, 0) != 0)
        panels::show_page_properties();
}

void MainWindow::on_fill_swatch_double_click(bool second)
{
    ui::CanvasControl* swatch = canvases_[second ? "颜色画板4" : "颜色画板3"];
    std::vector<std::int32_t> custom(16);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (std::int32_t& c : custom)
        c = (std::rand() % 256) | ((std::rand() % 256) << 8) | ((std::rand() % 256) << 16);
    QWidget* frame = findChild<QWidget*>("颜色外形框");
    panels::ColourDialogRequest r;
    r.owner = swatch;
    const QPoint at = frame != nullptr ? frame->mapToGlobal(QPoint(0, 0)) : QPoint();
    r.x = at.x();
    r.y = at.y() - 270;
    r.colour = swatch->background();
    r.custom = &custom;
    std::uint32_t colour = 0;
    if (!panels::choose_colour(r, colour))
        return;
    show_fill_swatch(swatch, colour);
    const std::int32_t value = static_cast<std::int32_t>(colour);
    if (document_open() && designer::palette_colour_for_current(value, !second))
        return;
    // The label page takes a first colour only.
    if (!second && g_page_view != nullptr && document_open() &&
        g_page_view->update_page_setup(0, 0, 0, 0, 0, 0, value, 1, 0, 0, 0, 0) != 0)
        panels::show_page_properties();
}

ui::CanvasControl* MainWindow::canvas(const QString& name) const
{
    auto it = canvases_.find(name);
    return it == canvases_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Dialog set-ups

ui::FileDialogRequest MainWindow::label_file_dialog(bool save_mode) const
{
    ui::FileDialogRequest r;
    r.object_name = "文件对话框";
    r.title = save_mode ? ui_text("保存标签文件") : ui_text("打开标签文件");
    r.filter = ui_text("标签文件(*.kvd)") + "|*.kvd";
    r.save_mode = save_mode;
    r.default_extension = "kvd";
    return r;
}

ui::FileDialogRequest MainWindow::picture_dialog() const
{
    ui::FileDialogRequest r;
    r.object_name = "图片对话框";
    r.title = ui_text("选择图片");
    r.filter = ui_text("图片文件") + "|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff|" + ui_text("所有文件") + "|*";
    r.folder = QDir(QString::fromStdString(program_folder())).filePath("Picture Library").toStdString();
    return r;
}

ui::FileDialogRequest MainWindow::picture_export_dialog() const
{
    ui::FileDialogRequest r;
    r.object_name = "图片导出对话框";
    r.title = ui_text("导出条码图片:");
    r.filter = ui_text("矢量图片(EMF)") + "|*.emf|" + ui_text("BMP位图") + "|*.bmp|" + ui_text("JPG图片") + "|*.jpg|" +
               ui_text("TIF图片") + "|*.tif";
    r.filter_index = 1;
    r.save_mode = true;
    r.default_extension = "emf;bmp;jpg;tif";
    return r;
}

} // namespace kv
