#pragma once
// Tooltip: one tip window and the controls registered with it. A registered control shows
// its text (line breaks kept) while the pointer rests on it, either at the pointer or centred
// under the control. Two instances live for the program's life: g_balloon_tooltip (the path
// and connection hints of the data-source windows) and g_tooltip (the designer's controls).

#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <string>

class QWidget;

namespace kv {

class Tooltip {
public:
    explicit Tooltip(bool balloon_style);
    ~Tooltip();
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;

    // Registers the control, or gives a registered one its new text. The text is shown as
    // given (callers translate it); "\r\n" and "\n" break lines. Returns 1 when the control is
    // registered, 0 for no control.
    int add_tool(QWidget* widget, const std::string& text, bool centred = false, bool balloon = true);
    int add_tool(QWidget* widget, const QString& text, bool centred = false, bool balloon = true)
    {
        return add_tool(widget, text.toStdString(), centred, balloon);
    }
    int add_tool(QWidget* widget, const char* text, bool centred = false, bool balloon = true)
    {
        return add_tool(widget, std::string(text != nullptr ? text : ""), centred, balloon);
    }
    void remove_tool(QWidget* widget);

    bool balloon_style() const { return balloon_style_; }
    bool has_tool(const QWidget* widget) const;
    // The text registered for the control, "" when it has none.
    std::string tool_text(const QWidget* widget) const;
    bool tool_centred(const QWidget* widget) const;
    int tool_count() const;

    // Where the tip of the control shows for a pointer at `global_pointer`: under the
    // control's centre when centred, else just below the pointer.
    QPoint tip_position(const QWidget* widget, const QPoint& global_pointer) const;
    // The tip text in the form the tip window shows (plain text, line breaks as breaks).
    QString shown_text(const QWidget* widget) const;

private:
    struct Tool {
        QPointer<QWidget> widget;
        std::string text;
        bool centred = false;
        bool balloon = true;
    };
    class Filter;
    friend class Filter;
    bool show_tip(QWidget* widget, const QPoint& global_pointer);

    bool balloon_style_;
    std::unique_ptr<Filter> filter_;
    std::map<const QWidget*, Tool> tools_;
};

// Made by initialise_globals, destroyed when the main window goes (or by finalise_program).
extern Tooltip* g_balloon_tooltip;
extern Tooltip* g_tooltip;
void create_tooltips();
void destroy_tooltips();

} // namespace kv
