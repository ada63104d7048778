#pragma once
// PageLayoutForm: the printer kind, driver, paper, margin, gap and count controls that the
// print settings and new-label windows both show, and the edits that tie them together.
// Each window puts the rows on its own pages (the new-label window keeps the printer
// kind and the mirror box on other pages than the print settings window does), so the
// form builds them into the window's tabs and grids, with the names, captions and
// order both windows have always had, rather than in a frame of its own.

#include "document/records.h"

#include <QValidator>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace kv {

QRadioButton* named_radio(const char* name, const char* caption, QWidget* parent);
QCheckBox* named_check(const char* name, const char* caption, QWidget* parent);
// A typed count: the whole part of the box's number, 0 past the int range.
int32_t whole_count(double v);
// The most labels across or down the page a count box takes (a label read with more
// columns shows one).
inline constexpr int32_t kMostLayoutCount = 1586897;
// The most labels or copies a count box takes: the whole numbers a box is read as.
inline constexpr int32_t kMostCount = 2000000000;
// The count a box holding `v` is kept at when it holds no count it is read as: one for
// none or less than one, the most it takes (`most`) for more; 0 when `v` is read as it is.
int32_t held_count(double v, int32_t most);

// The rule of a number box, held as the user types: a character that can be no part of
// a number is refused as it is typed or pasted; a number that is not the box's (empty, a
// sign, a point, below the least or above the most, a fraction in a count, a length
// that shows with two decimals as its least) stays as typed and is refused by the
// commands that use the box, with the box's message. Until then the box keeps its last
// number the rule takes.
class NumberRule : public QValidator {
public:
    enum class Kind { Count, Length };
    // A count from `least` to `most`; a length above `least` (or from it, when
    // `least_taken`) up to `most`. `spaces`: spaces between the digits are left out.
    NumberRule(Kind kind, double least, double most, QObject* parent, bool least_taken = true, bool spaces = false);
    State validate(QString& input, int& pos) const override;
    void set_most(double most) { most_ = most; }
    Kind kind() const { return kind_; }
    double least() const { return least_; }
    double most() const { return most_; }
    bool least_taken() const { return least_taken_; }

private:
    Kind kind_;
    double least_;
    double most_;
    bool least_taken_;
    bool spaces_;
};

// Puts a rule on a box; the box keeps its number from then on.
NumberRule* hold_to_rule(QLineEdit* box, NumberRule::Kind kind, double least, double most, bool least_taken = true,
                         bool spaces = false);
// The number a box keeps: its text's when its rule takes it (or it has no rule), else
// the last one its rule took (0 when none).
double kept_number(const QLineEdit* box);
// The message of a box whose text its rule does not take, `caption` naming it.
std::string refused_number_text(const QLineEdit* box, const char* caption);
// A box and the caption its message names it by.
struct RuledBox {
    QLineEdit* box;
    const char* caption;
};
// The message of the first enabled box whose text its rule does not take, or empty.
std::string first_refused_box(std::initializer_list<RuledBox> boxes, QLineEdit** which = nullptr);

class PageLayoutForm {
public:
    enum class Style { PrintSettings, NewLabel };
    // What a box holds: the paper size, another length in millimetres, or a count.
    enum class Box { PaperSize, Length, Count };
    // The window makes its boxes, with its own keys and spinners.
    using BoxMaker = std::function<QLineEdit*(const char* name, QWidget* parent, Box kind)>;

    PageLayoutForm(Style style, QWidget* window, BoxMaker make_box);

    // The print settings window's printer kind row, above its pages.
    QHBoxLayout* printer_kind_row();
    // "打印驱动" and "纸张"; the new-label window's driver page holds the printer kind
    // and its paper page the mirror box.
    void add_driver_page(QTabWidget* tabs);
    void add_paper_page(QTabWidget* tabs);
    // Gaps, columns and rows, automatic layout and order, from `row` on.
    void add_gap_and_count_rows(QGridLayout* grid, QWidget* page, int& row);
    void add_mirror_row(QGridLayout* grid, QWidget* page, int& row);
    // A caption and its box on one row.
    QLineEdit* add_box_row(QGridLayout* grid, QWidget* page, int& row, const char* caption, const char* name,
                           Box kind);

    double number(const QLineEdit* box) const;

    // A paper picked from the list: false for the custom entry, whose size the user
    // types; otherwise its size goes into the boxes and the layout wants redoing.
    bool choose_paper(int index);
    // The paper boxes for the printer kind: a label printer's paper follows the label,
    // its columns and gap.
    void sync_paper(double label_width, double label_height);
    // The paper size boxes are typed only for the custom entry.
    void enable_custom_paper_size();
    void show_paper(int index, const std::string& width, const std::string& height);
    void show_driver(bool pixel, int resolution_index);
    // The automatic layout box decides whether columns and rows are typed; true when on.
    bool follow_auto_layout();
    void show_counts(bool label_printer, const PrintSettings& ps);
    // The counts the layout came to, and whether they are typed.
    void show_layout_counts(const PrintSettings& ps);
    // What a new sheet printer or label printer starts from.
    void reset_for_sheet_printer();
    void reset_for_label_printer();
    // "左边留空:" becomes "右边留空:" when mirrored.
    void show_left_caption();
    // The settings the form's controls hold.
    void read_into(PrintSettings& ps) const;

    QRadioButton* label_printer = nullptr;
    QRadioButton* sheet_printer = nullptr;
    QRadioButton* standard_driver = nullptr;
    QRadioButton* pixel_driver = nullptr;
    QComboBox* resolution = nullptr;
    QComboBox* paper = nullptr;
    QLineEdit* paper_w = nullptr;
    QLineEdit* paper_h = nullptr;
    QRadioButton* portrait = nullptr;
    QRadioButton* landscape = nullptr;
    QLineEdit* top = nullptr;
    QLineEdit* left = nullptr;
    QLabel* left_caption = nullptr;  // "透明标签9"
    QLineEdit* h_gap = nullptr;
    QLineEdit* v_gap = nullptr;
    QLineEdit* columns = nullptr;
    QLineEdit* rows = nullptr;
    QCheckBox* auto_layout = nullptr;
    QRadioButton* row_order = nullptr;
    QRadioButton* column_order = nullptr;
    QCheckBox* mirror = nullptr;

private:
    void make_printer_kind(QWidget* parent);
    // Two radios side by side over both columns of a grid row.
    void add_radio_pair(QGridLayout* grid, QWidget* page, int& row, QRadioButton*& first, const char* first_name,
                        const char* first_caption, QRadioButton*& second, const char* second_name,
                        const char* second_caption);

    Style style_;
    QWidget* window_;
    BoxMaker make_box_;
};

} // namespace kv
