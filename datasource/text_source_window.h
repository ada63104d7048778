#pragma once
// The text-file source window: every line of the file is one record, cut into
// fields by one of seven separator kinds (data/text_file_table.h reads the
// lines, platform/ado/text_table.h cuts them).

#include "datasource/source_frame.h"

#include <string>
#include <vector>

class QRadioButton;

namespace kv::data::windows {

// The separator text a load cuts with, by kind; the two boxes give SEP_OTHER's
// text and SEP_FIXED_WIDTH's width list.
std::string separator_for_kind(int kind, const std::string& other, const std::string& widths);
// One line cut as the window cuts it.
std::vector<std::string> cut_text_line(const std::string& line, int kind, const std::string& separator);

class TextSourceWindow : public SourceWindow {
    Q_OBJECT
public:
    explicit TextSourceWindow(QWidget* parent = nullptr);

    void browse();
    // Reads the file named in the path box; false with its message when missing.
    bool read_file();
    // The path box left (`asked` false: a file not read yet, and silently) or Enter
    // pressed in it (read again, with the message of a file that cannot be read).
    void read_typed_path(bool asked);
    void choose_separator(int kind);
    const std::vector<std::string>& field_names() const { return field_names_; }
    int64_t line_count() const { return record_total_; }

protected:
    bool store_controls() override;
    void done(int result) override;

private:
    // Reads the file into the preview; the range shown is kept as typed.
    bool load(const std::string& resolved);
    int checked_kind() const;
    // A file name whose stem holds "." is refused with its warning (the text reader
    // takes the name as a table); false for any other.
    bool refuse_dotted_stem(const std::string& path);

    QLineEdit* path_box_ = nullptr;
    QLineEdit* other_box_ = nullptr;
    QLineEdit* widths_box_ = nullptr;
    QPushButton* read_other_ = nullptr;
    QPushButton* read_widths_ = nullptr;
    std::vector<QRadioButton*> kinds_;
    // What the last load used and found.
    std::vector<std::string> field_names_;
    std::string separator_;
    int load_kind_ = SEP_LINE;
    bool loaded_ = false;
    std::string loaded_path_;
    std::string tried_path_;  // of the last load, read or refused
    bool closing_ = false;    // while the window is hidden by OK, 取消, Escape or its close button
};

} // namespace kv::data::windows
