#pragma once

#include <QString>

// The proxy as the library takes it, "host:port", from "host:port" or
// "http://host:port". The library hands the same text to the engine and to
// its thumbnail fetch, which reads "host:port" only: a user name and
// password, another scheme or an IPv6 address would reach one of them and
// not the other, so they are refused. When refused, `error` says why as the
// end of a sentence about the proxy ("needs host:port or http://host:port").
QString proxyAddress(const QString &text, QString *error);
