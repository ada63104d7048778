/*
 * Builds a live panel frame for a test out of real widgets and process-wide state. The constructor
 * clears the document, designer and service globals, builds the widget tree, attaches the panels
 * to it, then installs callbacks that record into the host's own counters and message list. A test
 * selects an object, works the panels and reads those counters. The destructor takes the hooks out
 * before the widgets go, and clears the globals again.
 */
#pragma once
// A window holding the frame the property panels live in, as the main window has it:
// "总选择夹", "选择夹2" with its 16 pages, the size group, the style tool bars and
// menus, the in-place editor and the measuring canvas; the panels attached to it and
// their services counting redraws and undo steps.

#include "panels/panel_link.h"
#include "panels/panel_state.h"
#include "panels/position_boxes.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/gdi/canvas.h"
#include "app/panel_pages_link.h"
#include "platform/text/shell_services.h"
#include "platform/ui/canvas_control.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace kv::panels::testing {

// Use one host at a time, after a QApplication exists: the globals and service slots are shared,
// so a second host would reset the first one's state and take its callbacks. The callbacks capture
// `this`, so the host must stay where it was built.
class PanelHost {
public:
    PanelHost()
    {
        // The same 96 is given to the measuring canvas below; keep the two equal so that text is
        // measured at the screen's resolution.
        gdi::set_screen_dpi(96);
        reset_document_globals();
        designer::reset_designer_state();
        reset_panel_services();
        window_ = std::make_unique<QMainWindow>();
        QMainWindow* w = window_.get();
        auto* tabs = new QTabWidget(w);
        tabs->setObjectName("总选择夹");
        auto* prop = new QWidget;
        tabs->addTab(prop, "属性栏");
        for (const char* c : {"数据库", "模板"})
            tabs->addTab(new QWidget, QString::fromUtf8(c));
        // The picture library page with its folder combo, as the main window makes it.
        auto* library = new QWidget;
        auto* library_layout = new QVBoxLayout(library);
        auto* folders = new QComboBox(library);
        folders->setObjectName("图片库目录组合框");
        library_layout->addWidget(folders);
        library_layout->addStretch(1);
        tabs->addTab(library, "图片库");
        pages = new QTabWidget(prop);
        pages->setObjectName("选择夹2");
        // The order fixes each page's index: "无" is 0, "条码" is 9 and "二维" is 15.
        const char* captions[] = {"无", "页面", "直线", "圆", "矩形", "渐变矩形", "菱形", "文字",
                                  "图片", "条码", "数据源", "高级文字", "表格", "曲线", "多边形", "二维"};
        for (const char* c : captions) {
            auto* page = new QWidget;
            page->setObjectName(QString("选择夹2_") + QString::fromUtf8(c));
            pages->addTab(page, QString::fromUtf8(c));
        }
        // A child of the property tab beside the pages, not in one, so changing the page does not
        // hide it.
        size_group = new QWidget(prop);
        size_group->setObjectName("属性_总底");
        w->setCentralWidget(tabs);
        auto* style = w->addToolBar("字型工具条");
        style->setObjectName("字型工具条");
        auto* faces = new QComboBox(style);
        faces->setObjectName("字体组合框");
        faces->addItems({"宋体", "黑体", "Arial", "Arial Black", "Tahoma", "Liberation Sans"});
        faces->setCurrentIndex(0);
        style->addWidget(faces);
        for (int i = 0; i < 3; ++i) {
            QAction* a = style->addAction(QString("B%1").arg(i));
            a->setObjectName(QString("字型工具条_%1").arg(i));
            a->setCheckable(true);
        }
        auto* align = w->addToolBar("字对齐工具条");
        align->setObjectName("字对齐工具条");
        // An action group is exclusive by default, so checking one alignment unchecks the others;
        // the style buttons above have no group and combine freely.
        auto* group = new QActionGroup(align);
        for (int i = 0; i < 3; ++i) {
            QAction* a = align->addAction(QString("A%1").arg(i));
            a->setObjectName(QString("字对齐工具条_%1").arg(i));
            a->setCheckable(true);
            group->addAction(a);
        }
        // Both menus use the same item names, so look an item up from its menu: a search from the
        // window for "加粗" has two matches.
        for (const char* name : {"文字1", "文字2"}) {
            auto* m = new QMenu(w);
            m->setObjectName(QString::fromUtf8(name));
            for (const char* item : {"正常", "加粗", "斜体", "下划线"}) {
                QAction* a = m->addAction(QString::fromUtf8(item));
                a->setObjectName(QString::fromUtf8(item));
                a->setCheckable(true);
            }
            m->addSeparator();
            for (const char* item : {"左对齐", "中间对齐", "右对齐"}) {
                QAction* a = m->addAction(QString::fromUtf8(item));
                a->setObjectName(QString::fromUtf8(item));
                a->setCheckable(true);
            }
        }
        editor = new QTextEdit(w);
        editor->setObjectName("文字编辑框");
        editor->hide();
        measure = new ui::CanvasControl("段落临时画板组件", w);
        measure->hide();
        measure->use_label_units(96);
        build_position_bar(w);
        attach_panels(w, pages, size_group);
        link_panel_pages();
        // Assigned after the panels are attached and linked, so these callbacks replace whatever
        // those calls put in the same slots.
        PanelServices& s = panel_services();
        shell_services().draw_all_objects = [this] { ++redraws; };
        shell_services().show_selection_size = [] { show_selection_size(); };
        // Every undo step, the panels', the designer's and their windows', counts here.
        undo_push_stand_in() = [this] { ++snapshots; };
        // Each value is followed by a flag, and a value whose flag is 0 is ignored: from 60 by 40,
        // a call with 80 flagged and 50 unflagged leaves 80 by 40. The call is counted even if no
        // flag is set.
        s.update_page_setup = [this](float w, int wg, float h, int hg, int shape, int sg, int32_t c, int cg, int32_t p,
                                     int pg, int32_t pc, int pcg) {
            ++page_stores;
            if (wg)
                g_page_setup.width = w;
            if (hg)
                g_page_setup.height = h;
            if (sg)
                g_page_setup.shape = shape;
            if (cg)
                g_page_setup.colour = c;
            if (pg)
                g_page_setup.pattern = p;
            if (pcg)
                g_page_setup.pattern_colour = pc;
            return 1;
        };
        s.show_message = [this](const std::string& text, ui::MessageIcon) { messages.push_back(text); };
        // Questions join the same list as messages; the answer is read when asked, so a test can
        // change it between questions.
        s.ask_yes_no = [this](const std::string& question) {
            messages.push_back(question);
            return answer_yes;
        };
        g_document_open = true;
        g_page_setup.width = 60;
        g_page_setup.height = 40;
    }
    ~PanelHost()
    {
        unlink_panel_pages();
        detach_panels();
        reset_panel_services();
        reset_shell_services();
        undo_push_stand_in() = nullptr;
        // Reset here because a member would otherwise be destroyed after this body, when the
        // designer and document state is already cleared.
        window_.reset();
        designer::reset_designer_state();
        reset_document_globals();
    }

    QMainWindow* window() const { return window_.get(); }
    // Adds the object, makes it current and loads it, as a selection does.
    int32_t select(const LabelObject& object)
    {
        g_objects.push_back(object);
        // Taken after the append, so indexes start at 1: the first object gets 1. It is set before
        // the load, which is passed only the kind.
        designer::selected_index() = g_objects.size();
        load_properties_to_panel(object.shape.kind);
        return g_objects.size();
    }
    void reset_counts()
    {
        // Leaves the objects, the selection and `answer_yes` alone; call it after `select` to
        // count only what follows.
        redraws = snapshots = page_stores = 0;
        messages.clear();
    }

    // These four point into the window's widget tree, which owns them; they are not to be deleted
    // and end with the window.
    QTabWidget* pages = nullptr;
    QWidget* size_group = nullptr;
    QTextEdit* editor = nullptr;
    ui::CanvasControl* measure = nullptr;
    int redraws = 0, snapshots = 0, page_stores = 0;
    std::vector<std::string> messages;
    bool answer_yes = false;  // how questions are answered

private:
    std::unique_ptr<QMainWindow> window_;
};

} // namespace kv::panels::testing
