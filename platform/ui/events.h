#pragma once

#include <string>

class QMimeData;

namespace kv::ui {

// Lets waiting window events run so a long loop keeps the window responsive. Callers hold
// a BusyScope around such loops so that commands arriving meanwhile are refused.
void process_pending_events();

// The local files of a drop as one list, a line each (CR LF between them); empty when
// the drop holds no file or anything that is not a local file. Each path is absolute.
std::string dropped_local_files(const QMimeData& data);

} // namespace kv::ui
