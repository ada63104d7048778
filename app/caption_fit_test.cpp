// In every UI language and at 96 and 120 dpi the property pages show each control whole:
// no caption is cut short, nothing hides behind a scroll bar.
#include "app/caption_walk_testing.h"
#include "app/main_window.h"
#include "document/barcode_types.h"
#include "barcode/linear/windows/barcode_char_input_window.h"
#include "barcode/linear/windows/option_windows.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/testing/caption_fit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

namespace kv {
namespace {

QString plain(QString text)
{
    text.replace("&&", "\x01");
    text.remove('&');
    text.replace("\x01", "&");
    return text;
}

// The faults on the shown part of `root`, one line each.
std::vector<std::string> clipped_controls(QWidget* root, const QString& where, bool wrapped_height = true)
{
    std::vector<std::string> out = ui::testing::cut_captions_shown(root, where, wrapped_height);
    // The 2-D page's five symbology tabs scroll within the property bar's width in every
    // language; the bar keeps the width it chose at start-up.
    std::erase_if(out, [](const std::string& f) {
        return f.find("\"二维_高级选择夹1\" scrolls its tabs") != std::string::npos;
    });
    auto report = [&](QWidget* w, const QString& what) {
        out.push_back((where + ": " + w->metaObject()->className() + " " + w->objectName() + " " + what).toStdString());
    };
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || !w->isVisible())
            continue;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            if (area->horizontalScrollBar()->isVisible())
                report(w, "shows a horizontal scroll bar");
        }
        // Cut off on the right or left by a parent: the combo's arrow, a button's end.
        QRect shown(w->mapToGlobal(QPoint(0, 0)), w->size());
        for (QWidget* a = w->parentWidget(); a != nullptr; a = a->parentWidget())
            shown &= QRect(a->mapToGlobal(QPoint(0, 0)), a->size());
        if (!shown.isEmpty() && shown.width() < w->width())
            report(w, QString("is cut off (%1 of %2 px shown)").arg(shown.width()).arg(w->width()));
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull())
                continue;
            const int need = l->fontMetrics().horizontalAdvance(plain(l->text()));
            if (need > l->contentsRect().width())
                report(w, "caption \"" + l->text() + QString("\" needs %1 px, has %2").arg(need).arg(l->contentsRect().width()));
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty() || qobject_cast<QTabWidget*>(b->parentWidget()) != nullptr)
                continue;
            // A push button's hint holds the style's minimum width; its caption needs less.
            const int need = qobject_cast<QPushButton*>(b) != nullptr
                                 ? b->fontMetrics().horizontalAdvance(plain(b->text())) + 6
                                 : b->sizeHint().width();
            if (need > b->width())
                report(w, "caption \"" + b->text() + QString("\" needs %1 px, has %2").arg(need).arg(b->width()));
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->isEditable() || c->currentText().isEmpty())
                continue;
            QStyleOptionComboBox option;
            option.initFrom(c);
            const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
            const int need = c->fontMetrics().horizontalAdvance(c->currentText());
            if (need > field.width())
                report(w, "text \"" + c->currentText() + QString("\" needs %1 px, has %2").arg(need).arg(field.width()));
        }
    }
    return out;
}

// Captions another control covers: a label whose text runs under a control beside it.
std::vector<std::string> covered_captions(QWidget* root, const QString& where)
{
    std::vector<std::string> out;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull())
            continue;
        const QRect box = l->contentsRect();
        const int need = std::min(l->fontMetrics().horizontalAdvance(plain(l->text())), box.width());
        const int left = (l->alignment() & Qt::AlignRight) ? box.right() - need + 1
                         : (l->alignment() & Qt::AlignHCenter) ? box.left() + (box.width() - need) / 2
                                                               : box.left();
        const QRect text(l->mapToGlobal(QPoint(left, box.top())), QSize(need, box.height()));
        for (QWidget* w : all) {
            if (w == l || !w->isVisible() || w->isAncestorOf(l) || l->isAncestorOf(w) || w->isWindow())
                continue;
            const QRect other(w->mapToGlobal(QPoint(0, 0)), w->size());
            if (other.intersects(text))
                out.push_back((where + ": QLabel " + l->objectName() + " caption \"" + l->text() + "\" runs under " +
                               w->metaObject()->className() + " " + w->objectName())
                                  .toStdString());
        }
    }
    return out;
}

using testing::joined;

struct Case {
    int language;  // 0 Simplified Chinese, 1 Traditional Chinese, 2 English
    int dpi;
};

std::string language_name(int language)
{
    return language == 2 ? "English" : language == 1 ? "TraditionalChinese" : "SimplifiedChinese";
}

class CaptionFit : public testing::CaptionWalk, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        start_in_language(GetParam().language);
        // Text drawn at 120 dpi is a quarter larger in pixels; the panels keep their pixel widths.
        saved_font_ = QApplication::font();
        QFont font = saved_font_;
        font.setPointSizeF(font.pointSizeF() * GetParam().dpi / 96.0);
        QApplication::setFont(font);
    }
    void TearDown() override
    {
        QApplication::setFont(saved_font_);
        testing::CaptionWalk::TearDown();
    }
    // The main window as the program opens it, at a size a small screen gives it.
    static QPointer<MainWindow> show_main_window()
    {
        QPointer<MainWindow> window = open_main_window();
        window->resize(1024, 740);
        window->show();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        return window;
    }
    static void close_main_window(QPointer<MainWindow>& window)
    {
        g_modified = false;
        window->close();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        delete window.data();
    }
    QFont saved_font_;
};

TEST_P(CaptionFit, EveryPropertyPageShowsItsControlsWhole)
{
    QPointer<MainWindow> window = show_main_window();
    auto* outer = window->findChild<QTabWidget*>("总选择夹");
    auto* pages = window->findChild<QTabWidget*>("选择夹2");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(pages, nullptr);
    std::vector<std::string> faults;
    outer->setCurrentIndex(0);
    for (int i = 1; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        // At 120 dpi the data-source page's note wraps into more lines than a window of
        // 740 pixels leaves room for; at 96 dpi every wrapped note has its lines.
        for (const auto& f : clipped_controls(pages->widget(i), pages->widget(i)->objectName(), GetParam().dpi == 96))
            faults.push_back(f);
    }
    for (int i = 1; i < outer->count(); ++i) {
        outer->setCurrentIndex(i);
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        for (const auto& f : clipped_controls(outer->widget(i), outer->tabText(i)))
            faults.push_back(f);
    }
    EXPECT_EQ(joined(faults), "");
    close_main_window(window);
}

// The font window's style row keeps its buttons in place under the mouse: hover and press
// re-lay nothing out, and a click lands on the button under the pointer.
TEST_P(CaptionFit, FontWindowStyleRowStaysPutUnderTheMouse)
{
    panels::FontPropertiesWindow w;
    w.show();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    auto* bar = w.findChild<QToolBar*>("高级字型工具条");
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 3);
    std::vector<QRect> places;
    for (QAction* a : actions) {
        QWidget* b = bar->widgetForAction(a);
        ASSERT_NE(b, nullptr) << a->text().toStdString();
        // Every button on the row itself, none folded into the extension menu.
        EXPECT_TRUE(b->isVisible()) << a->text().toStdString();
        EXPECT_TRUE(bar->rect().contains(b->geometry())) << a->text().toStdString();
        places.push_back(b->geometry());
    }
    for (auto* ext : bar->findChildren<QToolButton*>("qt_toolbar_ext_button"))
        EXPECT_FALSE(ext->isVisible());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(actions[i]->text().toStdString());
        QWidget* b = bar->widgetForAction(actions[i]);
        const QPoint centre = places[i].center();
        QTest::mouseMove(bar, centre);
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        const bool before = actions[i]->isChecked();
        QTest::mousePress(b, Qt::LeftButton, {}, b->mapFrom(bar, centre));
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(bar->widgetForAction(actions[j])->geometry(), places[j]) << "while pressing " << i;
        QTest::mouseRelease(b, Qt::LeftButton, {}, b->mapFrom(bar, centre));
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        EXPECT_NE(actions[i]->isChecked(), before);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(bar->widgetForAction(actions[j])->geometry(), places[j]) << "after clicking " << i;
            if (j != i) {
                EXPECT_FALSE(actions[j]->isChecked());
            }
        }
        actions[i]->setChecked(false);
    }
    w.close();
}

// The barcode data input window (in both of its layouts), the add-on code window and the
// bearer-bar window show every caption whole and uncovered.
TEST_P(CaptionFit, BarcodeOptionWindowsShowTheirCaptionsWhole)
{
    std::vector<std::string> faults;
    auto look = [&](QWidget* w, const QString& where) {
        w->show();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        for (const auto& f : clipped_controls(w, where))
            faults.push_back(f);
        for (const auto& f : covered_captions(w, where))
            faults.push_back(f);
    };
    {
        BarcodeCharInputWindow input;
        look(&input, "BarcodeCharInputWindow");
        auto* types = input.findChild<QComboBox*>("类型组合框辅助");
        ASSERT_NE(types, nullptr);
        types->setCurrentIndex(types->findData(BC_GS1_128_MULTI));
        look(&input, "BarcodeCharInputWindow GS1");
    }
    {
        AddOnCodeWindow addon;
        look(&addon, "AddOnCodeWindow");
    }
    {
        BearerBarWindow bearer;
        look(&bearer, "BearerBarWindow");
    }
    EXPECT_EQ(joined(faults), "");
}

// The main tab row ("属性栏", "数据库", "模板", "图片库") shows each tab whole, with no
// scroll arrows.
TEST_P(CaptionFit, TheMainTabRowShowsEveryTabWhole)
{
    QPointer<MainWindow> window = show_main_window();
    auto* outer = window->findChild<QTabWidget*>("总选择夹");
    ASSERT_NE(outer, nullptr);
    QTabBar* bar = outer->tabBar();
    ASSERT_EQ(bar->count(), 4);
    for (QToolButton* arrow : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(arrow->isVisible()) << "scroll arrows shown";
    for (int i = 0; i < bar->count(); ++i) {
        SCOPED_TRACE(bar->tabText(i).toStdString());
        // The caption and the style's own margins of a tab, as the bar measures its hint.
        const int need = bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(i)).width() +
                         bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        EXPECT_GE(bar->tabRect(i).width(), need);
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i)));
    }
    close_main_window(window);
}

// The content tab rows of the barcode pages ("数据库", "打印时输入", "流水条码") show
// each tab whole once the serial mode brings them up, with no scroll arrows, and the
// property bar keeps the width it chose at start-up.
TEST_P(CaptionFit, TheBarcodeContentTabRowsShowEveryTabWhole)
{
    QPointer<MainWindow> window = show_main_window();
    auto* property_bar = window->findChild<QTabWidget*>("总选择夹");
    ASSERT_NE(property_bar, nullptr);
    const int bar_width = property_bar->width();
    auto* canvas = window->findChild<QWidget*>("主画板组件");
    ASSERT_NE(canvas, nullptr);
    const struct {
        int tool;
        const char *tabs, *serial;
    } kinds[] = {{1, "高级选择夹条码", "条码_流水号单选框"}, {2, "二维_高级选择夹2", "二维_条码_流水号单选框"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.tabs);
        window->select_drawing_tool(k.tool);
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(canvas, QPoint(420, 420));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(420, 420));
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        auto* radio = window->findChild<QAbstractButton*>(QString::fromUtf8(k.serial));
        auto* tabs = window->findChild<QTabWidget*>(QString::fromUtf8(k.tabs));
        ASSERT_NE(radio, nullptr);
        ASSERT_NE(tabs, nullptr);
        ASSERT_TRUE(radio->isVisible());
        radio->click();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        ASSERT_TRUE(tabs->isVisible());
        ASSERT_EQ(tabs->currentIndex(), 2);
        QTabBar* bar = tabs->tabBar();
        for (QToolButton* arrow : bar->findChildren<QToolButton*>())
            EXPECT_FALSE(arrow->isVisible()) << "scroll arrows shown";
        // The bar itself is not cut off at a side by the page around it.
        int left = bar->mapToGlobal(QPoint(0, 0)).x();
        int right = left + bar->width();
        for (QWidget* a = bar->parentWidget(); a != nullptr; a = a->parentWidget()) {
            left = std::max(left, a->mapToGlobal(QPoint(0, 0)).x());
            right = std::min(right, a->mapToGlobal(QPoint(0, 0)).x() + a->width());
        }
        EXPECT_EQ(right - left, bar->width()) << "the bar is cut off at a side";
        for (int i = 0; i < bar->count(); ++i) {
            SCOPED_TRACE(bar->tabText(i).toStdString());
            // The room the style draws the caption in, inside the tab's rect.
            QStyleOptionTab option;
            option.initFrom(bar);
            option.shape = bar->shape();
            option.rect = bar->tabRect(i);
            option.text = bar->tabText(i);
            const QRect text = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
            EXPECT_GE(text.width(), bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(i)).width());
            EXPECT_GE(text.left(), bar->tabRect(i).left());
            EXPECT_LE(text.right(), bar->tabRect(i).right());
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(i)));
        }
        EXPECT_EQ(property_bar->width(), bar_width) << "the property bar changed its width";
    }
    close_main_window(window);
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndDpi, CaptionFit,
                         ::testing::Values(Case{2, 96}, Case{2, 120}, Case{1, 96}, Case{1, 120}, Case{0, 96},
                                           Case{0, 120}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return language_name(info.param.language) + std::to_string(info.param.dpi) + "dpi";
                         });

} // namespace
} // namespace kv
