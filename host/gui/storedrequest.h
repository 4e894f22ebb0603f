#pragma once

#include "downloaditem.h"

#include <QJsonObject>

// A download's request as the queue keeps it between runs. What the
// settings give at the time of a download (proxy, ffmpeg, job options) is
// not kept: a resumed download takes the settings of its run.
QJsonObject storedRequest(const DownloadItem::Request &request);
// False when `stored` is not a request this program wrote.
bool readStoredRequest(const QJsonObject &stored, DownloadItem::Request *request);

// The steps a download has done, kept with it.
QJsonObject storedProgress(const DownloadItem::Progress &progress);
DownloadItem::Progress readStoredProgress(const QJsonObject &stored);
