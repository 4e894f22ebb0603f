#pragma once

#include "joboptions.h"
#include "parsestop.h"
#include "progressdetail.h"
#include "reelsiftlib.h"

#include <QHash>
#include <QJsonObject>
#include <atomic>
#include <memory>
#include <mutex>

// The library's worker: holds one job's inputs and results and runs the job
// on its own thread.
class ParserThread : public Reelsiftlib
{
    Q_OBJECT
public:
    ParserThread(QObject *parent, const char *logPath);
    ~ParserThread() override;

    void run() override;

    void SetUrl(QString url) override;
    void SetProxy(QString proxy) override;
    void SetCertificatePtah(QString path) override;
    void SetThumbnailsPath(QString path) override;
    void SetCallBackFunc(void *userData, WorkCallBack func) override;
    void SetIdentify(int identify) override;
    int GetIdentify() override;
    void SetWorkMode(ParserThreadWorkMode mode) override;
    void SetDownloadParameter(DownloadParameter parameter) override;
    void PauseDownload() override;
    void ContinueDownload() override;
    void StopDownload() override;
    void SetDownloadInfo(DownloadCallBackInfo info) override;
    int GetStatus() override;

    // Options of this worker's later jobs, see SetJobOption in reelsiftjob.h.
    bool SetJobOption(const QString &name, const QString &value);
    // See LastJobOutcome, LastInfoDocument and ProgressDetail in reelsiftjob.h.
    JobOutcome LastJobOutcome() const;
    QByteArray LastInfoDocument() const;
    DownloadProgressDetail ProgressDetail() const { return m_progressDetail.get(); }

private:
    void WorkParserMode();
    void RequestStop();
    void WorkDownloadMode();
    void SetupModulePath();

    bool ParseData(const char *document);
    void ParseFormats(QJsonObject video, MediaInfo *record);
    QString MakeFormatLabel(QString text, int width, int height);
    QString Doloadthumbnails(QString address, QString name);

    void ClearMediaInfoList();
    void Report(ParserThreadWorkMode mode, void *data);
    // Keeps what the job that ends now found, before its final report.
    void FinishJob(const JobOutcome &outcome, const QByteArray &infoDocument);

    QString m_url;
    QString m_proxy;
    QString m_certificatePath;
    QString m_thumbnailsPath;
    void *m_userData = nullptr;
    WorkCallBack m_callBackFunc = nullptr;
    qint32 m_identify = 0;
    ParserThreadWorkMode m_workMode = ParserMode;
    DownloadParameter m_downloadParameter;
    JobOptions m_jobOptions;
    std::unique_ptr<MediaInfoList> m_mediaInfoList;
    // The Cookie header of each picture address of the running parse.
    QHash<QString, QByteArray> m_thumbnailCookies;
    std::atomic<qint32> m_stopFlag{0};
    // Carries a stop request to the page parse of a running parser job.
    ParseStop m_parseStop{m_stopFlag};
    // Held for each call of the host's callback, so that no two overlap:
    // while an external program downloads, the script reports from a thread
    // of its own, and the worker's thread may report at the same moment.
    std::mutex m_reportLock;
    // Last percentage passed through SetDownloadInfo in the running download;
    // the final report of a failed or stopped download carries it.
    std::atomic<qint32> m_lastProgress{0};
    ProgressDetailStore m_progressDetail;
    // What the last finished job found; a host may ask from its own thread.
    mutable std::mutex m_resultLock;
    JobOutcome m_lastOutcome;
    QByteArray m_lastInfoDocument;
};
