#include "app/program_password.h"

#include "app/settings.h"
#include "platform/edb/table_file.h"

#include <sodium.h>

#include <sys/stat.h>

namespace kv {
namespace {

constexpr const char* kNameField = "name";
constexpr const char* kHashField = "hash";
constexpr const char* kProgramRow = "program";

bool sodium_ready()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

enum class Read { none, hash, damaged };

Read read_hash(std::string& hash)
{
    edb::Table table;
    const edb::Error e = edb::read_table(program_password_store_path(), table);
    if (e == edb::Error::missing)
        return Read::none;
    if (e != edb::Error::none)
        return Read::damaged;
    const int name = table.field_index(kNameField);
    const int value = table.field_index(kHashField);
    if (name < 0 || value < 0)
        return Read::damaged;
    for (const auto& record : table.records) {
        if (record[static_cast<std::size_t>(name)] != kProgramRow)
            continue;
        hash = record[static_cast<std::size_t>(value)];
        if (hash.empty())
            return Read::none;
        // Only a hash of ours is accepted: a password kept in the clear never unlocks.
        if (hash.rfind("$argon2id$", 0) != 0 || hash.size() >= crypto_pwhash_STRBYTES)
            return Read::damaged;
        return Read::hash;
    }
    return Read::none;
}

} // namespace

std::string program_password_store_path()
{
    return writable_program_file(kProgramPasswordStore, UserFolder::data);
}

ProgramPasswordState program_password_state()
{
    std::string hash;
    switch (read_hash(hash)) {
    case Read::none: return ProgramPasswordState::none;
    case Read::hash: return ProgramPasswordState::set;
    case Read::damaged: break;
    }
    return ProgramPasswordState::damaged;
}

bool program_password_required() { return program_password_state() != ProgramPasswordState::none; }

bool check_program_password(std::string_view password)
{
    if (!sodium_ready() || password.size() > kMaxProgramPasswordLength)
        return false;
    std::string hash;
    if (read_hash(hash) != Read::hash)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool set_program_password(std::string_view password)
{
    if (password.empty())
        return remove_program_password();
    if (!sodium_ready() || password.size() > kMaxProgramPasswordLength)
        return false;
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return false;
    edb::Table table;
    table.fields = {kNameField, kHashField};
    table.add_record({kProgramRow, hash});
    sodium_memzero(hash, sizeof hash);
    return edb::write_table(program_password_store_path(), table) == edb::Error::none;
}

bool remove_program_password()
{
    const std::string path = program_password_store_path();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return true;
    // An empty entry rather than no file: a user copy that vanished would be
    // seeded again from the program folder's store, lock and all.
    edb::Table table;
    table.fields = {kNameField, kHashField};
    table.add_record({kProgramRow, ""});
    return edb::write_table(path, table) == edb::Error::none;
}

} // namespace kv
