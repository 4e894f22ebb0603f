#pragma once

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

// Runs `work` on a thread of the global pool and hands its result to `done`
// on `context`'s thread. When `context` goes first, `done` is not called;
// the work still runs to its end (the pool waits for it when the program
// ends), so `work` must own everything it uses.
template<typename Work, typename Done>
void runOffThread(QObject *context, Work work, Done done)
{
    using Result = decltype(work());
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
