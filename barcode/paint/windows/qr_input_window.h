#pragma once
// QrInputWindow: composes a 2-D object's data: plain text, and for QR Code also a
// business card, a text message, a web address or bookmark, or an e-mail, which
// open again split into their fields. Controls carry their form names.

#include "barcode/paint/qr_content.h"

#include <QDialog>

#include <functional>
#include <string>

class QTabWidget;

namespace kv {

class QrInputWindow : public QDialog {
public:
    // accepted gets the content and the kind to store in the object's QR options.
    QrInputWindow(int barcode_type, const std::string& data, int content_kind,
                  std::function<void(const std::string& content, int kind)> accepted, QWidget* parent = nullptr);
    // The OK button.
    void confirm();

private:
    template <typename T> T* child(const char* name) const;
    void show_fields(const QrFields& f);
    QrFields read_fields() const;

    int kind_;
    std::function<void(const std::string&, int)> accepted_;
};

} // namespace kv
