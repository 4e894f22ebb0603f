#pragma once

#include <QString>

// The web address of a video page in what the user typed or pasted: an
// http or https address with a host, or a host and path without a scheme
// ("example.com/video", taken as https). Empty with `error` set, in words for
// the user, for anything else: another scheme, a local file, no host.
QString pageAddress(const QString &text, QString *error);
