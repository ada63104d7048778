/*
 * Routes Qt tool-tip events through one event filter per Tooltip, so that the text and place of a
 * registered control's tip are decided here and not by the control. add_tool records the control
 * in tools_ and installs the filter; a later QEvent::ToolTip goes from Filter to show_tip, which
 * takes its text from shown_text and its place from tip_position. An entry goes with its control
 * through the destroyed signal, and its QPointer tells a live control from one that is gone.
 */
#include "app/tooltip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QObject>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace kv {

Tooltip* g_balloon_tooltip = nullptr;
Tooltip* g_tooltip = nullptr;

// Takes the tool-tip events of the registered controls before the controls see them.
class Tooltip::Filter : public QObject {
public:
    explicit Filter(Tooltip& owner) : owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The isWidgetType test is what makes the cast to QWidget further down valid.
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        return owner_.show_tip(static_cast<QWidget*>(watched), help->globalPos());
    }

private:
    Tooltip& owner_;
};

Tooltip::Tooltip(bool balloon_style) : balloon_style_(balloon_style), filter_(std::make_unique<Filter>(*this)) {}

Tooltip::~Tooltip()
{
    // Controls may outlive this object, so the filter is taken off each one that still exists.
    for (auto& [key, tool] : tools_)
        if (tool.widget)
            tool.widget->removeEventFilter(filter_.get());
}

int Tooltip::add_tool(QWidget* widget, const std::string& text, bool centred, bool balloon)
{
    if (widget == nullptr)
        return 0;
    auto it = tools_.find(widget);
    if (it == tools_.end() || !it->second.widget) {
        // A control that went away may have left its address to a new one.
        tools_[widget] = Tool{widget, text, centred, balloon};
        widget->installEventFilter(filter_.get());
        // filter_ is the context object: the connection ends with it, so the lambda cannot run on
        // a destroyed Tooltip.
        QObject::connect(widget, &QObject::destroyed, filter_.get(),
                         [this, widget]() { tools_.erase(widget); });
    } else {
        it->second.text = text;
        it->second.centred = centred;
        it->second.balloon = balloon;
    }
    // The control's own tip carries the same text, so caption walks and accessibility see it.
    widget->setToolTip(shown_text(widget));
    return 1;
}

void Tooltip::remove_tool(QWidget* widget)
{
    auto it = tools_.find(widget);
    if (it == tools_.end())
        return;
    if (it->second.widget) {
        it->second.widget->removeEventFilter(filter_.get());
        // Without this, registering the control again would add a second destroyed connection
        // beside the old one.
        QObject::disconnect(it->second.widget, &QObject::destroyed, filter_.get(), nullptr);
        it->second.widget->setToolTip(QString());
    }
    tools_.erase(it);
}

bool Tooltip::has_tool(const QWidget* widget) const
{
    auto it = tools_.find(widget);
    return it != tools_.end() && it->second.widget;
}

std::string Tooltip::tool_text(const QWidget* widget) const
{
    auto it = tools_.find(widget);
    return it != tools_.end() && it->second.widget ? it->second.text : std::string();
}

bool Tooltip::tool_centred(const QWidget* widget) const
{
    auto it = tools_.find(widget);
    return it != tools_.end() && it->second.widget && it->second.centred;
}

int Tooltip::tool_count() const
{
    int n = 0;
    for (const auto& [key, tool] : tools_)
        n += tool.widget ? 1 : 0;
    return n;
}

QString Tooltip::shown_text(const QWidget* widget) const
{
    QString text = QString::fromStdString(tool_text(widget));
    // Pairs go first: "a\r\nb" becomes "a\nb", while replacing the single "\r" first would give
    // "a\n\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QPoint Tooltip::tip_position(const QWidget* widget, const QPoint& global_pointer) const
{
    // A centred control of 40 by 20 gives its local point (20, 20); otherwise a pointer at (5, 5)
    // gives (5, 21).
    if (widget != nullptr && tool_centred(widget))
        return widget->mapToGlobal(QPoint(widget->width() / 2, widget->height()));
    return global_pointer + QPoint(0, 16);
}

bool Tooltip::show_tip(QWidget* widget, const QPoint& global_pointer)
{
    if (!has_tool(widget))
        return false;
    const QString text = shown_text(widget);
    // An empty text still returns true, so the filter consumes the event and the control's own tip
    // stays away.
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Plain text always: a path or connection text must never be read as markup.
    QToolTip::showText(tip_position(widget, global_pointer), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal),
                       widget, widget->rect());
    return true;
}

void create_tooltips()
{
    // The null checks make a repeated call harmless, and destroy_tooltips resets both pointers so
    // that they can be made again.
    if (g_balloon_tooltip == nullptr)
        g_balloon_tooltip = new Tooltip(true);
    if (g_tooltip == nullptr)
        g_tooltip = new Tooltip(false);
}

void destroy_tooltips()
{
    delete g_balloon_tooltip;
    g_balloon_tooltip = nullptr;
    delete g_tooltip;
    g_tooltip = nullptr;
}

} // namespace kv
