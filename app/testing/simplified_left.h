#pragma once
// What a text in the Traditional Chinese interface still holds of Simplified Chinese.

#include "platform/text/traditional.h"

#include <QString>

#include <string>

namespace kv::testing {

// Characters of the text that the conversion would still change: Simplified ones left
// over. A character beyond the first plane is taken whole, both its halves.
inline std::string simplified_left(const std::string& text)
{
    std::string left;
    const QString q = QString::fromStdString(text);
    for (int i = 0; i < q.size(); ++i) {
        const int n = q.at(i).isHighSurrogate() && i + 1 < q.size() ? 2 : 1;
        const std::string one = q.mid(i, n).toStdString();
        i += n - 1;
        if (one.size() > 1 && text::to_traditional(one) != one)
            left += one;
    }
    return left;
}

}  // namespace kv::testing
