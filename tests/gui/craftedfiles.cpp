#include "craftedfiles.h"

#include <QBuffer>
#include <QImage>

QString hostileMarkup(const QString &localPicture)
{
    return QStringLiteral("<img src=\"file://%1\"><table width=20000><tr><td>wide</td></tr></table><b>bold</b>")
        .arg(localPicture);
}

QByteArray videoPage(const QString &title, const QList<QPair<QString, QString>> &videos)
{
    QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title.toHtmlEscaped().toUtf8()
                      + "</title></head>\n<body>\n";
    for (const auto &video : videos) {
        page += "<video src=\"" + video.first.toUtf8() + "\"";
        if (!video.second.isEmpty())
            page += " poster=\"" + video.second.toUtf8() + "\"";
        page += " controls></video>\n";
    }
    return page + "</body></html>\n";
}

QByteArray plainJpeg(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 0);
    return bytes;
}

