#pragma once

#include <QString>
#include <QVector>

class Reelsiftlib;

// One of the library's job options by its name ("cookies-file",
// "limit-rate", "header", ...; see reelsiftjob.h) with its value.
struct JobOption {
    QString name;
    QString value;
};

// What a host sets for every job beyond the job's own inputs: the library's
// job options (SetJobOption). An empty setting leaves the engine's default.
struct JobSettings {
    QString jsRuntime; // "RUNTIME:PATH", as jsRuntimeSetting gives it
    QVector<JobOption> options; // set in this order, after the runtime
};

// The JavaScript runtime setting from what a user typed, "RUNTIME:PATH" or
// "PATH", a relative PATH taken from `baseFolder`: "RUNTIME:PATH" with the
// runtime named and PATH absolute. When the library would refuse it, empty,
// and `error` says why as the end of a sentence about the runtime ("is not
// an executable file: /x"); otherwise `error` is cleared.
QString jsRuntimeSetting(const QString &text, const QString &baseFolder, QString *error);

// Hands the settings to a new worker. Empty when the library took them all;
// otherwise what to tell the user of the one it refused.
QString applyJobSettings(Reelsiftlib *worker, const JobSettings &settings);
