#include "terminaltext.h"

#include <QVector>

namespace {

// Reorders the text around it without being a control character by Unicode's
// general category.
bool isBidirectionalControl(char32_t c)
{
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0x200e || c == 0x200f
        || c == 0x061c;
}

bool needsEscape(char32_t c)
{
    // C0 controls, DEL and the C1 controls; lone surrogates cannot be encoded.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || isBidirectionalControl(c) || (c >= 0xd800 && c <= 0xdfff)
        || c == 0x2028 || c == 0x2029 || c == 0xfeff;
}

QString escape(char32_t c)
{
    if (c < 0x100)
        return QStringLiteral("\\x%1").arg(static_cast<uint>(c), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
}

} // namespace

QString printableText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (needsEscape(c)) {
            shown += escape(c);
        } else if (QChar::requiresSurrogates(c)) {
            shown += QChar(QChar::highSurrogate(c));
            shown += QChar(QChar::lowSurrogate(c));
        } else {
            shown += QChar(static_cast<ushort>(c));
        }
    }
    return shown;
}
