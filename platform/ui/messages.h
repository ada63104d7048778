#pragma once
// Message boxes of the program: always titled g_message_title, with an icon.
// Texts arrive already translated by the caller.

#include <functional>
#include <string>

class QString;
class QWidget;

namespace kv::ui {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };

// Answers, numbered as the program's callers compare them.
enum MessageAnswer : int { ANSWER_OK = 1, ANSWER_CANCEL = 2, ANSWER_YES = 6, ANSWER_NO = 7 };

struct MessageRequest {
    std::string title;
    std::string text;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
    int default_answer = 0; // the button Enter presses; 0 = the box's own choice
};

// Shows the box modally and returns the answer. Closing the box gives Cancel where it
// has one, else No, else OK.
int show_message(const std::string& text, MessageIcon icon = MessageIcon::Information,
                 MessageButtons buttons = MessageButtons::Ok, QWidget* parent = nullptr);

// The same with a title and default button of the caller's own (the installer's boxes
// carry their own titles).
int show_message(const MessageRequest& request, QWidget* parent = nullptr);

// Replaces the box by a function (tests, unattended runs). An empty function restores
// the box. With the environment variable KORVELL_UNATTENDED set, boxes are written to
// standard error and answered as if closed.
using MessageHook = std::function<int(const MessageRequest&)>;
void set_message_hook(MessageHook hook);

// A run nobody watches (the environment variable above, or set by the program): every box
// goes to standard error and is answered as if closed.
void set_unattended(bool on);
bool unattended();
// Every box is also written to standard error before it is shown (command-line runs, so
// the calling script learns why).
void set_messages_to_stderr(bool on);

// The least width of a box with this title: the title in the title bar's bold font
// with the room of the bar's icon and buttons on either side, so that a window manager
// that centres it need not shorten it.
int message_box_least_width(const QString& title);

// The answer a closed box gives.
int closed_answer(MessageButtons buttons);

} // namespace kv::ui
