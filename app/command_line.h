#pragma once
// What the program was started with: "-Print" and a label file prints it and exits; one label
// file (.kvd) opens it; one batch data file (.xdb) opens the batch window.

#include <string>
#include <vector>

namespace kv {

enum class StartAction { Normal, PrintLabel, OpenLabel, OpenBatch };

struct StartRequest {
    StartAction action = StartAction::Normal;
    std::string path;
    bool ignored_arguments = false; // arguments that asked for nothing known
};

// `arguments` without the program name. The path comes back absolute (against the
// current folder), since the label's data files and its backup are found beside it.
StartRequest parse_command_line(const std::vector<std::string>& arguments);

// The path made absolute against the current folder; "" stays "".
std::string absolute_path_of(const std::string& path);

// Lower-case extension without the dot, "" when none.
std::string file_extension_of(const std::string& path);

} // namespace kv
