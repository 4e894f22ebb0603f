/*
 * Forwards calls straight to a ParserThread's private members, adding no state, checks or locking;
 * it compiles only while that class names this struct a friend.
 */
#pragma once

#include "worker/parserthread.h"

// Reaches the worker's private media operations for unit tests.
struct ParserThreadTestAccess {
    static bool parseData(ParserThread &worker, const char *document) { return worker.ParseData(document); }
    // Refers to the worker's own list, not a copy.
    static const MediaInfoList &list(ParserThread &worker) { return *worker.m_mediaInfoList; }
    static QString label(ParserThread &worker, const QString &text, int width, int height)
    {
        return worker.MakeFormatLabel(text, width, height);
    }
    static QString thumbnail(ParserThread &worker, const QString &address, const QString &name)
    {
        return worker.Doloadthumbnails(address, name);
    }
};
