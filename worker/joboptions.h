#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

// The options a host set for a worker's later jobs (SetJobOption). Each is
// kept as the engine options it stands for, which the script lays over its
// own when it makes the engine object of a job; the engine's default applies
// to whatever no option names.
class JobOptions
{
public:
    // Sets option `name` from `value`; an empty value clears it. False, and
    // nothing changed, for an unknown name or a value the option refuses.
    bool set(const QString &name, const QString &value);

    // The engine options of every option set, for one job.
    QJsonObject engineOptions() const;
    // The same as the log shows them: the values of headers that carry
    // credentials hidden, the addresses in the others redacted.
    QJsonObject shownOptions() const;

private:
    QMap<QString, QJsonObject> m_engineOptions; // by option name
};
