#pragma once
// Digits-only input and upper-casing of a barcode's data, enforced by the edit box
// itself, so that pasted text follows the same rule as typed text.

#include <QValidator>

namespace kv {

class InputRuleValidator : public QValidator {
public:
    InputRuleValidator(bool digits_only, bool to_upper, QObject* parent)
        : QValidator(parent), digits_only_(digits_only), to_upper_(to_upper)
    {
    }
    State validate(QString& input, int&) const override
    {
        if (to_upper_)
            for (QChar& c : input)
                if (c >= u'a' && c <= u'z')
                    c = c.toUpper();
        if (digits_only_)
            for (QChar c : input)
                if (c < u'0' || c > u'9')
                    return Invalid;
        return Acceptable;
    }

private:
    bool digits_only_;
    bool to_upper_;
};

} // namespace kv
