/*
 * Answers XDND messages sent to the main window while the new-label window blocks it, and opens a
 * label file dropped there. The filter sees raw X events ahead of Qt: an enter message picks the
 * source to follow, position messages get a status reply, a drop asks for the file list, and the
 * selection notify that comes back delivers it. source_, offers_files_ and dropping_ carry one
 * drag through those steps. The source is told the drop is finished before the open is queued on
 * the main window.
 */
#include "app/modal_drop.h"

#include "app/file_hooks.h"
#include "document/file_commands.h"
#include "platform/ui/events.h"
#include "setup/new_label_window.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kv {

namespace {

// The target's half of the X drag-and-drop protocol (XDND, version 5), for one window.
class BlockedMainWindowDrop : public QAbstractNativeEventFilter {
public:
    // Atoms are looked up once here, because each lookup waits for a reply from the X server and
    // the filter runs for every event. The connection is borrowed and is not closed by this class.
    BlockedMainWindowDrop(QWidget* main_window, xcb_connection_t* connection)
        : main_window_(main_window), connection_(connection)
    {
        enter_ = atom("XdndEnter");
        position_ = atom("XdndPosition");
        status_ = atom("XdndStatus");
        leave_ = atom("XdndLeave");
        drop_ = atom("XdndDrop");
        finished_ = atom("XdndFinished");
        selection_ = atom("XdndSelection");
        type_list_ = atom("XdndTypeList");
        action_copy_ = atom("XdndActionCopy");
        uri_list_ = atom("text/uri-list");
        property_ = atom("KORVELL_DROPPED_FILES");
    }

    // Returning true consumes the event, so Qt never sees it; false passes it on. A drag must be
    // consumed from its enter message onwards, or Qt would handle part of the same exchange.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || main_window_.isNull())
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events made with a send-event request, as XDND client messages are.
        // Masking it off lets 161 (33 + 128) compare equal to XCB_CLIENT_MESSAGE, which is 33.
        const uint8_t kind = event->response_type & 0x7f;
        const xcb_window_t target = main_window_target();
        if (target == XCB_WINDOW_NONE)
            return false;
        if (kind == XCB_SELECTION_NOTIFY) {
            const auto* e = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
            // Other selection transfers, such as a clipboard paste, also end in a notify. Only the
            // answer to the conversion requested on a drop is taken.
            if (e->requestor != target || e->selection != selection_ || !dropping_)
                return false;
            take_dropped_data(e->property);
            return true;
        }
        if (kind != XCB_CLIENT_MESSAGE)
            return false;
        const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (e->window != target)
            return false;
        const xcb_atom_t what = e->type;
        const uint32_t* data = e->data.data32;
        if (what == enter_) {
            // A drag that enters while the window is up is answered here to its end; any
            // other is Qt's, even from a source whose earlier drag never said it left.
            source_ = XCB_WINDOW_NONE;
            if (!blocked_by_new_label_window())
                return false;
            source_ = data[0];
            dropping_ = false;
            offers_files_ = offers_uri_list(data);
            return true;
        }
        // Word 0 of each of these messages names the source window. With no drag followed here, or
        // with a different sender, the message is left to Qt.
        if (source_ == XCB_WINDOW_NONE || data[0] != source_)
            return false;
        if (what == position_) {
            reply_status(accepting());
        } else if (what == leave_) {
            source_ = XCB_WINDOW_NONE;
        } else if (what == drop_) {
            // Conditions are tested again at the drop, since the new-label window may have closed
            // or begun refusing drops since the last position reply. A refused drop still gets a
            // finished message, so the source does not wait for one.
            if (!accepting()) {
                finish(false);
                return true;
            }
            dropping_ = true;
            // The source hands the data over as the drag selection's text/uri-list.
            xcb_convert_selection(connection_, target, selection_, uri_list_, property_, data[2]);
            xcb_flush(connection_);
        } else {
            return false;
        }
        return true;
    }

private:
    // Passing 0 makes the server create a name it does not know yet. A failed request yields
    // XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) const
    {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Asked for afresh on each use, because a widget has no window handle until its native window
    // is created. XCB_WINDOW_NONE then makes the filter ignore the event.
    xcb_window_t main_window_target() const
    {
        const QWindow* w = main_window_->windowHandle();
        return w != nullptr ? static_cast<xcb_window_t>(w->winId()) : xcb_window_t(XCB_WINDOW_NONE);
    }

    std::vector<xcb_atom_t> source_types(const uint32_t* enter) const
    {
        std::vector<xcb_atom_t> types;
        // Bit 0 of word 1 says that the source has more than three types. When it is clear, words
        // 2 to 4 hold the types and unused slots are zero.
        if ((enter[1] & 1u) == 0) {
            for (int i = 2; i < 5; ++i)
                if (enter[i] != XCB_ATOM_NONE)
                    types.push_back(enter[i]);
            return types;
        }
        // More than three types: the source lists them on its window.
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection_, 0, enter[0], type_list_, XCB_ATOM_ATOM, 0, 1024);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection_, cookie, nullptr), &std::free);
        if (reply && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            // The length comes in bytes and an atom takes four: a 20-byte value holds 5 types. The
            // request is limited to 1024 atoms.
            const int count = xcb_get_property_value_length(reply.get()) / 4;
            types.assign(atoms, atoms + count);
        }
        return types;
    }

    bool offers_uri_list(const uint32_t* enter) const
    {
        for (xcb_atom_t t : source_types(enter))
            if (t == uri_list_)
                return true;
        return false;
    }

    // Only the new-label window itself: a message over it keeps its own modality.
    static bool blocked_by_new_label_window()
    {
        return new_label_window_open() && QApplication::activeModalWidget() == new_label_window();
    }

    // Shared by the position reply and the drop, so the answer shown during the drag and the one
    // given at its end follow the same rule.
    bool accepting() const { return offers_files_ && blocked_by_new_label_window() && !label_drop_refused(); }

    // Word 0 carries the main window's id, by which the source recognises who is answering; the
    // callers fill the other four words. source_ must still be set when this is called.
    void send_to_source(xcb_atom_t type, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4)
    {
        xcb_client_message_event_t m;
        std::memset(&m, 0, sizeof m);
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = source_;
        m.type = type;
        m.data.data32[0] = main_window_target();
        m.data.data32[1] = d1;
        m.data.data32[2] = d2;
        m.data.data32[3] = d3;
        m.data.data32[4] = d4;
        xcb_send_event(connection_, 0, source_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(connection_);
    }

    // An empty rectangle asks for a position message on every move.
    void reply_status(bool accept) { send_to_source(status_, accept ? 1u : 0u, 0, 0, accept ? action_copy_ : 0); }

    // The message goes out first because it is addressed to source_. Clearing the state afterwards
    // makes later messages from this drag fall through to Qt.
    void finish(bool accepted)
    {
        send_to_source(finished_, accepted ? 1u : 0u, accepted ? action_copy_ : 0, 0, 0);
        source_ = XCB_WINDOW_NONE;
        dropping_ = false;
    }

    // A property of XCB_ATOM_NONE means the source could not convert its data. That case, a failed
    // read and a list without usable local files all leave the string empty, and so report the
    // drop as not accepted.
    void take_dropped_data(xcb_atom_t property)
    {
        std::string dropped;
        if (property != XCB_ATOM_NONE) {
            // The 1 deletes the property once it is fully read. The length limit counts 4-byte
            // units, so up to 4 MiB is fetched.
            const xcb_get_property_cookie_t cookie =
                xcb_get_property(connection_, 1, main_window_target(), property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                 1u << 20);
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(connection_, cookie, nullptr), &std::free);
            if (reply && reply->format == 8) {
                const QByteArray text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                      xcb_get_property_value_length(reply.get()));
                QMimeData data;
                data.setData("text/uri-list", text);
                dropped = ui::dropped_local_files(data);
            }
        }
        finish(!dropped.empty());
        if (dropped.empty())
            return;
        // Opened once this event is done with: the open closes the new-label window.
        QMetaObject::invokeMethod(main_window_, [dropped] { on_files_dropped(dropped); }, Qt::QueuedConnection);
    }

    // Becomes null when the widget is destroyed, which turns the filter off without anyone having
    // to remove it.
    QPointer<QWidget> main_window_;
    xcb_connection_t* connection_;
    // XCB_WINDOW_NONE means that no drag is being answered here.
    xcb_window_t source_ = XCB_WINDOW_NONE;
    bool offers_files_ = false;
    // True from the request for the data until finish(), so that only an expected selection notify
    // is taken.
    bool dropping_ = false;
    xcb_atom_t enter_, position_, status_, leave_, drop_, finished_, selection_, type_list_, action_copy_, uri_list_,
        property_;
};

} // namespace

void accept_drops_under_new_label_window(QWidget* main_window)
{
    // The X11 interface is null on other window systems, where no filter is installed.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    // Lives as long as the application; one main window is made per run.
    static BlockedMainWindowDrop* filter = nullptr;
    // A repeated call replaces the filter, so two of them never answer the same drag.
    if (filter != nullptr)
        qGuiApp->removeNativeEventFilter(filter);
    delete filter;
    filter = new BlockedMainWindowDrop(main_window, x11->connection());
    qGuiApp->installNativeEventFilter(filter);
}

} // namespace kv
