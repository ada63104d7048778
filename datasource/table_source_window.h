#pragma once
// The windows of the file-based table sources: Access, Excel, SQLite, dBase and
// EDB. Each opens its file through platform/ado's DbConnection (the kinds'
// own connection strings, data/sources.h), lists tables or sheets and fields,
// previews a field or a statement and stores its settings record.

#include "datasource/source_frame.h"
#include "platform/ado/db_connection.h"

#include <map>
#include <string>
#include <vector>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QListWidget;
class QPushButton;

namespace kv::data::windows {

struct TableWindowNames {
    int kind;
    const char* title;
    const char* browse;          // the browse button
    const char* filter;          // of the open-file dialog
    const char* dialog;          // the dialog's name
    const char* connect;         // the connect (or refresh) button
    bool tables;                 // a table list ("表名列表框")
    bool password;               // a password box ("密码编辑框")
    const char* field_list;      // "字段名列表框" or "字段列表框"
    const char* preview;
    const char* status;
    RangeNames range;
    // Server kinds name their table list and count label their own way.
    const char* table_list = "表名列表框";
    const char* count_label = "数量标签";
    int preview_rows = kPreviewRows;
};

// How long a server window waits for a server to answer a connect.
inline constexpr int kServerConnectSeconds = 5;

// The kinds reached through a server or a typed connection string rather than a file.
bool is_server_kind(int kind);
// A password box: masked, its text never shown.
QLineEdit* make_password_box(QWidget* parent, const char* name);

class TableSourceWindow : public SourceWindow {
    Q_OBJECT
public:
    TableSourceWindow(const TableWindowNames& names, QWidget* parent = nullptr);
    ~TableSourceWindow() override;

    // The handlers, reachable by tests as by the buttons.
    void browse();
    bool connect_source();
    // Excel: opens the workbook and lists the sheet that the sheet number names.
    bool analyse_workbook(bool browsed);
    void choose_table(int row);
    void preview_field(int row);
    // The first field current and previewed, as a connect leaves the window.
    void preview_first_field();
    // Refused while a server connect is waiting.
    void reject() override;

protected:
    bool store_controls() override;
    int64_t count_statement(const std::string& sql) override;
    bool preview_statement(const std::string& sql, std::vector<std::string>& titles,
                           std::vector<std::vector<std::string>>& rows) override;
    void on_statement_mode(bool on) override;
    int64_t recount_table() override;

    // The working copy's settings from the path, password and driver controls.
    DataSourceProps connection_settings() const;
    // What names the source in the connection boxes (and the sheet number): a confirm
    // keeps the table and fields listed only from the source these still name.
    std::string connection_key() const;
    bool file_present(std::string& resolved) const;
    // Why the table chosen lists no field: an empty sheet names its workbook.
    std::string no_fields_text() const;
    // The tables of the open file, in the order the table list shows them.
    std::vector<std::string> file_tables();
    void restore();
    // Nothing of a table shown before: no table, fields, preview or count.
    void clear_shown();
    // The stored field ticks and range, once the fields are listed.
    void restore_fields_and_range(const std::vector<int32_t>& positions, const std::string& range);
    // The table as the queries name it: bracketed, schema and name apart.
    std::string quoted_table() const;
    void enable_lists(bool on);

    // The file kinds' path, sheet, driver and password boxes; the next free row.
    int build_file_boxes(QGroupBox* group, QGridLayout* grid, QPushButton*& browse_button);
    // The server kinds' connection boxes (server_source_window.cpp).
    int build_server_boxes(QGroupBox* group, QGridLayout* grid);
    void server_settings(DataSourceProps& p) const;
    void put_server_boxes(const DataSourceProps& stored);
    bool list_server_tables(std::vector<std::string>& tables);
    void report_connect_failure(bool timed_out = false);
    enum class ServerConnect { opened, failed, timed_out };
    // A server kind's connect, bounded in time, the window kept painting.
    ServerConnect connect_server();
    void closeEvent(QCloseEvent* event) override;
    bool connecting_ = false;
    std::string connected_key_;  // connection_key() when the open connection was made
    std::string box_text(const char* name) const;

    TableWindowNames names_;
    kv::ado::DbConnection connection_;
    std::vector<std::string> fields_;
    std::string table_;   // the table or sheet whose fields are listed
    std::string table_refusal_;  // why the reader refused a row of it the preview read
    bool dotted_names_ = false;  // tables listed as schema "." name

    std::map<std::string, QLineEdit*> boxes_;  // server kinds, by object name
    QComboBox* version_box_ = nullptr;         // Oracle

    QLineEdit* path_box_ = nullptr;
    QLineEdit* password_box_ = nullptr;
    QLineEdit* sheet_box_ = nullptr;   // Excel
    QComboBox* driver_box_ = nullptr;  // dBase
    QListWidget* table_list_ = nullptr;
    QListWidget* field_list_ = nullptr;
};

class AccessSourceWindow : public TableSourceWindow {
    Q_OBJECT
public:
    explicit AccessSourceWindow(QWidget* parent = nullptr);
};
class ExcelSourceWindow : public TableSourceWindow {
    Q_OBJECT
public:
    explicit ExcelSourceWindow(QWidget* parent = nullptr);
};
class SqliteSourceWindow : public TableSourceWindow {
    Q_OBJECT
public:
    explicit SqliteSourceWindow(QWidget* parent = nullptr);
};
class DbfSourceWindow : public TableSourceWindow {
    Q_OBJECT
public:
    explicit DbfSourceWindow(QWidget* parent = nullptr);
};

} // namespace kv::data::windows
