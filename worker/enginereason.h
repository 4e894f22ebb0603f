#pragma once

#include <QString>

// The reason in the engine's error message, said in one line for the user:
// "the server answered HTTP 404 Not Found", "the server did not answer in
// time", "the connection was refused", ... The engine's advice to update
// itself, to report the issue or to search elsewhere, its "ERROR: " and
// "[extractor] id: " prefixes and its "(caused by ...)" tail are left out.
// Empty when the message holds no reason.
QString engineReason(const QString &error);
