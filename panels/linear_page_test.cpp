// The linear barcode page: module-width stepping and the ratio list, loading and applying
// an object unchanged, a type change that still decodes, the data box, the limits and
// the password lock.
#include "panels/linear_page.h"
#include "print/engine/resolution.h"
#include "panels/numbers.h"
#include "panels/property_panel.h"
#include "panels/testing/linear_read.h"
#include "panels/testing/panel_host.h"
#include "panels/widgets.h"
#include "barcode/linear/input_rules.h"
#include "render/barcodes.h"
#include "render/multicolor_windows.h"
#include "vardata/windows/window_links.h"
#include "designer/designer_state.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/qt_test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <functional>

namespace kv::panels {
namespace {

// Short form of ctl for this test. The callers use the pointer straight away, so the name has to
// be that of a control on the page and T has to fit its class.
template <typename T>
T* find(const char* name)
{
    return ctl<T>(name);
}

// Sets the two global printer settings the dot snapping depends on. With the driver off, widths
// are not tied to dots. With it on, a dot is 1000 / dpi mils, so 203 dpi gives 4.926 and 300 dpi
// gives 3.333.
void set_driver(bool on, int dpi)
{
    g_print_settings.pixel_driver = on;
    g_print_settings.printer_dpi = dpi;
}

// The common starting object; each test changes only the fields it is about. Several expectations
// rest on the values here: a width of 10.0 mils is what a refused entry must leave behind, and a
// ratio of 2.0 is the first item of each expected ratio list, so loading keeps it for the
// dot-built types too.
LabelObject linear_object(int32_t type, const std::string& data)
{
    LabelObject o;
    o.name = "条码";
    o.shape.kind = OBJ_BARCODE;
    o.shape.corners = {PointF{1000, 1000}, PointF{4000, 2500}};
    LinearBarcodeProps& b = o.shape.barcode;
    b.type = type;
    b.data = data;
    b.fore_colour = 0;
    b.back_colour = 0xFFFFFF;
    b.show_text = true;
    b.font.face = "Arial";
    b.font.size = 9;
    b.options.ratio = 2.0f;
    b.options.module_width = 10.0f;
    return o;
}

// The object drawn at five pixels a module and read back with zxing-cpp.
std::string decode_object(const LinearBarcodeProps& b)
{
    // An empty optional means no symbol could be drawn, while an invalid result means one was
    // drawn but not recognised. The two fixed strings keep these cases apart, and the type tests
    // rely on that for symbologies without a reader.
    const std::optional<ZXing::Result> result = testing::read_linear(b, 1600);
    if (!result)
        return "(not drawn)";
    return result->isValid() ? result->text() : std::string("(not read)");
}

// As decode_object, with the readers' options for every symbology the page draws; a GS1
// symbol's text comes with its "]C1" in front.
std::string read_symbol(const LinearBarcodeProps& b)
{
    ZXing::DecodeHints hints;
    // Extended Code 39 writes characters outside the basic set as pairs. The mode is switched on
    // for that type alone, so that plain Code 39 is compared with the characters actually encoded.
    hints.setTryCode39ExtendedMode(b.type == BC_CODE39_EXT);
    // Codabar's start and stop letters are part of the data here (the sample is A123456B), and the
    // reader drops them unless told to return them.
    hints.setReturnCodabarStartEnd(true);
    const std::optional<ZXing::Result> result = testing::read_linear(b, 1600, hints);
    if (!result)
        return "(not drawn)";
    if (!result->isValid())
        return "(not read)";
    const std::string text = result->text();
    // "]C1" is the identifier of a Code 128 symbol with FNC1 in first position. Keeping it in the
    // text makes a GS1-128 symbol differ from a plain Code 128 that carries the same digits, so a
    // lost FNC1 fails the comparison.
    return result->symbologyIdentifier() == "]C1" ? "]C1" + text : text;
}

// GoogleTest builds a new fixture, and with it a new PanelHost, for each test. The printer
// settings are globals that outlive the fixture, so TearDown puts them back to no driver,
// including after a failed assertion.
class LinearPage : public ::testing::Test {
protected:
    void TearDown() override { set_driver(false, 0); }
    testing::PanelHost host;
};

// ---------------------------------------------------------------------------------------------

TEST_F(LinearPage, ModuleWidthSpinnerAndEnterFollowThePrinterDots)
{
    // Without a driver the spinner gives whole mils and stops at 2: 2.5 down stays at 2, and
    // 10.393 up gives 11. With one it moves by a dot: at 203 dpi 10 mils is 2 dots, so up gives 3
    // x 4.926 = 14.78, and 4.93 down stays at one dot. Enter snaps without stepping, so 10 becomes
    // 2 dots, 9.85.
    struct Case {
        bool driver;
        int dpi;
        double value;
        int direction;  // 0: Enter on the text of `value`
        const char* text;
    } cases[] = {
        {false, 0, 2.0, -1, "2"},       {false, 0, 2.5, -1, "2"},       {false, 0, 10.393, 1, "11"},
        {false, 0, 10.0, 0, "10"},      {true, 203, 10.0, 1, "14.78"},  {true, 203, 4.93, -1, "4.93"},
        {true, 203, 10.0, 0, "9.85"},   {true, 300, 10.0, 1, "13.33"},  {true, 300, 10.0, -1, "6.67"},
    };
    for (const Case& c : cases) {
        set_driver(c.driver, c.dpi);
        // Direction 0 takes the Enter path. The value goes through format_double first because
        // that function expects the text of the box, not a number.
        const std::string got = c.direction != 0 ? stepped_module_width_text(c.value, c.direction)
                                                 : typed_module_width_text(format_double(c.value));
        EXPECT_EQ(got, c.text) << c.value << " " << c.direction << " at " << c.dpi;
    }
}

// A label designed at 300 dpi on a 203 dpi printer: the spinner steps by the dot the
// snap uses, the design resolution's (it stepped by the printer's 4.93 mils before).
TEST_F(LinearPage, ModuleWidthSpinnerStepsByTheDotTheSnapUses)
{
    set_driver(true, 203);
    // A design resolution that is set takes precedence over the printer's. A dot is then 3.333
    // mils, so 10 is 3 dots, up is 4 dots (13.33), down is 2 (6.67), and a typed 11 snaps back to
    // 3 dots (10.00).
    g_design_dpi = 300;
    EXPECT_EQ(stepped_module_width_text(10.0, 1), "13.33");
    EXPECT_EQ(stepped_module_width_text(10.0, -1), "6.67");
    EXPECT_EQ(typed_module_width_text("11"), "10.00");
    // A width the spinner has just produced must pass the snap unchanged, otherwise the box and
    // the stored width would drift apart after each press.
    EXPECT_FLOAT_EQ(snap_module_to_printer_dots(13.33f), 13.33f);
    // The fixture's TearDown resets only the driver and the printer resolution, so this global has
    // to be cleared here or later tests would snap to 300 dpi.
    g_design_dpi = 0;
}

TEST_F(LinearPage, RatioListIsBuiltFromWholePrinterDotsForTheSensitiveTypes)
{
    // For a sensitive type the narrow bar is the whole dots that fit the width, and the wide bar
    // runs from 2 to 3 times that in single dots. At 300 dpi 10 mils is 3 dots, so 6, 7, 8 and 9
    // dots give 2.00, 2.33, 2.67 and 3.00. The count is cut, not rounded: 9 mils at 203 dpi is
    // 1.83 dots, taken as 1, which leaves only 2.00 and 3.00. Without a driver, or for type 16,
    // the list runs in tenths.
    struct Case {
        bool driver;
        int dpi;
        float width;
        int32_t type;
        std::vector<std::string> items;
    } cases[] = {
        {true, 203, 10.0f, 10, {"2.00", "2.50", "3.00"}},
        {true, 300, 10.0f, 36, {"2.00", "2.33", "2.67", "3.00"}},
        {true, 203, 9.0f, 13, {"2.00", "3.00"}},
        // Eighths: their halves go up, as every size shows them.
        {true, 203, 40.0f, 10, {"2.00", "2.13", "2.25", "2.38", "2.50", "2.63", "2.75", "2.88", "3.00"}},
        {false, 0, 10.0f, 10, {"2.00", "2.10", "2.20", "2.30", "2.40", "2.50", "2.60", "2.70", "2.80", "2.90", "3.00"}},
        {true, 203, 10.0f, 16, {"2.00", "2.10", "2.20", "2.30", "2.40", "2.50", "2.60", "2.70", "2.80", "2.90", "3.00"}},
    };
    for (const Case& c : cases) {
        set_driver(c.driver, c.dpi);
        EXPECT_EQ(ratio_items(c.width, c.type), c.items) << c.type << " at " << c.dpi;
    }
}

TEST_F(LinearPage, AStoredRatioMissingFromTheNewListFallsBackToTheFirstItem)
{
    // At 300 dpi a 10 mil module is 3 dots, so the list is 2.00, 2.33, 2.67, 3.00 and has no 2.50
    // to match the stored ratio.
    set_driver(true, 300);
    LabelObject o = linear_object(10, "1234567890");
    o.shape.barcode.options.ratio = 2.5f;
    const int32_t i = host.select(o);
    EXPECT_EQ(find<QComboBox>("条码比率组合框")->currentText(), "2.00");
    // Loading alone changes the record here: the fallback is written into the object, so that what
    // is drawn agrees with the ratio shown in the list.
    EXPECT_EQ(g_objects[i].shape.barcode.options.ratio, 2.0f);
    // Code 128 keeps its ratio: its list is not built from dots.
    LabelObject c = linear_object(16, "ABC");
    c.shape.barcode.options.ratio = 2.5f;
    const int32_t j = host.select(c);
    EXPECT_EQ(find<QComboBox>("条码比率组合框")->count(), 11);
    EXPECT_EQ(g_objects[j].shape.barcode.options.ratio, 2.5f);
}

TEST_F(LinearPage, EveryTypeLoadedAndAppliedUnchangedKeepsItsRecordAndRecordsNothing)
{
    for (const BarcodeTypeEntry& t : linear_barcode_type_list()) {
        // The same six digits go into each type, also where they are no complete number, such as
        // EAN-13. Loading an object and choosing the values it already has must not check or
        // replace its data.
        LabelObject o = linear_object(t.type, "123456");
        o.shape.barcode.rotation = 90;
        o.shape.barcode.text_align = 2;
        o.shape.barcode.options.code128_start = 0;
        o.shape.barcode.bar_adjust = 3;
        const int32_t i = host.select(o);
        // The record is copied after the load, not before, because loading may itself write to the
        // object, as the ratio list does. Only changes made by the handlers below count.
        const ShapeRecord loaded = g_objects[i].shape;
        host.reset_counts();
        find<QAbstractButton>("条码90单选框")->click();
        find<QAbstractButton>("条码右对齐")->click();
        auto* type = find<QComboBox>("条码类型组合框");
        EXPECT_EQ(type->currentData().toInt(), t.type) << t.text;
        // Qt emits activated only for a choice made by the user, so the test emits it by hand. The
        // index is the one already shown, and the handler has to recognise this as no change; a
        // real type change would replace the data with a sample.
        emit type->activated(type->currentIndex());
        auto* face = find<QComboBox>("条码字体组合框");
        emit face->activated(face->currentIndex());
        auto* size = find<QComboBox>("条码字号组合框");
        emit size->activated(size->currentIndex());
        auto* ratio = find<QComboBox>("条码比率组合框");
        emit ratio->activated(ratio->currentIndex());
        // Enter on the untouched width leaves the record alone only because no driver is set. At
        // 203 dpi the same 10 mils would be snapped to 9.85 and stored.
        emit find<NumberBox>("条码窄单元值")->enter_pressed();
        emit find<NumberBox>("条码字符间距")->enter_pressed();
        EXPECT_EQ(g_objects[i].shape, loaded) << t.text;
        EXPECT_EQ(host.snapshots, 0) << t.text;
        EXPECT_EQ(host.redraws, 0) << t.text;
        EXPECT_EQ(find<QLineEdit>("条码条空值")->text(), "3");
    }
}

TEST_F(LinearPage, TheOptionPageAndControlsFollowTheType)
{
    struct Case {
        int32_t type;
        int page;
        bool ratio_enabled, auto_a, auto_b, brackets;
    } cases[] = {
        {24, 0, true, false, false, false}, {25, 0, true, false, false, false}, {16, 2, false, false, false, false},
        {34, 2, false, true, true, true},   {33, 2, false, true, false, false}, {13, 2, true, false, false, false},
    };
    host.window()->show();
    for (const Case& c : cases) {
        host.select(linear_object(c.type, "123456"));
        EXPECT_EQ(find<QTabWidget>("条码选择夹")->currentIndex(), c.page) << c.type;
        // The expected states come from the type alone, since the objects are otherwise alike.
        // isVisibleTo is used for the extra boxes because it tells whether a control is hidden
        // relative to the window, whatever the state of the window itself.
        EXPECT_EQ(find<QWidget>("条码比率组合框")->isEnabled(), c.ratio_enabled) << c.type;
        EXPECT_EQ(find<QWidget>("AutoA选择框")->isVisibleTo(host.window()), c.auto_a) << c.type;
        EXPECT_EQ(find<QWidget>("外形框AutoB")->isVisibleTo(host.window()), c.auto_b) << c.type;
        EXPECT_EQ(find<QWidget>("条码_不显示字符括号选择框")->isVisibleTo(host.window()), c.brackets) << c.type;
    }
    host.select(linear_object(25, "03600029145"));
    EXPECT_EQ(find<QAbstractButton>("条码静区标记选择框")->text(), "字号统一");
}

TEST_F(LinearPage, ATypeChosenOnThePageIsStoredOnceAndTheSymbolDecodes)
{
    const int32_t i = host.select(linear_object(16, "ABC123"));
    host.reset_counts();
    auto* type = find<QComboBox>("条码类型组合框");
    const int code39 = type->findData(13);
    ASSERT_GE(code39, 0);
    // setCurrentIndex only moves the selection and does not emit activated. The page's handler
    // runs on the signal emitted next, so both lines are needed to act as a user's choice does.
    type->setCurrentIndex(code39);
    emit type->activated(code39);
    EXPECT_EQ(g_objects[i].shape.barcode.type, 13);
    // The type, the new data and the options that come with them have to be recorded together, so
    // that one undo brings the old barcode back whole.
    EXPECT_EQ(host.snapshots, 1);
    // The symbol reads CODE39 and not ABC123: choosing a type replaces the old data with the new
    // type's sample.
    EXPECT_EQ(decode_object(g_objects[i].shape.barcode), "CODE39");
}

// A type chosen through the type combo starts the symbol from the new type's sample data
// and check-digit rule, whatever the old object held: the 20-digit supervision code
// (check digit off) the new type cannot take, or an EAN-13 with its add-on and check
// digit on. Every symbol drawn then reads back as the number the page shows.
TEST_F(LinearPage, EveryTypeChosenThroughTheComboDrawsItsSampleWithItsCheckDigitRule)
{
    // The text shown and the text read differ where the symbol adds something. Type 38 shows 13
    // digits; the symbol adds 01 in front and the check digit 3 behind, giving 0109501101530003.
    // Type 37 shows 17 digits and becomes 00, those digits and the check digit 0. Type 26 reads
    // back with a leading 0 for the number system.
    struct Case {
        int32_t type;
        bool check_digit;  // the flag the type requires
        const char* shown;  // the data box
        const char* read;   // nullptr: no reader for the symbology
    } cases[] = {
        {24, true, "6901234567892", "6901234567892"},
        {23, true, "96385074", "96385074"},
        {25, true, "036000291452", "036000291452"},
        {26, true, "4252614", "04252614"},
        {28, false, "12", nullptr},
        {29, false, "52495", nullptr},
        {15, true, "CODE128A", "CODE128A"},
        {16, true, "Code128B", "Code128B"},
        {17, true, "12345678", "12345678"},
        {33, false, "Korvell128", "Korvell128"},
        {30, false, "0109501101530003", "]C10109501101530003"},
        {31, false, "10ABC123", "]C110ABC123"},
        {32, false, "0109501101530003", "]C10109501101530003"},
        {34, false, "0109501101530003", "]C10109501101530003"},
        {43, false, "0109501101530003", "]C10109501101530003"},
        {22, false, "A123456B", "A123456B"},
        {13, false, "CODE39", "CODE39"},
        {14, false, "CODE39 EXT", "CODE39 EXT"},
        {18, false, "CODE93", "CODE93"},
        {19, false, "CODE93 EXT", "CODE93 EXT"},
        {10, false, "1234567890", "1234567890"},
        {11, false, "1234567890", nullptr},
        {12, false, "1234567890", nullptr},
        {38, true, "0950110153000", "]C10109501101530003"},
        {36, false, "15012345678907", "15012345678907"},
        {39, false, "15012345678907", "15012345678907"},
        {40, true, "0950110153000", "]C10109501101530003"},
        {37, true, "34000123450000000", "]C100340001234500000000"},
        {46, true, "123-4567", nullptr},
        {48, false, "LOGMARS", "LOGMARS"},
        {47, true, "Telepen", nullptr},
        {20, false, "123456", nullptr},
        {21, false, "123456789", nullptr},
        {44, false, "81234567890123456789", "81234567890123456789"},
        {35, false, "81234567890123456789", "]C12181234567890123456789"},
        {45, true, "473124829", "473124829"},
    };
    LabelObject supervision = linear_object(35, "81234567890123456789");
    // The 15 digits are a complete EAN-13, 4006381333931, followed by the two add-on digits 12.
    // The check digit and add-on flags are on, so the test shows which of these settings survive a
    // change of type.
    LabelObject ean = linear_object(24, "400638133393112");
    ean.shape.barcode.options.check_digit = true;
    ean.shape.barcode.options.ean.addon_on = true;
    auto* types = find<QComboBox>("条码类型组合框");
    // Ties the table to the page's own list: a type added there without a row here fails at once
    // instead of going untested.
    ASSERT_EQ(std::size(cases), linear_barcode_type_list().size());
    for (const LabelObject* from : {&supervision, &ean}) {
        for (const Case& c : cases) {
            if (c.type == from->shape.barcode.type)
                continue;  // the type shown chosen again changes nothing
            SCOPED_TRACE(::testing::Message() << "from type " << from->shape.barcode.type << " to " << c.type);
            // Each change starts from a list holding only the freshly loaded source object, so
            // nothing an earlier row left behind can influence it.
            g_objects.clear();
            const int32_t i = host.select(*from);
            const int item = types->findData(c.type);
            ASSERT_GE(item, 0);
            types->setCurrentIndex(item);
            emit types->activated(item);
            const LinearBarcodeProps& b = g_objects[i].shape.barcode;
            ASSERT_EQ(b.type, c.type);
            // The flag is checked in the record and on the page, because a box left as the old
            // type had it would write the wrong rule back at the next edit.
            EXPECT_EQ(b.options.check_digit, c.check_digit);
            EXPECT_EQ(find<QAbstractButton>("条码自校验选择框")->isChecked(), c.check_digit);
            // An EAN/UPC add-on that stays on shows its digits after the number.
            const bool addon = from == &ean && c.type >= BC_EAN8 && c.type <= BC_UPCE;
            const std::string shown = std::string(c.shown) + (addon ? "00" : "");
            EXPECT_EQ(find<QLineEdit>("条码数字编辑框")->text().toStdString(), shown);
            // The page splits the stored code over two boxes, the first two characters in the AI
            // box and the rest in the data box. The record holds both joined, so 20 digits shown
            // are 22 stored.
            if (c.type == BC_ELEC_SUPERVISION) {
                EXPECT_EQ(find<QLineEdit>("监管码AI值")->text(), "21");
                EXPECT_EQ(b.data, "21" + shown);
            } else {
                EXPECT_EQ(b.data, shown);
            }
            if (c.read != nullptr) {
                EXPECT_EQ(read_symbol(b), c.read);
            } else {
                EXPECT_EQ(decode_object(b), "(not read)") << "drawn, though no reader knows it";
            }
            // What the page shows is data the type takes: Enter on it refuses nothing.
            const std::string stored = b.data;
            // A copy is needed because b refers to the live record; comparing that with itself
            // after Enter would prove nothing.
            host.reset_counts();
            emit find<DataBox>("条码数字编辑框")->enter_pressed();
            EXPECT_TRUE(host.messages.empty()) << (host.messages.empty() ? "" : host.messages.front());
            EXPECT_EQ(g_objects[i].shape.barcode.data, stored);
        }
    }
}

// Which option page shows is the symbology's: a wheel over the tab row, as while scrolling
// the panel, leaves it, and a module width typed afterwards still keeps the EAN/UPC scale
// in step.
TEST_F(LinearPage, AWheelOverTheOptionTabsLeavesTheSymbologysPage)
{
    // The window is shown so that the tab bar is laid out and tabRect gives the place where the
    // tab really is.
    host.window()->show();
    struct Case {
        int32_t type;
        const char* data;
        int page;
    } cases[] = {{24, "5901234123457", 0}, {26, "4252614", 0}, {16, "ABC", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const int32_t i = host.select(linear_object(c.type, c.data));
        auto* tabs = find<QTabWidget>("条码选择夹");
        ASSERT_EQ(tabs->currentIndex(), c.page);
        QTabBar* bar = tabs->tabBar();
        const QPoint at = bar->tabRect(c.page).center();
        // A QTabBar normally moves to the neighbouring tab on a wheel notch. From page 0 only a
        // downward notch could move it, and from a last page only an upward one, so both
        // directions are sent.
        for (int delta : {-120, 120, -120}) {
            QWheelEvent wheel(QPointF(at), QPointF(bar->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(bar, &wheel);
            EXPECT_EQ(tabs->currentIndex(), c.page) << "wheel " << delta;
        }
        // Only the EAN/UPC cases open page 0 and have a scale tied to the module width. A width of
        // 12.992 mils belongs to scale entry 4, the same pair a new EAN-13 is given.
        if (c.page == 0) {
            auto* module = find<NumberBox>("条码窄单元值");
            module->setText("12.992");
            emit module->enter_pressed();
            EXPECT_FLOAT_EQ(g_objects[i].shape.barcode.options.module_width, 12.992f);
            EXPECT_EQ(find<QComboBox>("条码缩放组合框")->currentIndex(), 4) << "the scale follows the width";
        }
    }
}

// A supervision code chosen in the character window: the page's AI box shows the first two
// characters of the stored code and the data box the rest, also when a code stored
// without its AI had left the AI box empty.
TEST_F(LinearPage, ASupervisionCodeFromTheCharacterWindowShowsItsAiAndItsDigits)
{
    const std::string code = "81234567890123456789";
    struct Case {
        int32_t type;
        const char* data;
    } cases[] = {{16, "ABC123"}, {35, "10987654321098765432"}};
    // The first case arrives from another symbology, the second from the same type whose stored 20
    // digits have no AI in front. Both have to end with 21 in the AI box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        g_objects.clear();
        const int32_t i = host.select(linear_object(c.type, c.data));
        host.reset_counts();
        bool opened = false;
        // The window is modal, so the click that opens it does not return until it is closed. The
        // watch must therefore exist before the click, and it does all the work inside the window.
        ui::testing::ModalWatch watch([&](QWidget* modal) {
            opened = true;
            auto* list = modal->findChild<QComboBox*>("类型组合框辅助");
            list->setCurrentIndex(list->findData(BC_ELEC_SUPERVISION));
            modal->findChild<QLineEdit*>("条码数字辅助")->setText(QString::fromStdString(code));
            modal->findChild<QAbstractButton*>("确认")->click();
            // A refused entry leaves the window open after the confirm button. Rejecting it lets
            // the click below return, so the test fails on its expectations instead of hanging.
            if (modal->isVisible())
                static_cast<QDialog*>(modal)->reject();
        });
        find<QAbstractButton>("辅助输入按钮")->click();
        ASSERT_TRUE(opened);
        EXPECT_TRUE(host.messages.empty()) << (host.messages.empty() ? "" : host.messages.front());
        const LinearBarcodeProps& b = g_objects[i].shape.barcode;
        ASSERT_EQ(b.type, BC_ELEC_SUPERVISION);
        const std::string ai = find<QLineEdit>("监管码AI值")->text().toStdString();
        EXPECT_EQ(ai, "21");
        EXPECT_EQ(find<QLineEdit>("条码数字编辑框")->text().toStdString(), code);
        EXPECT_EQ(b.data, ai + code);
        EXPECT_EQ(read_symbol(b), "]C1" + ai + code);
        // The type, the data and the AI all change, yet confirming the window counts as one step
        // for undo.
        EXPECT_EQ(host.snapshots, 1);
    }
}

TEST_F(LinearPage, TheDataBoxStoresCheckedDataAndRefusesWhatTheTypeCannotTake)
{
    const int32_t i = host.select(linear_object(24, "5901234123457"));
    host.reset_counts();
    auto* data = find<DataBox>("条码数字编辑框");
    // The rows build on each other: the third expects the number stored by the second. For
    // 400638133393 the digits weighted 1 and 3 in turn add up to 89, so the check digit is 1; that
    // makes a typed 0 in the last place wrong.
    struct Case {
        const char* typed;
        const char* stored;
        int snapshots;
        bool message;
    } cases[] = {
        {"123", "5901234123457", 0, true},           // too short: refused, nothing stored
        {"400638133393", "4006381333931", 1, false},  // the check digit is added
        {"4006381333930", "4006381333931", 0, true},  // a wrong check digit is asked about: No keeps the data
    };
    for (const Case& c : cases) {
        host.reset_counts();
        data->setText(c.typed);
        emit data->enter_pressed();
        EXPECT_EQ(g_objects[i].shape.barcode.data, c.stored) << c.typed;
        EXPECT_EQ(host.snapshots, c.snapshots) << c.typed;
        EXPECT_EQ(!host.messages.empty(), c.message) << c.typed;
    }
    // After the two refusals around it, the symbol still carries the one number that was accepted.
    EXPECT_EQ(decode_object(g_objects[i].shape.barcode), "4006381333931");
}

// Every GS1-128 type, the one of several elements included, refuses in the data box what
// its symbol cannot carry, typed or pasted, naming the characters it takes; the object
// keeps the symbol it had.
TEST_F(LinearPage, GS1TypesRefuseCharactersOutsideTheGS1SetInTheDataBox)
{
    const struct {
        int32_t type;
        const char* data;
    } types[] = {{BC_GS1_128B, "10ABC123"}, {BC_GS1_128_AUTO, "10ABC123"}, {BC_GS1_128_MULTI, "0109501101530003"}};
    // Each text begins with characters the types accept and holds a single one they do not: a
    // space, a number sign, an accented letter and a tilde. The tilde matters because the message
    // itself uses it as a range sign, as in 0~9.
    const char* refused[] = {"10AB C", "10AB#1", "10AB\u00e91", "10AB~"};
    for (const auto& t : types) {
        LabelObject object = linear_object(t.type, t.data);
        // This type needs a layout along with its data; 2 and 14 add up to the 16 characters given
        // above.
        if (t.type == BC_GS1_128_MULTI)
            object.shape.barcode.gs1_layout = "2-14";
        g_objects.clear();
        const int32_t i = host.select(object);
        const std::string before = decode_object(g_objects[i].shape.barcode);
        // Without this check the comparison after each refusal could pass on two equal "(not
        // drawn)" texts and say nothing about the symbol.
        ASSERT_NE(before, "(not drawn)") << t.type;
        auto* data = find<DataBox>("条码数字编辑框");
        for (const char* typed : refused) {
            // Typed keys and pasted text reach a line edit by different routes, and setText would
            // bypass both. Each text is therefore entered both ways into an emptied box.
            for (const bool paste : {false, true}) {
                SCOPED_TRACE(std::to_string(t.type) + (paste ? " pasted " : " typed ") + typed);
                host.reset_counts();
                data->selectAll();
                data->del();
                if (paste) {
                    QGuiApplication::clipboard()->setText(QString::fromUtf8(typed));
                    QTest::keyClick(data, Qt::Key_V, Qt::ControlModifier);
                } else {
                    // Key by key, as a keyboard gives them (an accented letter too).
                    for (const QChar ch : QString::fromUtf8(typed)) {
                        // QLineEdit inserts the text an event carries, so an unknown key code with
                        // the character as text also works for the accented letter, which has no
                        // simple key of its own.
                        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                        QApplication::sendEvent(data, &press);
                        QApplication::sendEvent(data, &release);
                    }
                }
                // The box itself lets the character in; the refusal comes at Enter. If it were
                // filtered out while typing, the remaining text could be accepted and the checks
                // below would test something else.
                ASSERT_EQ(data->text(), QString::fromUtf8(typed));
                QTest::keyClick(data, Qt::Key_Return);
                EXPECT_EQ(g_objects[i].shape.barcode.data, t.data);
                EXPECT_EQ(host.snapshots, 0);
                // One Enter has to give exactly one message. The size is asserted because the next
                // line reads the first entry.
                ASSERT_EQ(host.messages.size(), 1u);
                EXPECT_NE(host.messages[0].find("0~9,A~Z,a~z"), std::string::npos) << host.messages[0];
                EXPECT_EQ(decode_object(g_objects[i].shape.barcode), before);
            }
        }
        // What the set holds is still taken.
        host.reset_counts();
        // The refused text is still in the box, so it is selected and the first key typed replaces
        // it.
        data->selectAll();
        QTest::keyClicks(data, "10AB-1");
        QTest::keyClick(data, Qt::Key_Return);
        EXPECT_EQ(g_objects[i].shape.barcode.data, "10AB-1") << t.type;
        EXPECT_TRUE(host.messages.empty()) << t.type;
        EXPECT_EQ(host.snapshots, 1) << t.type;
    }
}

TEST_F(LinearPage, BarSpaceAndModuleWidthStayInTheirRanges)
{
    const int32_t i = host.select(linear_object(16, "ABC"));
    auto* bar = find<NumberBox>("条码条空值");
    struct Case {
        const char* typed;
        int direction;
        int32_t stored;
    } cases[] = {{"30", -1, 25}, {"25", 1, 25}, {"-25", -1, -25}, {"4", 1, 5}};
    // The bar adjustment is held between -25 and 25, and the box has to show the value stored. A
    // typed 30 stepped down would be 29 and is brought to 25; 25 up and -25 down stay where they
    // are.
    for (const Case& c : cases) {
        bar->setText(c.typed);
        bar->press_spinner(c.direction);
        EXPECT_EQ(g_objects[i].shape.barcode.bar_adjust, c.stored) << c.typed;
        EXPECT_EQ(bar->text().toInt(), c.stored) << c.typed;
    }
    auto* module = find<NumberBox>("条码窄单元值");
    // A module width must be above zero. Such an entry is dropped rather than raised to the
    // smallest width, so the object keeps its 10 mils and no undo step is recorded.
    for (const char* typed : {"0", "-3"}) {
        host.reset_counts();
        module->setText(typed);
        emit module->enter_pressed();
        EXPECT_EQ(g_objects[i].shape.barcode.options.module_width, 10.0f) << typed;
        EXPECT_EQ(host.snapshots, 0) << typed;
    }
}

TEST_F(LinearPage, APasswordLockedBarcodeTakesNoChange)
{
    LabelObject o = linear_object(16, "ABC");
    const int32_t i = host.select(o);
    // The lock is set on the record after the object was loaded, so the handlers have to look at
    // the object when they are used and cannot rely on controls disabled by the load.
    g_objects[i].is_locked = true;
    g_objects[i].lock_password = "x";
    const ShapeRecord before = g_objects[i].shape;
    host.reset_counts();
    // The four controls go through different handlers: a radio button, two check boxes and a
    // spinner. Each has to respect the lock by itself, and the whole record is compared
    // afterwards.
    find<QAbstractButton>("条码180单选框")->click();
    find<QAbstractButton>("条码显示字符选择框")->click();
    find<QAbstractButton>("一维_彩码选择框")->click();
    find<NumberBox>("条码窄单元值")->press_spinner(1);
    EXPECT_EQ(g_objects[i].shape, before);
    EXPECT_EQ(host.snapshots, 0);
}

TEST_F(LinearPage, FirstSwitchingOnBearerBarsAndMulticolourGivesTheirDefaults)
{
    LabelObject o = linear_object(36, "1234567890123");
    // With the colour list emptied, the colours found after the click can only come from the
    // defaults that switching on fills in.
    o.shape.barcode.multicolor.colours.clear();
    const int32_t i = host.select(o);
    host.reset_counts();
    find<QAbstractButton>("条码_显示支承条选择框")->click();
    const BearerBarOptions& bb = g_objects[i].shape.barcode.bearer;
    EXPECT_TRUE(bb.show);
    EXPECT_EQ(bb.quiet_width, 9);
    EXPECT_EQ(bb.bar_width, 2);
    EXPECT_TRUE(find<QWidget>("条码_支承条设置按钮")->isEnabled());
    // Switching on fills in the quiet width and the bar width together with the flag, and all of
    // it counts as one undo step.
    EXPECT_EQ(host.snapshots, 1);
    find<QAbstractButton>("一维_彩码选择框")->click();
    const MulticolorSettings& m = g_objects[i].shape.barcode.multicolor;
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.colours, std::vector<int32_t>(DEFAULT_MULTICOLOR_COLOURS.begin(), DEFAULT_MULTICOLOR_COLOURS.end()));
    EXPECT_EQ(m.range, "-65535");
}

TEST_F(LinearPage, EachSettingsButtonOpensItsWindow)
{
    LabelObject o = linear_object(24, "5901234123457");
    // Clicking a disabled button does nothing in Qt, so the flags behind the settings buttons are
    // switched on before the object is loaded. The data is 13 digits of EAN-13 and two digits for
    // the add-on.
    o.shape.barcode.options.ean.addon_on = true;
    o.shape.barcode.data = "590123412345712";
    o.shape.barcode.extra_on = true;
    o.shape.barcode.segment_on = true;
    o.shape.barcode.multicolor.enabled = true;
    host.select(o);
    // The variable-data windows find the current object as the main window tells them.
    vardata::window_links().selected_index = [] { return designer::selected_index(); };
    const char* buttons[] = {"条码附加码设置按钮", "条码_是否附加字符按钮", "条码_是否分段效果按钮", "一维_彩码设置按钮",
                             "辅助输入按钮"};
    // The title of the window the button opens, closed again.
    auto opened_by = [](const char* button) {
        QString title;
        // The title is taken while the window is open, since the click returns only after it has
        // closed. The watch also reports whether a window came up at all, which tells a dead
        // button from a window without a title.
        ui::testing::ModalWatch watch([&title](QWidget* modal) {
            title = modal->windowTitle();
            modal->close();
        });
        find<QAbstractButton>(button)->click();
        EXPECT_TRUE(watch.seen()) << button;
        return title;
    };
    for (const char* name : buttons)
        EXPECT_FALSE(opened_by(name).isEmpty()) << name;
    host.select(linear_object(36, "1234567890123"));
    // The settings button for the bearer bars can be used only after this box is ticked, so the
    // order of these two clicks matters.
    find<QAbstractButton>("条码_显示支承条选择框")->click();
    EXPECT_EQ(opened_by("条码_支承条设置按钮"), "支承条设置");
    // The links are global and the lambda set above would stay in them for the tests that follow.
    vardata::reset_window_links();
}

TEST_F(LinearPage, EachSettingsWindowConfirmedWithAnEditChangesTheBarcodeWithOneUndoStep)
{
    struct Case {
        int32_t type;
        const char* data;
        const char* box;  // the check box that enables the button
        const char* button;
        std::function<void(QDialog&)> edit;
    } cases[] = {
        {24, "5901234123457", "条码附加码选择框", "条码附加码设置按钮",
         [](QDialog& d) { d.findChild<QComboBox*>("样式组合框")->setCurrentIndex(1); }},
        {36, "1234567890123", "条码_显示支承条选择框", "条码_支承条设置按钮",
         [](QDialog& d) {
             auto* c = d.findChild<QComboBox*>("组合框1");
             // Moves to the next entry and wraps round at the end, so the choice differs from the
             // current one wherever the window starts, provided the list has more than one entry.
             c->setCurrentIndex((c->currentIndex() + 1) % c->count());
         }},
        {16, "ABC123", "一维_彩码选择框", "一维_彩码设置按钮",
         [](QDialog& d) {
             d.findChild<QRadioButton*>("颜色范围_单选框2")->setChecked(true);
             d.findChild<QLineEdit*>("颜色范围_编辑框")->setText("1-3");
         }},
        {16, "ABC123", nullptr, "辅助输入按钮",
         [](QDialog& d) { d.findChild<QLineEdit*>("条码数字辅助")->setText("KORVELL7"); }},
    };
    vardata::window_links().selected_index = [] { return designer::selected_index(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        g_objects.clear();
        const int32_t i = host.select(linear_object(c.type, c.data));
        if (c.box != nullptr)
            find<QAbstractButton>(c.box)->click();
        // Ticking the box already changes the record and adds an undo step. The copy and the reset
        // of the counters come after it, so only the confirmed window is measured.
        const ShapeRecord before = g_objects[i].shape;
        host.reset_counts();
        bool opened = false;
        QString message;
        ui::testing::ModalWatch watch([&](QWidget* modal) {
            auto* d = qobject_cast<QDialog*>(modal);
            // Inside a lambda a failed ASSERT leaves only the lambda, not the test. That is why
            // the flag is set after it: a window that is no dialog is then reported outside as
            // well.
            ASSERT_NE(d, nullptr);
            opened = true;
            c.edit(*d);
            // A refused entry shows a message: close it so that the test reports instead of waiting.
            ui::testing::ModalWatch refusal(
                [&](QWidget* box) {
                    auto* m = qobject_cast<QMessageBox*>(box);
                    message = m != nullptr ? m->text() : "a window: " + box->windowTitle();
                    box->close();
                },
                ui::testing::Watch::Every | ui::testing::Watch::Optional);
            // A refused entry opens a message box while this click is still running, so the inner
            // watch has to be in place before it.
            d->findChild<QAbstractButton*>("确认")->click();
            if (d->isVisible())
                d->reject();
        });
        auto* b = find<QAbstractButton>(c.button);
        ASSERT_TRUE(b->isEnabled());
        b->click();
        EXPECT_TRUE(opened);
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        EXPECT_FALSE(g_objects[i].shape == before);
        // The count started at zero after the box was ticked, so the edit made in the window must
        // account for exactly one step.
        EXPECT_EQ(host.snapshots, 1);
    }
    vardata::reset_window_links();
    render::g_multicolor_window_hooks = {};
}

TEST_F(LinearPage, ANewBarcodeTakesTheFixedSettingsOfItsSymbology)
{
    // Each row names a setting the symbology fixes by itself. Type 36 appears twice because its
    // bearer bars depend on whether their settings button is enabled: enabled gives visible bars
    // with widths 9 and 2, disabled leaves the defaults.
    struct Case {
        int32_t type;
        bool bearer_button;
        std::function<void(const LinearBarcodeProps&)> check;
    } cases[] = {
        {24, true,
         [](const LinearBarcodeProps& b) {
             EXPECT_EQ(b.options.ean.magnification, 4.0f);
             EXPECT_FLOAT_EQ(b.options.module_width, 12.992f);
         }},
        {36, true, [](const LinearBarcodeProps& b) { EXPECT_EQ(b.bearer, (BearerBarOptions{true, 0, 9, 2})); }},
        {36, false, [](const LinearBarcodeProps& b) { EXPECT_EQ(b.bearer, BearerBarOptions{}); }},
        {37, true,
         [](const LinearBarcodeProps& b) {
             EXPECT_TRUE(b.options.check_digit);
             EXPECT_TRUE(b.segment_on);
             EXPECT_EQ(b.segment_rule, "4,1,7,9,1");
             EXPECT_EQ(b.segment_separator, "");
         }},
        {45, true,
         [](const LinearBarcodeProps& b) {
             EXPECT_EQ(b.head_text, "SA");
             EXPECT_EQ(b.tail_text, "11");
             EXPECT_TRUE(b.extra_on);
             EXPECT_EQ(b.segment_rule, "2,4,4,1");
         }},
        {35, true, [](const LinearBarcodeProps& b) { EXPECT_EQ(b.data.substr(0, 2), "21"); }},
        {43, true, [](const LinearBarcodeProps& b) { EXPECT_EQ(b.gs1_layout, "2-14"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto* types = find<QComboBox>("条码类型组合框");
        types->setCurrentIndex(types->findData(c.type));
        // Changing the index from code does not emit activated, so the page has to be set up for
        // the type by hand. The reset comes next and leaves type, module width and symbology
        // options as the page shows them.
        fill_linear_barcode_page();
        reset_property_panel(OBJ_BARCODE);
        // These values are set after the reset on purpose, to disagree with the result. Type 24
        // must still get 12.992 mils, type 37 its check digit, and each type centred text although
        // right alignment is ticked.
        find<QLineEdit>("条码窄单元值")->setText("10");
        find<QAbstractButton>("条码自校验选择框")->setChecked(false);
        find<QWidget>("条码_支承条设置按钮")->setEnabled(c.bearer_button);
        find<QAbstractButton>("条码右对齐")->setChecked(true);
        ASSERT_EQ(build_new_object_record(OBJ_BARCODE), 1);
        // The new record is built into this global style and not into an object of the label, so
        // the checks read it there.
        const LinearBarcodeProps& b = designer::g_default_barcode_style;
        EXPECT_EQ(b.type, c.type);
        EXPECT_EQ(b.content_mode, CONTENT_FIXED);
        EXPECT_EQ(b.text_align, BTA_CENTRE);
        EXPECT_EQ(b.font.size, 9);
        EXPECT_FALSE(b.font.bold);
        EXPECT_FLOAT_EQ(b.char_spacing, 0.2f);
        EXPECT_EQ(b.multicolor.range, "-65535");
        EXPECT_FALSE(b.data.empty());
        // The checks above hold for every row; the row's own function then tests what only its
        // symbology fixes.
        c.check(b);
    }
}

} // namespace
} // namespace kv::panels
