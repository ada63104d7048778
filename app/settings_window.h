#pragma once
// SettingsWindow: the program settings of Ksystem.ini in one dialog. Every
// control's object name is the name the rest of the program knows it by.
// The window writes the file; whoever owns the globals listens to applied()
// and undo_limit_changed() to reload them, since this window knows no globals.

#include "app/settings.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv {

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    // The values the controls show.
    AppSettings shown_settings() const;
    void show_settings(const AppSettings& settings);

signals:
    // After "确定(&O)" wrote every key; carries what was written.
    void applied(const kv::AppSettings& settings);
    // The undo history limit: the stored depth plus one ("确认", "置默认值", OK).
    void undo_limit_changed(int limit);
    // The file could not be written; the window stays open.
    void save_failed();

private:
    void on_ok();
    void on_undo_confirm();
    void on_undo_default();
    void on_assistance_default();
    void choose_colour(QPushButton* picker);
    static void set_picker_colour(QPushButton* picker, std::uint32_t colour);
    static std::uint32_t picker_colour(const QPushButton* picker);
    int typed_undo_depth() const;

    QButtonGroup* field_display_ = nullptr;
    QComboBox* mark_line_style_ = nullptr;
    QPushButton* mark_line_colour_ = nullptr;
    QButtonGroup* assistance_style_ = nullptr;
    QPushButton* assistance_colour_ = nullptr;
    QRadioButton* picture_embed_ = nullptr;
    QRadioButton* picture_link_ = nullptr;
    QRadioButton* edit_true_ = nullptr;
    QRadioButton* edit_false_ = nullptr;
    QCheckBox* clear_clipboard_ = nullptr;
    QCheckBox* auto_backup_ = nullptr;
    QCheckBox* start_screen_ = nullptr;
    QPushButton* background_ = nullptr;
    QComboBox* ui_language_ = nullptr;
    QLineEdit* update_url_ = nullptr;
    QLineEdit* feedback_address_ = nullptr;
    QLineEdit* undo_depth_ = nullptr;
    QLineEdit* nudge_step_ = nullptr;
};

} // namespace kv
