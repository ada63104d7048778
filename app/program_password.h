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

// --- Windows ----------------------------------------------------------------

#include <QDialog>

class QLabel;
class QLineEdit;

namespace kv {

// Asks for the program password at start-up: three tries. accept() when the
// password was right, reject() after the third wrong one or on cancel (the
// caller then ends the program). Controls: "密码编辑框", "提示标签",
// "确定按钮", "取消按钮".
class ProgramPasswordWindow : public QDialog {
public:
    explicit ProgramPasswordWindow(QWidget* parent = nullptr);
    int tries_left() const { return tries_left_; }

private:
    void on_ok();
    QLineEdit* password_ = nullptr;
    QLabel* message_ = nullptr;
    int tries_left_ = 3;
};

// Sets, changes or (with an empty new password) removes the program password.
// With a password stored, the old one must be given first. Controls:
// "原密码编辑框" (hidden when no password is stored), "新密码编辑框",
// "重复密码编辑框", "提示标签", "确定按钮", "取消按钮".
class SetProgramPasswordWindow : public QDialog {
public:
    explicit SetProgramPasswordWindow(QWidget* parent = nullptr);

private:
    void on_ok();
    QLineEdit* old_password_ = nullptr;
    QLineEdit* new_password_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QLabel* message_ = nullptr;
    bool had_password_ = false;
};

} // namespace kv
