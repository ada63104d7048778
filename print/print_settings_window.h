#pragma once
// PrintSettingsWindow "打印设置": the open label's print settings, with a live hint
// and layout preview of the first page, and Preview and Print buttons of its own.
// Every edit reads the window into g_print_settings; Cancel puts back what the
// label had, OK keeps it as one undo step.

#include "document/records.h"

#include <QDialog>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kv {

namespace gdi { class ImageCanvas; }
class PageLayoutForm;

class PrintSettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrintSettingsWindow(QWidget* parent = nullptr);
    ~PrintSettingsWindow() override;

    // False when the window closed itself at once (no printable record).
    bool opened() const { return opened_; }

    bool fill_print_settings_window();
    void fill_quantity_source_combo();
    void fill_field_combo();
    void read_print_settings_window();
    void update_print_settings_hint();
    void sync_paper_fields();
    void draw_print_layout_preview();
    void show_auto_layout_counts();

    void on_print_settings_ok();
    void preview_or_print_from_settings(int print);
    void on_print_settings_sheet_printer();
    void on_print_settings_label_printer();
    void on_print_settings_paper_chosen();
    void on_print_settings_landscape();
    void on_print_settings_mirror();
    void on_print_settings_auto_layout();
    void on_fixed_copies();
    void on_quantity_field_chosen();
    void on_internal_serial();
    void on_border();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void build();
    QWidget* build_place_page();
    QWidget* build_advanced_page();
    QWidget* build_copies_page();
    QGroupBox* build_source_group(QWidget* parent);
    QGroupBox* build_quantity_group();
    void build_side_column(QHBoxLayout* layout);
    void connect_layout_controls();
    void connect_advanced_page();
    void connect_copies_page();
    void connect_buttons();
    // A page-number or page-header box clicked: its settings button follows it.
    void on_page_mark(QCheckBox* mark, QPushButton* settings, bool header);
    QLineEdit* box(const char* name, QWidget* parent, bool length = true);
    double number(const QLineEdit* b) const;
    void set_text(QLineEdit* b, const std::string& text);
    // Writes the count the box is read as when it holds another.
    // The message of the first count box whose text its rule does not take; empty when none.
    std::string refused_count(QLineEdit** which = nullptr) const;
    // False, with that message and the box focused, when a count box holds no count.
    bool counts_taken();
    bool landscape_refused() const;
    void configure_engine();
    void label_quantity_from_sources(bool& refused);
    void switch_to_fixed_copies();
    void close_with(int result);

    bool opened_ = true;
    PrintSettings saved_settings_;   // what Cancel gives back
    PrintSettings opened_settings_;  // after the first fill: OK compares with it
    bool saved_modified_ = false;
    // Labels of the current settings as the window last counted them; a quantity
    // field's total is the one the window shows.
    int32_t label_total_ = 0;
    gdi::ImageCanvas* back_canvas_ = nullptr;  // "后台画板"

    std::unique_ptr<PageLayoutForm> form_;  // printer kind, driver, paper, gaps and counts
    QLineEdit* columns_ = nullptr;           // the form's "打印列数"
    QTabWidget* tabs_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* h_corr_ = nullptr;
    QLineEdit* v_corr_ = nullptr;
    QLineEdit* h_gap_corr_ = nullptr;
    QLineEdit* v_gap_corr_ = nullptr;
    QCheckBox* border_ = nullptr;
    QCheckBox* inner_cut_ = nullptr;
    QCheckBox* cut_points_ = nullptr;
    QCheckBox* outer_cut_ = nullptr;
    QLineEdit* outer_offset_ = nullptr;
    QPushButton* cut_colour_ = nullptr;  // "裁切线颜色选择器"
    int32_t cut_colour_value_ = 0;
    QCheckBox* page_numbers_ = nullptr;
    QCheckBox* page_header_ = nullptr;
    QPushButton* page_number_button_ = nullptr;
    QPushButton* page_header_button_ = nullptr;
    QLineEdit* label_quantity_ = nullptr;
    QRadioButton* fixed_copies_ = nullptr;
    QLineEdit* copies_ = nullptr;
    QRadioButton* field_copies_ = nullptr;
    QGroupBox* source_group_ = nullptr;
    QComboBox* source_ = nullptr;
    QComboBox* field_ = nullptr;
    QCheckBox* internal_serial_ = nullptr;
    QComboBox* serial_object_ = nullptr;
    QLabel* hint_ = nullptr;     // "提示标签"
    QLabel* preview_ = nullptr;  // "画板1"
    QPushButton* ok_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* preview_button_ = nullptr;
    QPushButton* print_button_ = nullptr;
    QPushButton* help_button_ = nullptr;
};

} // namespace kv
