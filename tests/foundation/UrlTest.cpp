#include "foundation/uUrl.h"

#include <gtest/gtest.h>

namespace
{

std::string S(const uString& text)
{
    return std::string(text.c_str(), static_cast<std::size_t>(text.getLength()));
}

} // namespace

TEST(UrlTest, SplitsAUrlIntoItsParts)
{
    const uString url("HTTP://user:pa:ss@Example.org:8080/feeds/a.xml?x=1&y=2#top");
    EXPECT_EQ(S(ExtractScheme(url)), "HTTP");
    EXPECT_EQ(S(ExtractUserInfo(url)), "user:pa:ss");
    EXPECT_EQ(S(ExtractHost(url)), "Example.org");
    EXPECT_EQ(S(ExtractPath(url)), "/feeds/a.xml?x=1&y=2#top");
    EXPECT_EQ(S(ExtractFilePath(url)), "/feeds/a.xml");
    EXPECT_EQ(S(ExtractQuery(url)), "x=1&y=2");
    EXPECT_EQ(S(ExtractFragment(url)), "top");

    EXPECT_EQ(S(ExtractScheme("example.org/feed")), "http");
    EXPECT_EQ(S(ExtractHost("http://[::1]:81/a")), "[::1]");
    EXPECT_EQ(S(ExtractFilePath("http://example.org")), "/");
    EXPECT_EQ(S(ExtractFilePath("http://example.org?q=/x")), "/");
    EXPECT_EQ(S(ExtractQuery("http://example.org/a#frag?not")), "");
}

TEST(UrlTest, PortsComeFromTheAuthorityOrTheScheme)
{
    struct Case
    {
        const char* url;
        int port;
    } cases[] = {
        {"http://example.org/", 80},
        {"HTTPS://example.org/", 443},
        {"ftp://example.org/pub", 21},
        {"http://example.org:8080/a:b", 8080},
        {"http://user:secret@example.org/", 80},        // the ":" belongs to the user-info
        {"http://user:secret@example.org:3128/", 3128}, // the last ":" follows the user-info
        {"https://[::1]/feed", 443},                    // colons inside an IPv6 literal
        {"http://[::1]:8081/feed", 8081},
        {"file:///etc/passwd", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractPort(c.url), c.port) << c.url;
    EXPECT_EQ(GetDefaultPort("http://example.org:8080/"), 80);
}

TEST(UrlTest, BaseUrlIsTheSiteRootWithOneSlash)
{
    EXPECT_EQ(S(GetBaseURL("http://example.org/feeds/a.xml?x=1")), "http://example.org/");
    EXPECT_EQ(S(GetBaseURL("http://example.org")), "http://example.org/");
    EXPECT_EQ(S(GetBaseURL("https://example.org:8443/")), "https://example.org:8443/");
    EXPECT_EQ(S(GetBaseURL("example.org/feed")), "example.org/feed");
}

TEST(UrlTest, EscapeKeepsOnlyUnreservedBytesAndUnescapeReverses)
{
    EXPECT_EQ(S(escape("AZaz09-_.")), "AZaz09-_.");
    EXPECT_EQ(S(escape("~/&=+?% \xC3\xA9")), "%7E%2F%26%3D%2B%3F%25%20%C3%A9");
    EXPECT_EQ(S(unescape("a%20b%c3%A9")), "a b\xC3\xA9");
    EXPECT_EQ(S(unescape("100%")), "100%");
    EXPECT_EQ(S(unescape("%zz%4")), "%zz%4");
    const std::string every = []
    {
        std::string all;
        for (int c = 1; c < 256; ++c)
            all += static_cast<char>(c);
        return all;
    }();
    EXPECT_EQ(S(unescape(escape(every.c_str()))), every);
}
