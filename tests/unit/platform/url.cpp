// URL services: which texts are locations, the scheme codes, relative
// resolution, the masked password, and a refused fetch that names nothing of
// the location.
#include <gtest/gtest.h>

#include <string>

#include "platform/url/url.h"

namespace {

using namespace zurl;

TEST(Url, FileNamesAreNoLocationsAndSchemesHaveTheirCodes)
{
    UrlContext *c = urlStart(1024, 5);
    ASSERT_NE(c, nullptr);
    for (const char *name : {"report.sql", "a:b.sql", "dir/x", "/abs/x.sql", ""})
        EXPECT_EQ(urlParse(c, name), nullptr) << name;
    const struct {
        const char *text;
        int code;
    } cases[] = {{"http://h/x.sql", kSchemeHttp}, {"HTTPS://h/x", kSchemeHttps}, {"ftp://h/x", kSchemeFtp},
                 {"file:///tmp/x.sql", kSchemeFile}, {"gopher://h/x", kSchemeOther}};
    for (const auto &k : cases) {
        Location *l = urlParse(c, k.text);
        ASSERT_NE(l, nullptr) << k.text;
        EXPECT_EQ(urlSchemeCode(l), k.code) << k.text;
        urlFree(l);
    }
    urlEnd(c);
}

TEST(Url, RelativeNamesAndTheMaskedPassword)
{
    UrlContext *c = urlStart(1024, 5);
    Location *base = urlParse(c, "http://user:s3cret@127.0.0.1:8/dir/a.sql");
    ASSERT_NE(base, nullptr);
    char out[256];
    ASSERT_GT(urlCompose(base, true, out, sizeof out), 0u);
    EXPECT_EQ(std::string(out), "http://user:****@127.0.0.1:8/dir/a.sql");
    Location *next = urlResolve(c, base, "sub/b.sql");
    ASSERT_NE(next, nullptr);
    ASSERT_GT(urlCompose(next, true, out, sizeof out), 0u);
    EXPECT_EQ(std::string(out), "http://user:****@127.0.0.1:8/dir/sub/b.sql");
    EXPECT_EQ(urlCompose(next, false, out, 10), 0u);  // does not fit

    // Nothing listens on port 8 of the loopback: refused, and the reason is
    // the service's own text.
    int code = 0;
    EXPECT_EQ(urlOpen(c, base, &code), nullptr);
    EXPECT_EQ(code, 101);
    EXPECT_EQ(std::string(urlError(c, &code)).find("s3cret"), std::string::npos);
    urlFree(next);
    urlFree(base);
    urlEnd(c);
}

} // namespace
