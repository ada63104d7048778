#pragma once
// The EDB source window: one EDB table file (platform/edb), its password
// checked against the hash the file keeps, its fields ticked and previewed.

#include "data/windows/source_frame.h"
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
    int64_t recount_table() override { return connected_ ? int64_t(table_.records.size()) : 0; }

private:
    bool open_table(const std::string& path, const std::string& password, bool quiet);

    QLineEdit* path_box_ = nullptr;
    QLineEdit* password_box_ = nullptr;
    QListWidget* field_list_ = nullptr;
    edb::Table table_;
    bool connected_ = false;
    std::string connected_path_;      // as typed at the last connect
    std::string connected_password_;
};

} // namespace kv::data::windows
