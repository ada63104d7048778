/*
 * Keeps the program password as a salted hash in a small table file, and provides the dialogs that
 * ask for it and change it. Checking, setting and the state query all find the file through the
 * same path function, and both the check and the state query rely on one reader that sorts the
 * store into no password, usable hash or damaged. The dialogs hold no hash themselves: they pass
 * typed text to these functions and stay open with a message when an entry is refused and may be
 * tried again.
 */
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
    // sodium_init() returns 0 the first time, 1 when already initialised and -1 on failure, hence
    // the test for >= 0. The static keeps the first result, so a failure lasts until the program
    // ends.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

enum class Read { none, hash, damaged };

// The hash may be filled even when the result is damaged, because it is copied before its form is
// checked. Callers must use it only after Read::hash.
Read read_hash(std::string& hash)
{
    edb::Table table;
    const edb::Error e = edb::read_table(program_password_store_path(), table);
    // Only a missing file counts as having no password. Any other read error is reported as
    // damaged, so an unreadable store does not open the program.
    if (e == edb::Error::missing)
        return Read::none;
    if (e != edb::Error::none)
        return Read::damaged;
    const int name = table.field_index(kNameField);
    const int value = table.field_index(kHashField);
    if (name < 0 || value < 0)
        return Read::damaged;
    // The first row with the program's name decides and later duplicates are not looked at. A
    // table without such a row means no password.
    for (const auto& record : table.records) {
        if (record[static_cast<std::size_t>(name)] != kProgramRow)
            continue;
        hash = record[static_cast<std::size_t>(value)];
        // An empty hash is the entry that remove_program_password() leaves behind.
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

// A damaged store also counts as required. check_program_password() then refuses whatever is
// typed, so the program stays locked.
bool program_password_required() { return program_password_state() != ProgramPasswordState::none; }

bool check_program_password(std::string_view password)
{
    if (!sodium_ready() || password.size() > kMaxProgramPasswordLength)
        return false;
    std::string hash;
    if (read_hash(hash) != Read::hash)
        return false;
    // The salt and cost settings are read from the stored string itself, so hashes made with other
    // limits still verify. Zero means a match.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool set_program_password(std::string_view password)
{
    // An empty password means no protection, so it is never hashed; the stored entry is emptied
    // instead.
    if (password.empty())
        return remove_program_password();
    // The same length limit as in check_program_password(), so nothing can be stored that the
    // check would later refuse for its length.
    if (!sodium_ready() || password.size() > kMaxProgramPasswordLength)
        return false;
    char hash[crypto_pwhash_STRBYTES];
    // Each call picks a new random salt, so the same password gives a different string every time.
    // It fails when the memory it needs cannot be had, and the store is then left untouched.
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return false;
    edb::Table table;
    table.fields = {kNameField, kHashField};
    table.add_record({kProgramRow, hash});
    // The buffer is cleared once the row has been built; sodium_memzero() is used because a plain
    // memset before the end of a function may be optimised away.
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

// --- Windows ----------------------------------------------------------------

#include "app/translation.h"
#include "platform/ui/captions.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {
namespace {

// The box is created without a parent. The layout it is added to hands it to the dialog, which
// then deletes it.
QLineEdit* password_edit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromUtf8(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(static_cast<int>(kMaxProgramPasswordLength));
    return edit;
}

// Clears a typed password from the control (and from its undo history).
void wipe(QLineEdit* edit)
{
    edit->clear();
    edit->setModified(false);
}

// Cancel is wired here, but the OK button goes back through the reference for the caller to
// connect, since OK must be able to leave the dialog open after a refused entry.
QHBoxLayout* ok_cancel(QDialog* dialog, QPushButton*& ok)
{
    auto* row = new QHBoxLayout;
    ok = new QPushButton(ui::ui_qtext("确定(&O)"));
    ok->setObjectName(QStringLiteral("确定按钮"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(ui::ui_qtext("取消(&C)"));
    cancel->setObjectName(QStringLiteral("取消按钮"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

ProgramPasswordWindow::ProgramPasswordWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgramPasswordWindow"));
    setWindowTitle(ui::ui_qtext("程序密码"));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(ui::ui_qtext("请输入密码:"));
    prompt->setObjectName(QStringLiteral("说明标签"));
    layout->addWidget(prompt);
    password_ = password_edit("密码编辑框");
    layout->addWidget(password_);
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("提示标签"));
    layout->addWidget(message_);
    QPushButton* ok = nullptr;
    layout->addLayout(ok_cancel(this, ok));
    connect(ok, &QPushButton::clicked, this, [this] { on_ok(); });
}

void ProgramPasswordWindow::on_ok()
{
    const std::string typed = password_->text().toStdString();
    // Cleared before the check, so the box is empty whichever way the attempt ends.
    wipe(password_);
    if (check_program_password(typed)) {
        accept();
        return;
    }
    --tries_left_;
    if (tries_left_ <= 0) {
        reject();
        return;
    }
    // A miss that leaves 2 tries shows the first wording and one that leaves 1 shows the second;
    // at 0 the dialog has already been rejected above.
    message_->setText(ui::ui_qtext("密码输入错误！") + QLatin1Char(' ')
                      + ui::ui_qtext(tries_left_ == 2 ? "您还有2次输入机会！" : "您还有1次输入机会！"));
    password_->setFocus();
}

SetProgramPasswordWindow::SetProgramPasswordWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetProgramPasswordWindow"));
    setWindowTitle(ui::ui_qtext("程序密码"));
    // Read once while the window is built. It decides both whether the old password is shown and
    // whether on_ok() asks for it, so the two cannot disagree.
    had_password_ = program_password_required();
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    old_password_ = password_edit("原密码编辑框");
    new_password_ = password_edit("新密码编辑框");
    repeat_ = password_edit("重复密码编辑框");
    auto* old_label = new QLabel(ui::ui_qtext("原密码:"));
    old_label->setObjectName(QStringLiteral("原密码标签"));
    form->addRow(old_label, old_password_);
    form->addRow(new QLabel(ui::ui_qtext("新密码(为空则取消密码):")), new_password_);
    form->addRow(new QLabel(ui::ui_qtext("重复输入:")), repeat_);
    // The box is hidden rather than left out, so on_ok() can read and clear it in either case.
    if (!had_password_) {
        old_label->hide();
        old_password_->hide();
    }
    layout->addLayout(form);
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("提示标签"));
    layout->addWidget(message_);
    QPushButton* ok = nullptr;
    layout->addLayout(ok_cancel(this, ok));
    connect(ok, &QPushButton::clicked, this, [this] { on_ok(); });
}

void SetProgramPasswordWindow::on_ok()
{
    const std::string old_typed = old_password_->text().toStdString();
    const std::string typed = new_password_->text().toStdString();
    const std::string repeated = repeat_->text().toStdString();
    wipe(old_password_);
    // The old password is checked before the new ones are compared. After a wrong one the two new
    // entries stay, and only the old password has to be typed again.
    if (had_password_ && !check_program_password(old_typed)) {
        message_->setText(ui::ui_qtext("密码输入错误！"));
        return;
    }
    // On a mismatch all three boxes end up empty, the old one having been cleared above, so a user
    // with a password types everything again.
    if (typed != repeated) {
        wipe(new_password_);
        wipe(repeat_);
        message_->setText(ui::ui_qtext("重复输入的密码不相同！"));
        return;
    }
    wipe(new_password_);
    wipe(repeat_);
    // Two empty entries pass the comparison and reach this call as an empty password, which
    // removes the protection. If saving fails, the window stays open with its boxes cleared.
    if (!set_program_password(typed)) {
        message_->setText(ui::ui_qtext("密码保存失败！"));
        return;
    }
    accept();
}

} // namespace kv
