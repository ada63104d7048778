#pragma once
// The program's smaller windows, made once each for the caption walks of every UI language.
// Add each new window here, so every language walk sees it.

#include "app/about_window.h"
#include "app/globals.h"
#include "app/program.h"
#include "app/translation.h"
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/messages.h"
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

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kv::testing {

inline std::vector<std::unique_ptr<QWidget>> make_small_windows()
{
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<AboutWindow>());
    windows.push_back(std::make_unique<LayerAliasWindow>("Barcode1", ""));
    windows.push_back(std::make_unique<ui::InputWindow>("", "", "", ui::INPUT_TEXT));
    windows.push_back(std::make_unique<SplashWindow>());
    windows.push_back(std::make_unique<FeedbackWindow>());
    windows.push_back(std::make_unique<SettingsWindow>());
    windows.push_back(std::make_unique<NewLabelWindow>());
    windows.push_back(std::make_unique<LabelPropertiesWindow>());
    windows.push_back(std::make_unique<LabelTipWindow>());
    windows.push_back(std::make_unique<vardata::AdditionalCharsWindow>());
    windows.push_back(std::make_unique<vardata::CharSegmentWindow>());
    windows.push_back(std::make_unique<vardata::SpecialDataWindow>());
    windows.push_back(std::make_unique<vardata::InterfaceVariablesWindow>());
    windows.push_back(std::make_unique<vardata::BatchBarcodeWindow>());
    windows.push_back(std::make_unique<vardata::ImportTextSettingsWindow>());
    windows.push_back(std::make_unique<vardata::ImportAccessSettingsWindow>());
    windows.push_back(std::make_unique<panels::FontPropertiesWindow>());
    // The windows the barcode pages' buttons open.
    windows.push_back(std::make_unique<MaxiCodeWindow>("2", "", "", "", "", [](const std::string&) {}));
    windows.push_back(std::make_unique<QrInputWindow>(51, "", 0, [](const std::string&, int) {}));
    windows.push_back(std::make_unique<BarcodeCharInputWindow>());
    windows.push_back(std::make_unique<BearerBarWindow>());
    windows.push_back(std::make_unique<AddOnCodeWindow>());
    windows.push_back(std::make_unique<render::MulticolorTextWindow>());
    windows.push_back(std::make_unique<render::MulticolorQrWindow>());
    windows.push_back(std::make_unique<PrintSettingsWindow>());
    windows.push_back(std::make_unique<PageNumberWindow>());
    windows.push_back(std::make_unique<PageHeaderWindow>());
    windows.push_back(std::make_unique<PrintPageRangeWindow>());
    windows.push_back(std::make_unique<PrintPreviewWindow>());
    windows.push_back(std::make_unique<PrintProgressWindow>(nullptr));
    windows.push_back(std::make_unique<InputAndPrintWindow>());
    windows.push_back(std::make_unique<data::windows::TextSourceWindow>());
    windows.push_back(std::make_unique<data::windows::ExcelSourceWindow>());
    windows.push_back(std::make_unique<data::windows::AccessSourceWindow>());
    windows.push_back(std::make_unique<data::windows::SqliteSourceWindow>());
    windows.push_back(std::make_unique<data::windows::DbfSourceWindow>());
    windows.push_back(std::make_unique<data::windows::EdbSourceWindow>());
    windows.push_back(std::make_unique<data::windows::MySqlSourceWindow>());
    windows.push_back(std::make_unique<data::windows::SqlServerSourceWindow>());
    windows.push_back(std::make_unique<data::windows::OracleSourceWindow>());
    windows.push_back(std::make_unique<data::windows::Db2SourceWindow>());
    windows.push_back(std::make_unique<data::windows::CustomSourceWindow>());
    windows.push_back(std::make_unique<data::windows::DataSourceWizardWindow>());
    static gdi::ImageCanvas export_canvas;
    windows.push_back(std::make_unique<exporting::BatchExportImagesWindow>(export_canvas));
    windows.push_back(std::make_unique<PrintToImagesWindow>());
    return windows;
}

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
        ui::set_text_translator([](const std::string& t) { return translate_ui_text(std::string_view(t)); });
        ui::set_message_hook([](const ui::MessageRequest&) { return int(ui::ANSWER_CANCEL); });
        initialise_globals();
    }
    void TearDown() override
    {
        finalise_program();
        ui::set_message_hook({});
        ui::set_text_translator({});
        close_translation();
        set_ui_language(0);
        reset_document_globals();
        reset_app_globals();
    }
};

} // namespace kv::testing
