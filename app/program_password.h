#pragma once
// The program password: a lock on the designer kept in the store systemkvd.fno
// in the program folder (or the user's XDG data folder when the program folder
// is not writable). The store is an EDB table holding an Argon2id hash of the
// password with its own salt (libsodium's crypto_pwhash_str): never the password.

#include <string>
#include <string_view>

namespace kv {

inline constexpr const char* kProgramPasswordStore = "systemkvd.fno";
// Longer passwords are refused rather than cut.
inline constexpr std::size_t kMaxProgramPasswordLength = 256;

enum class ProgramPasswordState {
    none,    // no store, or a store without a password: the program is not locked
    set,     // a password is stored
    damaged, // the store cannot be read: the program stays locked
};

// Where the store is read and written.
std::string program_password_store_path();

ProgramPasswordState program_password_state();
// True for `set` and `damaged`: a store that cannot be read keeps the lock.
bool program_password_required();

// True only when a password is stored and this is it.
bool check_program_password(std::string_view password);

// Stores a new password (an empty one removes the lock). False when the
// password is too long or the store cannot be written; the old store is then kept.
bool set_program_password(std::string_view password);
bool remove_program_password();

} // namespace kv
