/*
 * Gives the data source window tests a fixture with a scratch folder and an open label, and puts
 * hooks in place of message boxes and file dialogs. SetUp resets the process-wide document and
 * designer state before it adds and selects one source, and TearDown takes the hooks out and
 * resets that state again. A test writes its input files, sets next_file_ if a file dialog will
 * open, drives a window through find, click and type, then checks messages_, dialogs_ or the label
 * bytes.
 */
#pragma once
// A temporary program folder and label with one selected data source, the
// message and file dialog hooks, and the small fixture files of the tests.

#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "document/label_format.h"
#include "platform/text/shell_services.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kv::data::windows::testing {

namespace fs = std::filesystem;

struct Message {
    ui::MessageIcon icon;
    std::string text;
};

class WindowTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The process id and test name keep test programs running side by side out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("kv_dswin_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder of this name.
        fs::remove_all(dir_);
        // Creates dir_ as well, being its parent; HOME then points here, so the user's own home
        // folder is not used through that variable.
        fs::create_directories(dir_ / "home");
        ::setenv("HOME", (dir_ / "home").c_str(), 1);
        // These globals outlive a fixture, so they are reset before the source is added; otherwise
        // it might not get index 1, which is selected below.
        reset_document_globals();
        designer::reset_designer_state();
        g_document_open = true;
        g_label_path = (dir_ / "shop.kvd").string();
        add_source("＠数据源1");
        designer::selected_index() = 1;
        // Answers OK at once, so no box waits for a user, and keeps what was asked in order.
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages_.push_back({r.icon, r.text});
            return int(ui::ANSWER_OK);
        });
        ui::set_file_dialog_hook([this](const ui::FileDialogRequest& r) {
            dialogs_.push_back(r.object_name);
            ui::FileDialogResult res;
            // An empty next_file_ plays the user cancelling the dialog.
            res.accepted = !next_file_.empty();
            res.path = next_file_;
            return res;
        });
    }
    void TearDown() override
    {
        // Both hooks capture this, so they must go before the fixture is destroyed.
        ui::set_message_hook({});
        ui::set_file_dialog_hook({});
        // A case's error capture must not outlive it, whatever assertion ended it.
        reset_shell_services();
        reset_document_globals();
        designer::reset_designer_state();
        fs::remove_all(dir_);
    }

    // Returns the new object's index, which is the array size because indices start at 1.
    int32_t add_source(const std::string& name, const DataSourceProps& d = {})
    {
        LabelObject o;
        o.name = name;
        o.shape.kind = OBJ_DATA_SOURCE;
        o.shape.corners = {PointF{0, 0}, PointF{10, 10}};
        o.shape.data_source = d;
        g_objects.push_back(o);
        return g_objects.size();
    }

    // The date is a constant, so the day a test runs does not enter through it when two results
    // are compared.
    Bytes label_bytes() { return build_label_file(capture_open_label(), "", "2026-01-01"); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Binary mode writes line endings and encodings exactly as given; the temporary stream closes
    // at the end of the statement.
    void write_file(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    // Tables goods (25 rows), goods_old (3 rows) and empty_t (no rows).
    std::string make_sqlite(const std::string& name) const
    {
        const std::string p = path(name);
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        std::string sql = "create table goods(qty integer, gtin text, name text);"
                          "create table goods_old(qty integer, note text);"
                          "create table empty_t(a text, b text);";
        // Row i holds quantity 100 + 3i and a number counted up by i: row 2 is 106,
        // 12345678901233, 商品2.
        for (int i = 0; i < 25; ++i)
            sql += "insert into goods values(" + std::to_string(100 + 3 * i) + ",'" +
                   std::to_string(12345678901231LL + i) + "','商品" + std::to_string(i) + "');";
        for (int i = 0; i < 3; ++i)
            sql += "insert into goods_old values(" + std::to_string(i) + ",'old" + std::to_string(i) + "');";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return p;
    }

    // A missing child is recorded as a failure and null is returned, so callers test the result
    // before using it.
    template <class T>
    static T* find(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void click(QWidget& w, const char* name)
    {
        if (auto* b = find<QAbstractButton>(w, name))
            b->click();
    }
    static void type(QWidget& w, const char* name, const std::string& text)
    {
        // setText alone does not emit editingFinished, so the signal is sent by hand to play the
        // user leaving the box.
        if (auto* e = find<QLineEdit>(w, name)) {
            e->setText(QString::fromStdString(text));
            emit e->editingFinished();
        }
    }
    static std::vector<std::string> column(QTreeWidget* list, int c)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out.push_back(list->topLevelItem(i)->text(c).toStdString());
        return out;
    }

    // A preview held to its bounds: the first 200 of `titles` columns shown and a last
    // column saying how many were left out (none when `titles` is 0, a one-field
    // preview), and the value at `row`, `col` shown as its first 200 characters and "…".
    static void expect_bounded_preview(QTreeWidget* preview, size_t titles, int row, int col, const std::string& value,
                                       const std::string& what)
    {
        // An ASSERT here leaves this helper only; the calling test goes on. Non-zero `titles` must
        // be above 200, as the subtraction is unsigned: 250 titles expect 50 columns left out.
        ASSERT_NE(preview, nullptr) << what;
        if (titles > 0) {
            ASSERT_EQ(preview->columnCount(), 201) << what;
            EXPECT_EQ(preview->headerItem()->text(200).toStdString(), "未显示的列：" + std::to_string(titles - 200))
                << what;
        }
        ASSERT_GT(preview->topLevelItemCount(), row) << what;
        const QString shown = preview->topLevelItem(row)->text(col);
        EXPECT_EQ(shown.size(), 201) << what;
        EXPECT_EQ(shown, QString::fromStdString(value).left(200) + QString::fromUtf8("…")) << what;
    }

    fs::path dir_;
    std::vector<Message> messages_;
    std::vector<std::string> dialogs_;
    std::string next_file_;
};

} // namespace kv::data::windows::testing
