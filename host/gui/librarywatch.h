#pragma once

#include <QFileSystemWatcher>
#include <QObject>

// Notices when the library file that the interpreter reads the script and
// the engine from is changed after the start: an update or an install
// renames a new file over it or writes into it. The interpreter read the
// archive's table of contents once, so from then on a part it has not loaded
// yet cannot be read any more; only a new start helps.
class LibraryWatch : public QObject
{
    Q_OBJECT
public:
    explicit LibraryWatch(QString file, QObject *parent = nullptr);

    QString file() const { return m_file; }
    bool hasChanged() const { return m_changed; }

    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const Stamp &other) const;
    };

Q_SIGNALS:
    // Once, when the file is first seen changed, replaced or gone.
    void changed();

private:
    void look();

    const QString m_file;
    const Stamp m_started;
    QFileSystemWatcher m_watcher;
    bool m_changed = false;
};
