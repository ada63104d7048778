#pragma once

#include <QDialog>

namespace kv {

// Name, version and purpose of the program.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
};

} // namespace kv
