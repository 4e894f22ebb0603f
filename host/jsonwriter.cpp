/*
 * Builds indented JSON in m_text from calls made in document order. Keys, values and opening
 * brackets pass through beforeValue(), which adds the comma and line break due before them.
 * m_hasMembers holds one flag for each open object or array, and m_afterKey marks that a key waits
 * for its value. The caller pairs the begin and end calls and follows each key with one value.
 */
#include "jsonwriter.h"

void JsonWriter::beginObject()
{
    open('{');
}

void JsonWriter::endObject()
{
    close('}');
}

void JsonWriter::beginArray()
{
    open('[');
}

void JsonWriter::endArray()
{
    close(']');
}

void JsonWriter::key(const QString &name)
{
    beforeValue();
    quoted(name);
    m_text += ": ";
    m_afterKey = true;
}

void JsonWriter::value(const QString &text)
{
    beforeValue();
    quoted(text);
}

void JsonWriter::value(qint64 number)
{
    beforeValue();
    m_text += QByteArray::number(number);
}

void JsonWriter::null()
{
    beforeValue();
    m_text += "null";
}

void JsonWriter::beforeValue()
{
    // A value stays on its key's line: key() has already had the comma and the break written.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_hasMembers.isEmpty())
        return;
    if (m_hasMembers.last())
        m_text += ',';
    m_hasMembers.last() = true;
    newLine(m_hasMembers.size());
}

void JsonWriter::open(char bracket)
{
    // Before the new level is appended, as the comma and the indent belong to the enclosing one.
    beforeValue();
    m_text += bracket;
    m_hasMembers.append(false);
}

void JsonWriter::close(char bracket)
{
    if (m_hasMembers.isEmpty())
        return;
    // An empty object closes at once as {}. Otherwise the bracket gets its own line, indented for
    // the outer level because this one is already taken off.
    const bool hadMembers = m_hasMembers.takeLast();
    if (hadMembers)
        newLine(m_hasMembers.size());
    m_text += bracket;
    if (m_hasMembers.isEmpty())
        m_text += '\n';
}

void JsonWriter::newLine(int depth)
{
    m_text += '\n';
    m_text += QByteArray(2 * depth, ' ');
}

void JsonWriter::quoted(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    m_text += '"';
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': m_text += "\\\""; break;
        case '\\': m_text += "\\\\"; break;
        case '\n': m_text += "\\n"; break;
        case '\r': m_text += "\\r"; break;
        case '\t': m_text += "\\t"; break;
        default:
            if (byte < 0x20) {
                m_text += "\\u00";
                m_text += hex[byte >> 4];
                m_text += hex[byte & 0xf];
            } else {
                m_text += c;
            }
        }
    }
    m_text += '"';
}
