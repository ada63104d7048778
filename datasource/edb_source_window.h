#pragma once
// The EDB source window: one EDB table file (platform/edb), its password
// checked against the hash the file keeps, its fields ticked and previewed.

#include "datasource/source_frame.h"
#include "platform/edb/table_file.h"

#include <string>

namespace kv::data::windows {

class EdbSourceWindow : public SourceWindow {
    Q_OBJECT
public:
    explicit EdbSourceWindow(QWidget* parent = nullptr);

    void browse();
    bool connect_source();
    void preview_field(int row);

protected:
    bool store_controls() override;
    int64_t recount_table() override { return read_open() ? int64_t(table_.records.size()) : 0; }

private:
    bool open_table(const std::string& path, const std::string& password, bool quiet);
    // Reads the file into table_ without touching the lists; false (after its
    // message unless quiet) when it does not open.
    bool load_table(const std::string& path, const std::string& password, bool quiet);
    // The restored source's file, read the first time something needs its rows.
    bool read_open();

    QLineEdit* path_box_ = nullptr;
    QLineEdit* password_box_ = nullptr;
    QListWidget* field_list_ = nullptr;
    edb::Table table_;
    bool connected_ = false;
    std::string connected_path_;      // as typed at the last connect
    std::string connected_password_;
    std::string restored_path_;  // the stored path the window opened with, not yet read
};

} // namespace kv::data::windows
