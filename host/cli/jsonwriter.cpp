/*
 * Builds an indented JSON text piece by piece in m_text. Keys, scalars and opening brackets all
 * pass through beforeValue(), which puts the comma and line break before a member, guided by
 * m_hasMembers, a stack with one flag per open container. The caller supplies the right order: a
 * key before each value inside an object, and an end for each begin.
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
    // The value completes its key's line, so the comma and line break already written for the key
    // must not come again.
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
    beforeValue();
    m_text += bracket;
    m_hasMembers.append(false);
}

void JsonWriter::close(char bracket)
{
    if (m_hasMembers.isEmpty())
        return;
    // The flag is taken off first, so that the bracket is indented to its parent's depth; an empty
    // container skips the break and stays "[]".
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

namespace {

// Besides what JSON requires, DEL, the C1 controls and the characters that
// reorder or break lines are escaped, so that the document is safe to show on
// a terminal; a reader gets the same text.
bool needsEscape(ushort unit)
{
    return unit < 0x20 || (unit >= 0x7f && unit <= 0x9f) || (unit >= 0x202a && unit <= 0x202e)
        || (unit >= 0x2066 && unit <= 0x2069) || unit == 0x2028 || unit == 0x2029 || unit == 0x200e
        || unit == 0x200f || unit == 0x061c;
}

} // namespace

void JsonWriter::quoted(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    m_text += '"';
    int run = 0; // start of the characters not yet written
    for (int i = 0; i < text.size(); ++i) {
        const ushort unit = text.at(i).unicode();
        const bool special = unit == '"' || unit == '\\' || needsEscape(unit);
        if (!special)
            continue;
        // Text is converted in runs, not unit by unit: a character above U+FFFF is two units,
        // which give valid UTF-8 only when converted together.
        m_text += text.midRef(run, i - run).toUtf8();
        run = i + 1;
        switch (unit) {
        case '"': m_text += "\\\""; break;
        case '\\': m_text += "\\\\"; break;
        case '\n': m_text += "\\n"; break;
        case '\r': m_text += "\\r"; break;
        case '\t': m_text += "\\t"; break;
        default:
            m_text += "\\u";
            m_text += hex[unit >> 12];
            m_text += hex[(unit >> 8) & 0xf];
            m_text += hex[(unit >> 4) & 0xf];
            m_text += hex[unit & 0xf];
        }
    }
    m_text += text.midRef(run).toUtf8();
    m_text += '"';
}
