#pragma once

#include "mediainfo.h"
#include "reelsift_export.h"

#include <QMap>
#include <QString>
#include <QThread>

enum ParserThreadWorkMode : int {
    ParserMode = 0,
    DownloadMode = 1,
};

// The host's callback. `userData` is what the host gave to SetCallBackFunc,
// `value` the job identifier; `data` points to the MediaInfoList in a parser
// report and to a DownloadCallBackInfo in a download report.
typedef void (*WorkCallBack)(void *userData, ParserThreadWorkMode mode, int value, void *data);

struct DownloadParameter {
    QString VideoUrl;
    QString VideoExt;
    QString AudioUrl;
    QString AudioExt;
    QString DestPath;
    QString FFmpegPath;
    QString Proxy;
    QString FileName;
    QMap<QString, QString> HttpHeadersMap;
};

// Status of a progress report is 0 (running); in a download job's final report
// it is one of the outcome codes below.
struct DownloadCallBackInfo {
    qint32 Progress = 0;
    qint32 Status = 0;
};

enum DownloadOutcome : qint32 {
    DownloadManualStop = 1,
    DownloadFail = 2,
    DownloadSuccess = 3,
};

// The interface of a worker. Creat() returns the library's implementation;
// this base class does nothing on its own.
class REELSIFT_EXPORT Reelsiftlib : public QThread
{
    Q_OBJECT
public:
    explicit Reelsiftlib(QObject *parent = nullptr, const char *name = nullptr);
    ~Reelsiftlib() override;

    void run() override;

    virtual void SetUrl(QString url);
    virtual void SetProxy(QString proxy);
    virtual void SetCertificatePtah(QString path);
    virtual void SetThumbnailsPath(QString path);
    virtual void SetCallBackFunc(void *userData, WorkCallBack func);
    virtual void SetIdentify(int identify);
    virtual int GetIdentify();
    virtual void SetWorkMode(ParserThreadWorkMode mode);
    virtual void SetDownloadParameter(DownloadParameter parameter);
    virtual void PauseDownload();
    virtual void ContinueDownload();
    virtual void StopDownload();
    virtual void SetDownloadInfo(DownloadCallBackInfo info);
    virtual int GetStatus();
};

// Returns a new worker, or null when the interpreter failed to start.
// The caller (or `parent`) owns it. `logPath` names the log folder; null
// selects "log/" beside the executable.
REELSIFT_EXPORT Reelsiftlib *Creat(QObject *parent, const char *logPath);

// Start the embedded interpreter once, before the first job, on the host's
// thread; shut it down once, after the last job, on the same thread.
REELSIFT_EXPORT void InitLizePython();
REELSIFT_EXPORT void FinalizePython();
