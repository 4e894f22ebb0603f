#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <limits>

// How the information document's values are read: a missing or mistyped value
// reads as an empty text, 0, or an empty array or object.

inline QString readText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// A whole number within the signed 32-bit range; anything else reads as 0.
inline qint32 readWholeNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!(number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max()))
        return 0;
    if (std::trunc(number) != number)
        return 0;
    return static_cast<qint32>(number);
}

inline QJsonArray readArray(const QJsonObject &object, const QString &key)
{
    return object.value(key).toArray();
}

inline QJsonObject readObject(const QJsonObject &object, const QString &key)
{
    return object.value(key).toObject();
}
