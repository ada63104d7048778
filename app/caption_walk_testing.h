#pragma once
// The program's smaller windows, made once each for the caption walks of every UI language.
// Add each new window here, so every language walk sees it.

#include "app/about_window.h"
#include "app/main_window.h"
#include "app/program_password.h"
#include "app/settings.h"
#include "platform/ui/dialogs.h"
#include "app/globals.h"
#include "app/program.h"
#include "app/services.h"
#include "app/translation.h"
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/testing/caption_fit.h"
#include "platform/ui/ui_state.h"
#include "app/feedback_window.h"
#include "app/layer_alias_window.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "platform/ui/input_window.h"
#include "print/page_range_window.h"
#include "print/page_settings_windows.h"
#include "print/print_settings_window.h"
#include "print/input_print_window.h"
#include "print/print_preview_window.h"
#include "print/print_progress_window.h"
#include "setup/label_properties_window.h"
#include "setup/new_label_window.h"
#include "setup/template_page.h"
#include "vardata/windows/batch_window.h"
#include "vardata/windows/variable_windows.h"
#include "panels/font_window.h"
#include "barcode/linear/windows/barcode_char_input_window.h"
#include "barcode/linear/windows/option_windows.h"
#include "barcode/paint/windows/maxicode_window.h"
#include "barcode/paint/windows/qr_input_window.h"
#include "render/multicolor_windows.h"
#include "datasource/edb_source_window.h"
#include "datasource/table_source_window.h"
#include "datasource/server_source_window.h"
#include "datasource/source_wizard.h"
#include "datasource/text_source_window.h"
#include "export/batch_images.h"
#include "export/print_images_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv::testing {

struct WindowMaker {
    const char* name;  // for test names: letters and digits
    std::function<std::unique_ptr<QWidget>()> make;
};

inline const std::vector<WindowMaker>& small_window_makers()
{
    static const std::vector<WindowMaker> makers = {
        {"AboutWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<AboutWindow>()); }},
        {"LayerAliasWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<LayerAliasWindow>("Barcode1", "")); }},
        {"InputWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<ui::InputWindow>("", "", "", ui::INPUT_TEXT)); }},
        {"SplashWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<SplashWindow>()); }},
        {"FeedbackWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<FeedbackWindow>()); }},
        {"SettingsWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<SettingsWindow>()); }},
        {"NewLabelWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<NewLabelWindow>()); }},
        {"LabelPropertiesWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<LabelPropertiesWindow>()); }},
        {"LabelTipWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<LabelTipWindow>()); }},
        {"AdditionalCharsWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<vardata::AdditionalCharsWindow>()); }},
        {"CharSegmentWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<vardata::CharSegmentWindow>()); }},
        {"SpecialDataWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<vardata::SpecialDataWindow>()); }},
        {"InterfaceVariablesWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<vardata::InterfaceVariablesWindow>()); }},
        {"BatchBarcodeWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<vardata::BatchBarcodeWindow>()); }},
        {"ImportTextSettingsWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<vardata::ImportTextSettingsWindow>()); }},
        {"ImportAccessSettingsWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<vardata::ImportAccessSettingsWindow>()); }},
        {"FontPropertiesWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<panels::FontPropertiesWindow>()); }},
        // The windows the barcode pages' buttons open.
        {"MaxiCodeWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<MaxiCodeWindow>("2", "", "", "", "", [](const std::string&) {})); }},
        {"QrInputWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<QrInputWindow>(51, "", 0, [](const std::string&, int) {})); }},
        {"BarcodeCharInputWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<BarcodeCharInputWindow>()); }},
        {"BearerBarWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<BearerBarWindow>()); }},
        {"AddOnCodeWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<AddOnCodeWindow>()); }},
        {"MulticolorTextWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<render::MulticolorTextWindow>()); }},
        {"MulticolorQrWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<render::MulticolorQrWindow>()); }},
        {"PrintSettingsWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<PrintSettingsWindow>()); }},
        // With a label's settings, so that its hint shows the pages and labels of a run.
        {"PrintSettingsWindowOfALabel",
         [] {
             g_page_setup.width = 40;
             g_page_setup.height = 20;
             PrintSettings& ps = g_print_settings;
             ps.printer_kind = 0;
             ps.paper_index = 4;
             ps.paper_width = 210;
             ps.paper_height = 297;
             ps.columns = 4;
             ps.rows = 13;
             ps.start_position = 1;
             ps.label_quantity = 1000;
             ps.quantity.copies = 1;
             return std::unique_ptr<QWidget>(std::make_unique<PrintSettingsWindow>());
         }},
        {"PageNumberWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<PageNumberWindow>()); }},
        {"PageHeaderWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<PageHeaderWindow>()); }},
        {"PrintPageRangeWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<PrintPageRangeWindow>()); }},
        {"PrintPreviewWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<PrintPreviewWindow>()); }},
        {"PrintProgressWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<PrintProgressWindow>(nullptr)); }},
        {"InputAndPrintWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<InputAndPrintWindow>()); }},
        {"TextSourceWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<data::windows::TextSourceWindow>()); }},
        {"ExcelSourceWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<data::windows::ExcelSourceWindow>()); }},
        {"AccessSourceWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<data::windows::AccessSourceWindow>()); }},
        {"SqliteSourceWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<data::windows::SqliteSourceWindow>()); }},
        {"DbfSourceWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<data::windows::DbfSourceWindow>()); }},
        {"EdbSourceWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<data::windows::EdbSourceWindow>()); }},
        {"MySqlSourceWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<data::windows::MySqlSourceWindow>()); }},
        {"SqlServerSourceWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<data::windows::SqlServerSourceWindow>()); }},
        {"OracleSourceWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<data::windows::OracleSourceWindow>()); }},
        {"Db2SourceWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<data::windows::Db2SourceWindow>()); }},
        {"CustomSourceWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<data::windows::CustomSourceWindow>()); }},
        {"DataSourceWizardWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<data::windows::DataSourceWizardWindow>()); }},
        {"BatchExportImagesWindow", [] {
             static gdi::ImageCanvas export_canvas;
             return std::unique_ptr<QWidget>(std::make_unique<exporting::BatchExportImagesWindow>(export_canvas));
         }},
        {"PrintToImagesWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<PrintToImagesWindow>()); }},
        {"ProgramPasswordWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<ProgramPasswordWindow>()); }},
        {"SetProgramPasswordWindow", [] { return std::unique_ptr<QWidget>(std::make_unique<SetProgramPasswordWindow>()); }},
    };
    return makers;
}

inline std::vector<std::unique_ptr<QWidget>> make_small_windows()
{
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const WindowMaker& m : small_window_makers())
        windows.push_back(m.make());
    return windows;
}

// Captions as a user sees them that do not read: an "&" shown as it stands (Qt turns it
// into an underlined letter only on buttons, check boxes, group boxes, tabs, menus and
// labels that name a buddy), or a word run into a number ("of152pages"). Each entry is
// "<object name>: <text>  [why]".
inline std::vector<std::string> unreadable_captions(QWidget* window)
{
    std::vector<std::string> found;
    // A number with a word of small letters run onto it ("of152pages", "Total4links");
    // ordinals, units and symbologies ("2of5") are written that way on purpose.
    static const QRegularExpression glued(QStringLiteral("[0-9][a-z]{2,}"));
    static const QRegularExpression allowed(QStringLiteral("^\\d+(?:st|nd|rd|th|mm|cm|dpi|px|pt|of\\d+)$"));
    // An "&" before a letter marks a mnemonic; one between spaces is the word "and".
    static const QRegularExpression mnemonic_mark(QStringLiteral("&[^\\s&]"));
    // A mnemonic in brackets after a Latin word ("Print settings (&U)"): English marks a
    // letter of the word instead; Chinese captions keep the brackets.
    static const QRegularExpression bracketed_mnemonic(QStringLiteral("[A-Za-z.:] ?\\(&[A-Za-z0-9]\\)"));
    const auto check = [&](QWidget* owner_widget, const QString& raw, bool mnemonic_shown) {
        if (raw.isEmpty())
            return;
        QString text = raw;
        bool rich = false;
        if (auto* l = qobject_cast<QLabel*>(owner_widget); l && l->text() == raw && l->textFormat() != Qt::PlainText
            && Qt::mightBeRichText(raw)) {
            QTextDocument doc;
            doc.setHtml(raw);
            text = doc.toPlainText();
            rich = true;
        }
        const QString owner = owner_widget->objectName().isEmpty()
            ? QString::fromLatin1(owner_widget->metaObject()->className())
            : owner_widget->objectName();
        const std::string entry = (owner + QStringLiteral(": ") + raw).toStdString();
        QString shown = text;
        if (mnemonic_shown)
            shown.replace(QStringLiteral("&&"), QString()).remove(QLatin1Char('&'));
        else
            shown.replace(QStringLiteral("&&"), QString());
        if (!rich && shown.contains(mnemonic_mark))
            found.push_back(entry + "  [a shown &]");
        static const QRegularExpression chinese(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
        if (text.contains(bracketed_mnemonic) && !text.contains(chinese))
            found.push_back(entry + "  [a mnemonic in brackets]");
        for (const QString& word : shown.split(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), Qt::SkipEmptyParts))
            if (word.contains(glued) && !allowed.match(word).hasMatch())
                found.push_back(entry + "  [a word run into a number: " + word.toStdString() + "]");
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    QSet<QAction*> actions;
    for (QWidget* w : widgets) {
        if (w->isWindow())
            check(w, w->windowTitle(), false);
        check(w, w->toolTip(), false);
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            check(w, b->text(), true);
        if (auto* l = qobject_cast<QLabel*>(w))
            check(w, l->text(), l->buddy() != nullptr);
        if (auto* g = qobject_cast<QGroupBox*>(w))
            check(w, g->title(), true);
        if (auto* e = qobject_cast<QLineEdit*>(w); e && !qobject_cast<QComboBox*>(e->parentWidget())) {
            check(w, e->text(), false);
            check(w, e->placeholderText(), false);
        }
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                check(w, c->itemText(i), false);
        if (auto* list = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i)
                check(w, list->item(i)->text(), false);
        if (auto* tree = qobject_cast<QTreeWidget*>(w); tree && tree->headerItem())
            for (int c = 0; c < tree->headerItem()->columnCount(); ++c)
                check(w, tree->headerItem()->text(c), false);
        if (auto* table = qobject_cast<QTableWidget*>(w))
            for (int c = 0; c < table->columnCount(); ++c)
                if (QTableWidgetItem* item = table->horizontalHeaderItem(c))
                    check(w, item->text(), false);
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                check(w, tabs->tabText(i), true);
        QList<QAction*> own = w->actions();
        if (auto* menu = qobject_cast<QMenu*>(w))
            own.append(menu->menuAction());
        for (QAction* a : own) {
            if (actions.contains(a) || a->isSeparator())
                continue;
            actions.insert(a);
            check(w, a->text(), true);
        }
    }
    return found;
}

// Entries one a line, for a failure that shows them all.
inline std::string joined(const std::vector<std::string>& lines) { return ui::testing::joined_lines(lines); }

// The program started in one UI language (1 Traditional Chinese, 2 English) with every
// message answered Cancel; everything is put back afterwards.
class CaptionWalk : public ::testing::Test {
protected:
    void start_in_language(int language)
    {
        reset_app_globals();
        reset_document_globals();
        gdi::set_screen_dpi(96);
        ASSERT_TRUE(open_translation(language));
        ui::set_message_hook([](const ui::MessageRequest&) { return int(ui::ANSWER_CANCEL); });
        initialise_globals();
    }
    // A start-up window made before any language is known, as the program makes it, then
    // started with the UI language stored in the settings of a program folder of its own.
    void start_splash_with_language_setting(int language, const std::function<void(QWidget&)>& check)
    {
        const std::string database = program_folder() + "/LANGUAGE/All.lngu";
        close_translation();
        set_ui_language(0);
        QTemporaryDir folder;
        ASSERT_TRUE(QDir(folder.path()).mkpath("LANGUAGE"));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(database), folder.filePath("LANGUAGE/All.lngu")));
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", folder.path().toLocal8Bit());
        set_program_folder(folder.path().toStdString());
        AppSettings settings = load_settings();
        settings.ui_language = language;
        const bool saved = save_settings(settings);
        {
            SplashWindow splash;
            bool opened = false;
            const bool started = saved && splash.start([&opened]() { opened = true; });
            EXPECT_TRUE(started);
            if (started) {
                check(splash);
                EXPECT_TRUE(QTest::qWaitFor([&]() { return opened; }, 5000));
            }
            release_instance_lock();
        }
        set_program_folder("");
        qputenv("XDG_RUNTIME_DIR", runtime);
    }

    // The filter of the Open dialog that a picture drawn on the main canvas asks for.
    std::string picture_dialog_filter()
    {
        QPointer<MainWindow> window = open_main_window();
        window->show();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        std::vector<std::string> filters;
        ui::set_file_dialog_hook([&](const ui::FileDialogRequest& r) {
            if (r.object_name == "图片对话框")
                filters.push_back(r.filter);
            return ui::FileDialogResult{};
        });
        bool picture_tool = false;
        for (int button = 1; button < 20 && !picture_tool; ++button) {
            window->select_drawing_tool(button);
            picture_tool = g_pending_tool == OBJ_PICTURE;
        }
        EXPECT_TRUE(picture_tool);
        auto* canvas = window->findChild<QWidget*>("主画板组件");
        QWindow* handle = window->windowHandle();
        if (picture_tool && canvas != nullptr) {
            const QPoint a = canvas->mapTo(window.data(), canvas->rect().center() - QPoint(30, 20));
            const QPoint b = canvas->mapTo(window.data(), canvas->rect().center() + QPoint(30, 20));
            QTest::mousePress(handle, Qt::LeftButton, {}, a);
            QTest::mouseMove(handle, (a + b) / 2);
            QTest::mouseMove(handle, b);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, b);
            EXPECT_TRUE(QTest::qWaitFor([&]() { return !filters.empty(); }, 5000));
        }
        ui::set_file_dialog_hook({});
        g_modified = false;
        window->close();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        delete window.data();
        EXPECT_EQ(filters.size(), 1u);
        return filters.empty() ? std::string() : filters.front();
    }

    // The Tools menu's program password as a user meets it: the window it opens, every
    // caption of that window, the message when the two new passwords differ, and
    // whether the password typed twice was stored.
    struct ProgramPasswordSeen {
        std::string window;
        std::vector<std::pair<std::string, std::string>> captions;
        std::string mismatch;
        bool stored = false;
    };
    ProgramPasswordSeen program_password_from_tools_menu()
    {
        ProgramPasswordSeen seen;
        QTemporaryDir folder;
        set_program_folder(folder.path().toStdString());
        QPointer<MainWindow> window = open_main_window();
        window->show();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        bool done = false;
        ui::testing::when_modal_opens([&](QWidget* modal) {
            seen.window = modal->objectName().toStdString();
            seen.captions = window_captions(modal);
            auto* fresh = modal->findChild<QLineEdit*>("新密码编辑框");
            auto* again = modal->findChild<QLineEdit*>("重复密码编辑框");
            auto* ok = modal->findChild<QPushButton*>("确定按钮");
            auto* message = modal->findChild<QLabel*>("提示标签");
            if (fresh != nullptr && again != nullptr && ok != nullptr && message != nullptr) {
                QTest::keyClicks(fresh, "geheim");
                QTest::keyClicks(again, "geheiM");
                ok->click();
                seen.mismatch = message->text().toStdString();
                QTest::keyClicks(fresh, "geheim");
                QTest::keyClicks(again, "geheim");
                ok->click();
            }
            if (modal->isVisible())
                modal->close();
            done = true;
        });
        QAction* command = window->findChild<QAction*>("程序密码");
        EXPECT_NE(command, nullptr);
        if (command != nullptr)
            command->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return done && QApplication::activeModalWidget() == nullptr; }, 10000));
        seen.stored = check_program_password("geheim");
        remove_program_password();
        g_modified = false;
        window->close();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        delete window.data();
        set_program_folder("");
        return seen;
    }

    // Every window as a user sees it in the language started: no "&" that Qt leaves
    // standing, no word run into a number.
    void expect_every_window_readable()
    {
        const std::vector<std::unique_ptr<QWidget>> windows = make_small_windows();
        for (auto& w : windows) {
            SCOPED_TRACE(w->objectName().toStdString());
            translate_captions(w.get());
            EXPECT_EQ(joined(unreadable_captions(w.get())), "");
        }
        QPointer<MainWindow> window = open_main_window();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        EXPECT_EQ(joined(unreadable_captions(window)), "");
        g_modified = false;
        window->close();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        delete window.data();
    }

    void TearDown() override
    {
        finalise_program();
        ui::set_message_hook({});
        close_translation();
        set_ui_language(0);
        reset_document_globals();
        reset_app_globals();
    }
};

} // namespace kv::testing
