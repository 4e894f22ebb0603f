// The shown forms of addresses and header values that may carry secrets.

#include "logredaction.h"

#include <gtest/gtest.h>

TEST(LogRedaction, AddressesLoseCredentialsAndSecretParameterValues)
{
    const struct {
        const char *address;
        const char *shown;
    } cases[] = {
        {"http://example.test/watch?v=abc", "http://example.test/watch?v=abc"},
        {"https://cdn.test/v.mp4?token=s3cret&quality=hd", "https://cdn.test/v.mp4?token=***&quality=hd"},
        {"https://cdn.test/v.mp4?a=1&Signature=xyz&Key=k1&sig=9", "https://cdn.test/v.mp4?a=1&Signature=***&Key=***&sig=***"},
        {"https://s3.test/o?X-Amz-Signature=ab&X-Amz-Credential=cd&X-Amz-Date=2020",
         "https://s3.test/o?X-Amz-Signature=***&X-Amz-Credential=***&X-Amz-Date=2020"},
        {"http://a.test/?access_token=t&apiKey=k&auth=x&password=p&session=s&sessionid=i",
         "http://a.test/?access_token=***&apiKey=***&auth=***&password=***&session=***&sessionid=***"},
        {"http://a.test/?%74oken=encoded;pwd=p", "http://a.test/?%74oken=***;pwd=***"},
        {"http://user:pass@host.test:8080/p?q=1", "http://***@host.test:8080/p?q=1"},
        {"http://host.test/a@b/c", "http://host.test/a@b/c"},
        {"https://login.test/cb#access_token=t&state=ok", "https://login.test/cb#access_token=***&state=ok"},
        {"https://login.test/p#frag?token=not-a-query", "https://login.test/p#frag?token=***"},
        {"host.test/p?token=t", "host.test/p?token=***"},
        {"user:pw@proxy.test:3128", "***@proxy.test:3128"},
        {"http://a.test/?token", "http://a.test/?token"},
        {"http://a.test/?token=", "http://a.test/?token=***"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(redactedAddress(QString::fromUtf8(c.address)).toStdString(), c.shown);
    }
}

TEST(LogRedaction, EveryAddressInAFreeTextIsRedacted)
{
    const struct {
        const char *text;
        const char *shown;
    } cases[] = {
        {"ERROR: Unsupported URL: http://a.test/p?token=t1", "ERROR: Unsupported URL: http://a.test/p?token=***"},
        {"from <http://u:p@a.test/x?k=1> and 'https://b.test/?sig=2'",
         "from <http://***@a.test/x?k=1> and 'https://b.test/?sig=***'"},
        {"hls+https://c.test/m.m3u8?token=3\nnext ftp://d.test/?password=4 end",
         "hls+https://c.test/m.m3u8?token=***\nnext ftp://d.test/?password=*** end"},
        {"(caused by <HTTPError 403: 'http://e.test/?key=5'>)", "(caused by <HTTPError 403: 'http://e.test/?key=***'>)"},
        {"no address here, token=kept :// 1://x", "no address here, token=kept :// 1://x"},
        {"failed at http://a.test/?token=t: timed out.", "failed at http://a.test/?token=***: timed out."},
        {"(see https://a.test/?sig=s), then", "(see https://a.test/?sig=***), then"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(redactedAddresses(QString::fromUtf8(c.text)).toStdString(), c.shown);
    }
}

TEST(LogRedaction, HeadersThatCarrySecretsAreHidden)
{
    const struct {
        const char *name;
        const char *value;
        const char *shown;
    } cases[] = {
        {"Cookie", "session=abc", "***"},
        {"Set-Cookie", "id=1; HttpOnly", "***"},
        {"authorization", "Bearer t", "***"},
        {"Proxy-Authorization", "Basic x", "***"},
        {"X-Api-Key", "k", "***"},
        {"X-Upload-Token", "t", "***"},
        {"X-Client-Key", "k", "***"},
        {"X-Auth-User", "u", "***"},
        {"X-Session-Id", "s", "***"},
        {"Referer", "https://page.test/watch?v=1&token=t", "https://page.test/watch?v=1&token=***"},
        {"Origin", "https://u:p@page.test", "https://***@page.test"},
        {"User-Agent", "Mozilla/5.0", "Mozilla/5.0"},
        {"Accept", "*/*", "*/*"},
        {"X-Reelsift-Test", "yes", "yes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redactedHeaderValue(QString::fromUtf8(c.name), QString::fromUtf8(c.value)).toStdString(), c.shown);
    }
}
