#pragma once
// ADO and ODBC connection strings: key=value pairs joined by ";". A value may be
// wrapped in {...} (a "}" inside doubled), or in '...' or "..." (the quote
// doubled inside), so that it can hold ";" and "=". Keys are case-insensitive.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::ado {

struct ConnectionPart {
    std::string key;    // as written, trimmed
    std::string value;  // unquoted
};

class ConnectionString {
public:
    ConnectionString() = default;
    // Reads every pair; a part without "=" becomes a key with an empty value
    // (the "ODBC;" lead-in of some strings), a broken quote takes the rest.
    static ConnectionString parse(std::string_view text);

    // The first pair whose key matches, case-insensitively.
    std::optional<std::string> get(std::string_view key) const;
    std::string get_or(std::string_view key, std::string_view fallback = {}) const;
    bool has(std::string_view key) const;
    // Replaces the first match or appends the pair.
    void set(std::string_view key, std::string_view value);
    void remove(std::string_view key);

    const std::vector<ConnectionPart>& parts() const { return parts_; }
    // Written back with every value escaped where it needs to be.
    std::string to_string() const;

private:
    std::vector<ConnectionPart> parts_;
};

// A value as it may stand after "key=": unchanged when it holds nothing that
// would end or reshape it, else in braces with "}" doubled. Every value that
// outside input puts into a connection string goes through this.
std::string escape_connection_value(std::string_view value);

// True when the value would be changed by escape_connection_value.
bool connection_value_needs_quoting(std::string_view value);

bool equals_ignore_case(std::string_view a, std::string_view b);
std::string to_lower_ascii(std::string_view text);
std::string to_upper_ascii(std::string_view text);
bool contains_ignore_case(std::string_view text, std::string_view part);

} // namespace kv::ado
