/*
 * Two Qt dialogs that keep what the user edits in their own widgets and in a font and colour
 * member until it is confirmed. Each has a private build step and an event filter, and its on_
 * methods take the user's actions. The windows share no state with each other; what they have in
 * common is the font dialog function, which changes the FontProps it is handed.
 */
#pragma once
// PageNumberWindow "页码设置" and PageHeaderWindow "页眉设置": the page-number and
// page-header records of the open label's print settings. Both write the record
// only on confirm; cancel leaves it as it was.

#include "document/records.h"

#include <QDialog>

#include <functional>

// Forward declarations are enough because the classes below hold only pointers to these widgets;
// code that calls into one must include its Qt header.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv {

// The font dialog of both windows. False when cancelled.
bool choose_print_font(FontProps& font, QWidget* parent);

class PageNumberWindow : public QDialog {
    Q_OBJECT
public:
    explicit PageNumberWindow(QWidget* parent = nullptr);
    void on_created();
    void update_margin_captions();
    void show_position_picture();
    void fill_mark_object_list();
    void on_position_chosen();
    void on_alignment_chosen();
    void on_edge_margin_spin(int direction);
    void on_side_margin_spin(int direction);
    void on_font();
    void on_mark_toggled();
    void on_filter_step();
    void on_confirm();
    void on_cancel();
    void on_help();

protected:
    // Qt calls this only for objects that had this dialog installed as their event filter.
    // Returning true stops the event there; false lets it reach the watched widget.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    // The widget pointers start null, so a handler that reads one must not run before it is
    // assigned.
    QComboBox* position_ = nullptr;
    QComboBox* alignment_ = nullptr;
    QComboBox* style_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* prefix_ = nullptr;
    QLineEdit* suffix_ = nullptr;
    QLineEdit* edge_margin_ = nullptr;
    QLineEdit* side_margin_ = nullptr;
    QLabel* edge_caption_ = nullptr;   // "标签10"
    QLabel* side_caption_ = nullptr;   // "标签9"
    QLabel* side_unit_ = nullptr;      // "标签12"
    QLabel* picture_ = nullptr;        // "图片框1"
    QCheckBox* mark_ = nullptr;
    QComboBox* mark_object_ = nullptr;
    QLineEdit* connector_ = nullptr;
    QCheckBox* hide_number_ = nullptr;
    // Qt makes radio buttons under one parent exclusive by default, so an unrelated radio button
    // added to that parent would clear this choice.
    QRadioButton* filter_all_ = nullptr;
    QRadioButton* filter_odd_ = nullptr;
    QRadioButton* filter_even_ = nullptr;
    QRadioButton* filter_step_ = nullptr;
    QLineEdit* step_ = nullptr;
    FontProps font_;
    // choose_print_font receives no separate colour argument, so a colour chosen there reaches
    // this member only if the caller copies it.
    int32_t colour_ = 0;
};

class PageHeaderWindow : public QDialog {
    Q_OBJECT
public:
    explicit PageHeaderWindow(QWidget* parent = nullptr);
    void on_created();
    void on_text_kind();
    void on_object_kind();
    void on_file_kind();
    void on_position_chosen();
    void on_alignment_chosen();
    void on_font();
    void on_browse();
    void on_confirm();
    void on_help();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void enable_kind(int kind);
    QRadioButton* text_kind_ = nullptr;
    QRadioButton* object_kind_ = nullptr;
    QRadioButton* file_kind_ = nullptr;
    QLineEdit* text_ = nullptr;
    QPushButton* font_button_ = nullptr;
    QComboBox* object_ = nullptr;
    QCheckBox* skip_on_labels_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QComboBox* position_ = nullptr;
    QComboBox* alignment_ = nullptr;
    QLineEdit* edge_margin_ = nullptr;
    QLineEdit* side_margin_ = nullptr;
    QLabel* edge_caption_ = nullptr;  // "标签6"
    QLabel* side_caption_ = nullptr;  // "标签4"
    QLabel* side_unit_ = nullptr;     // "标签5"
    // Held by value, so passing it to choose_print_font changes this dialog's font and not the
    // record.
    FontProps font_;
    int32_t colour_ = 0;
};

// The sample picture of a page-number position (0..3) and alignment (0..3).
QImage page_number_sample_picture(int position, int alignment);

} // namespace kv
