/*
 * Turns JSON values into interpreter objects by recursion: pythonValue() picks the conversion by
 * type, and the list and dict builders call it again for their elements. A failure at any depth
 * passes up as null with the exception left pending, and partly built containers are released on
 * the way.
 */
#include "pythonjson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

PyRef pythonNumber(double number)
{
    // Engine options such as rates and counts are ints to the engine.
    const bool whole = std::trunc(number) == number && std::fabs(number) < 9.0e15;
    // 3.0 becomes the int 3 and 2.5 stays a float; 1e16 is whole but past the limit, so it stays a
    // float too. The limit also keeps the cast within the range of long long.
    return PyRef(whole ? PyLong_FromLongLong(static_cast<long long>(number)) : PyFloat_FromDouble(number));
}

PyRef pythonList(const QJsonArray &array)
{
    PyRef list(PyList_New(0));
    for (const QJsonValue &item : array) {
        PyRef element = pythonValue(item);
        // Appending takes a reference of its own, so the one in `element` is still released here.
        if (!list || !element || PyList_Append(list.get(), element.get()) < 0)
            return {};
    }
    return list;
}

PyRef pythonDict(const QJsonObject &object)
{
    PyRef dict(PyDict_New());
    for (auto it = object.begin(); dict && it != object.end(); ++it) {
        PyRef entry = pythonValue(it.value());
        if (!entry || PyDict_SetItemString(dict.get(), it.key().toUtf8().constData(), entry.get()) < 0)
            return {};
    }
    return dict;
}

PyRef noneObject()
{
    // None is a shared object, and the PyRef gives up one reference when it goes, so one is taken
    // first.
    Py_INCREF(Py_None);
    return PyRef(Py_None);
}

} // namespace

PyRef pythonValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object:
        return pythonDict(value.toObject());
    case QJsonValue::Array:
        return pythonList(value.toArray());
    case QJsonValue::String:
        return PyRef(PyUnicode_FromString(value.toString().toUtf8().constData()));
    case QJsonValue::Double:
        return pythonNumber(value.toDouble());
    case QJsonValue::Bool:
        return PyRef(PyBool_FromLong(value.toBool()));
    default:
        return noneObject();
    }
}

PyRef engineOptionsKeywords(const QJsonObject &engineOptions)
{
    PyRef options = pythonDict(engineOptions);
    PyRef keywords(options ? PyDict_New() : nullptr);
    if (keywords && PyDict_SetItemString(keywords.get(), "engine_options", options.get()) < 0)
        return {};
    return keywords;
}
