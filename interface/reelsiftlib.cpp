/*
 * Gives the worker interface bodies that do nothing: setters discard their arguments and getters
 * return 0. A real worker overrides them, and hosts reach it through the virtual calls.
 */
#include "reelsiftlib.h"

Reelsiftlib::Reelsiftlib(QObject *parent, const char *)
    : QThread(parent)
{
}

Reelsiftlib::~Reelsiftlib() = default;

// Replaces QThread's default, which would run an event loop; a plain base object's thread ends at
// once.
void Reelsiftlib::run() {}
void Reelsiftlib::SetUrl(QString) {}
void Reelsiftlib::SetProxy(QString) {}
void Reelsiftlib::SetCertificatePtah(QString) {}
void Reelsiftlib::SetThumbnailsPath(QString) {}
void Reelsiftlib::SetCallBackFunc(void *, WorkCallBack) {}
void Reelsiftlib::SetIdentify(int) {}
int Reelsiftlib::GetIdentify() { return 0; }
void Reelsiftlib::SetWorkMode(ParserThreadWorkMode) {}
void Reelsiftlib::SetDownloadParameter(DownloadParameter) {}
void Reelsiftlib::PauseDownload() {}
void Reelsiftlib::ContinueDownload() {}
void Reelsiftlib::StopDownload() {}
void Reelsiftlib::SetDownloadInfo(DownloadCallBackInfo) {}
int Reelsiftlib::GetStatus() { return 0; }
