#pragma once
// MaxiCodeWindow: the mode, the structured carrier message and the UPS fields of
// a MaxiCode object. Controls carry their form names as object names.

#include "barcode/paint/qr_content.h"

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLineEdit;

namespace kv {

class MaxiCodeWindow : public QDialog {
public:
    // Opens on the object's stored texts. accepted gets the data text built by OK.
    MaxiCodeWindow(const std::string& mode, const std::string& postal_code, const std::string& country,
                   const std::string& service_class, const std::string& secondary_message,
                   std::function<void(const std::string& data)> accepted, QWidget* parent = nullptr);

    // The OK button: checks the boxes (a failed check shows its message and keeps the
    // window open); returns whether the data was accepted.
    bool confirm();
    // Message of the last failed check, "" after a successful one.
    const std::string& last_error() const { return error_; }

private:
    QLineEdit* box(const char* name);
    void on_mode_selected();

    QComboBox* mode_ = nullptr;
    std::function<void(const std::string&)> accepted_;
    std::string error_;
};

} // namespace kv
