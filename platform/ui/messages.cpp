#include "platform/ui/messages.h"

#include "platform/ui/ui_state.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace kv::ui {

namespace {
MessageHook& hook()
{
    static MessageHook instance;
    return instance;
}

constexpr QChar kBreak(0x200B);  // zero-width space: a place a line may break, drawn as nothing

// Qt's box wraps its text at spaces and between CJK characters only, and widens itself to
// the longest piece it cannot break: a long file name would push the box and its buttons
// off the screen. A break opportunity after every few characters of such a run lets the
// name wrap within the box's bounded width instead.
QString with_break_opportunities(const QString& text)
{
    constexpr int kLongestRun = 32;
    QString out;
    out.reserve(text.size() + text.size() / kLongestRun);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        if (c.isSpace()) {
            run = 0;
        } else if (++run >= kLongestRun && !c.isHighSurrogate()) {
            out += kBreak;
            run = 0;
        }
    }
    return out;
}

// Qt sizes a box to its text and leaves its title only 50 px beyond the title's own
// width; the window manager centres the title between the window's icon and its
// buttons and shortens it to what fits ("Ko…l:"). A box at least this wide keeps it whole.
void keep_title_whole(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    grid->addItem(new QSpacerItem(message_box_least_width(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  0, 0, 1, grid->columnCount());
}

QMessageBox::Icon qt_icon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

int message_box_least_width(const QString& title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics fm(font);
    // A title bar button is square, about a line of the title's font high; the centred
    // title keeps the room of the icon and three buttons on each side.
    const int button = fm.height() + 4;
    return fm.horizontalAdvance(title) + 2 * 4 * button;
}

void set_message_hook(MessageHook h) { hook() = std::move(h); }

namespace {
bool g_unattended = false;
bool g_to_stderr = false;

void write_to_stderr(const MessageRequest& request)
{
    std::fprintf(stderr, "%s %s\n", request.title.c_str(), request.text.c_str());
    std::fflush(stderr);
}
} // namespace

void set_unattended(bool on) { g_unattended = on; }
bool unattended() { return g_unattended || std::getenv("KORVELL_UNATTENDED") != nullptr; }
void set_messages_to_stderr(bool on) { g_to_stderr = on; }

int closed_answer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel: return ANSWER_CANCEL;
    case MessageButtons::YesNo: return ANSWER_NO;
    case MessageButtons::Ok: break;
    }
    return ANSWER_OK;
}

int show_message(const std::string& text, MessageIcon icon, MessageButtons buttons, QWidget* parent)
{
    return show_message(MessageRequest{g_message_title, text, icon, buttons}, parent);
}

int show_message(const MessageRequest& request, QWidget* parent)
{
    const MessageButtons buttons = request.buttons;
    if (hook())
        return hook()(request);
    if (unattended()) {
        write_to_stderr(request);
        return closed_answer(buttons);
    }
    if (g_to_stderr)
        write_to_stderr(request);

    QMessageBox box(qt_icon(request.icon), QString::fromStdString(request.title),
                    with_break_opportunities(QString::fromStdString(request.text)), QMessageBox::NoButton, parent);
    keep_title_whole(box);
    switch (buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    box.setEscapeButton(buttons == MessageButtons::YesNo ? QMessageBox::No
                        : buttons == MessageButtons::Ok  ? QMessageBox::Ok
                                                         : QMessageBox::Cancel);
    switch (request.default_answer) {
    case ANSWER_OK: box.setDefaultButton(QMessageBox::Ok); break;
    case ANSWER_CANCEL: box.setDefaultButton(QMessageBox::Cancel); break;
    case ANSWER_YES: box.setDefaultButton(QMessageBox::Yes); break;
    case ANSWER_NO: box.setDefaultButton(QMessageBox::No); break;
    default: break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return ANSWER_OK;
    case QMessageBox::Yes: return ANSWER_YES;
    case QMessageBox::No: return ANSWER_NO;
    case QMessageBox::Cancel: return ANSWER_CANCEL;
    default: return closed_answer(buttons);
    }
}

} // namespace kv::ui
