#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Writes indented JSON with the keys in the order they are given (a
// QJsonObject would sort them).
class JsonWriter
{
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(const QString &name);
    void value(const QString &text);
    void value(qint64 number);
    void null();

    // The document so far, ending in a line break once the outermost value is closed.
    QByteArray text() const { return m_text; }

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void newLine(int depth);
    void quoted(const QString &text);

    QByteArray m_text;
    QVector<bool> m_hasMembers; // one per open object or array
    bool m_afterKey = false;
};
