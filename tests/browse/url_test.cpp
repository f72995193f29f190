#include "browse/url.h"

#include "tests/support/failure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using Kestrava::Browse::Url;
using Testing::failureOf;

namespace
{
Url url(const char* text)
{
    return Url(text, strlen(text));
}

std::string path(const Url& url)
{
    return url.path() == nullptr ? "(none)" : url.path();
}
} // namespace

TEST(UrlTest, SplitsEveryPart)
{
    Url full = url("https://user:secret@Example.COM:8443/dir/file?q=1#fragment?x");
    EXPECT_EQ("https://user:secret@Example.COM:8443/dir/file?q=1", full.text());
    EXPECT_EQ("user", full.user());
    EXPECT_EQ("secret", full.password());
    EXPECT_STREQ("Example.COM", full.hostname().ascii());
    EXPECT_EQ(8443u, full.port());
    EXPECT_EQ("/dir/file?q=1", path(full));
    EXPECT_EQ(0, full.ip().version());

    Url userOnly = url("http://user@host/a@b");
    EXPECT_EQ("user", userOnly.user());
    EXPECT_EQ("", userOnly.password());
    EXPECT_STREQ("host", userOnly.hostname().ascii());
    EXPECT_EQ("/a@b", path(userOnly));

    // An "@" in the path is no user information.
    Url atInPath = url("http://host/a@b:c");
    EXPECT_EQ("", atInPath.user());
    EXPECT_STREQ("host", atInPath.hostname().ascii());
}

TEST(UrlTest, PortsAndPaths)
{
    EXPECT_EQ(8080u, url("http://host:8080").port());
    EXPECT_EQ("(none)", path(url("http://host:8080")));
    EXPECT_EQ(0u, url("http://host/x").port());
    EXPECT_EQ(0u, url("http://host:/x").port());
    // The authority also ends at the query.
    Url query = url("http://h?x=1");
    EXPECT_STREQ("h", query.hostname().ascii());
    EXPECT_EQ("?x=1", path(query));
    EXPECT_EQ(81u, url("http://h:81?x").port());
}

TEST(UrlTest, PathsLoseTheirDotSegmentsAndQueriesStayAsWritten)
{
    for (auto [text, expected] :
         {std::pair{"http://h/a/../../b/./c?x=/../y", "/b/c?x=/../y"},
          std::pair{"http://h/a/..", "/"}, std::pair{"http://h/a/./", "/a/"},
          std::pair{"http://h/.", "/"}, std::pair{"http://h/a/b/../c/.?q", "/a/c/?q"},
          std::pair{"http://h?x=/../y", "?x=/../y"},
          std::pair{"http://h/.a/..b/c..", "/.a/..b/c.."}, std::pair{"http://h/a b/../c", "/c"}})
    {
        Url parsed = url(text);
        EXPECT_EQ(expected, path(parsed)) << text;
        EXPECT_EQ(std::string("http://h") + expected, parsed.text()) << text;
    }
}

TEST(UrlTest, HostNamesAndIpLiterals)
{
    EXPECT_STREQ("xn--bcher-kva.example", url("http://bücher.example/").hostname().ascii());
    EXPECT_STREQ("bücher.example", url("http://bücher.example/").hostname().unicode());

    Url ipv4 = url("http://127.0.0.1:81/");
    EXPECT_EQ(DNS::Ip("127.0.0.1"), ipv4.ip());
    EXPECT_STREQ("127.0.0.1", ipv4.hostname().ascii());
    EXPECT_EQ(81u, ipv4.port());

    // An IPv6 literal keeps its brackets as the host and its colons.
    Url ipv6 = url("http://[::1]:8080/p");
    EXPECT_EQ(DNS::Ip("::1"), ipv6.ip());
    EXPECT_STREQ("[::1]", ipv6.hostname().ascii());
    EXPECT_EQ(8080u, ipv6.port());
    EXPECT_EQ("/p", path(ipv6));
    EXPECT_EQ(0u, url("https://[2001:db8::1]/").port());

    EXPECT_FALSE(failureOf<std::exception>([] { url("http://bad_name/"); }).empty());
    EXPECT_FALSE(failureOf<std::exception>([] { url("http://[nonsense]/"); }).empty());
}

TEST(UrlTest, RejectsTextWithoutSchemeSeparator)
{
    EXPECT_EQ("Invalid URL example.com/path", failureOf([] { url("example.com/path"); }));
    EXPECT_EQ("Invalid URL ", failureOf([] { url(""); }));
}

TEST(UrlTest, EqualityAndOrder)
{
    EXPECT_TRUE(url("HTTP://Host.Example/Path") == url("http://host.example/Path"));
    EXPECT_FALSE(url("http://host/Path") == url("http://host/path"));
    EXPECT_FALSE(url("http://host:80/") == url("http://host/"));
    EXPECT_FALSE(url("http://u@host/") == url("http://host/"));
    EXPECT_FALSE(url("http://host") == url("http://host/"));

    EXPECT_TRUE(url("http://host/") < url("https://host/"));
    EXPECT_TRUE(url("http://host/") < url("http://u@host/"));
    EXPECT_TRUE(url("http://a@host/") < url("http://b@host/"));
    EXPECT_TRUE(url("http://ALPHA/") < url("http://beta/"));
    EXPECT_TRUE(url("http://host:80/") < url("http://host:443/"));
    EXPECT_TRUE(url("http://host") < url("http://host/"));
    EXPECT_TRUE(url("http://host/a") < url("http://host/ab"));
    EXPECT_FALSE(url("http://host/ab") < url("http://host/a"));
    EXPECT_FALSE(url("http://host/a") < url("http://host/a"));
}

TEST(UrlTest, RedirectTargets)
{
    Url base = url("http://host:81/dir/file?q=a/b");
    EXPECT_EQ("http://host:81/other", Url(base, "/other").text());
    EXPECT_EQ("http://host:81/dir/next", Url(base, "next").text());
    EXPECT_EQ("http://elsewhere/x", Url(base, "://elsewhere/x").text());
    EXPECT_EQ("https://x.test/y", Url(url("https://host/"), "://x.test/y").text());
    Url redirected(base, "/p?x");
    EXPECT_EQ(81u, redirected.port());
    EXPECT_EQ("/p?x", path(redirected));
}

TEST(UrlTest, RelativeLocationsResolveAsRfc3986Has)
{
    // Its section 5.4, and what a server sends most: none keeps a fragment,
    // which no request target carries.
    const std::vector<std::pair<std::string, std::string>> fromRfc = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q"},
        {"g?y#s", "http://a/b/c/g?y"},
        {";x", "http://a/b/c/;x"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {"..g", "http://a/b/c/..g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"https://other:8443/x/../y?z#f", "https://other:8443/y?z"},
    };
    Url rfcBase = url("http://a/b/c/d;p?q");
    for (const auto& [location, target] : fromRfc)
        EXPECT_EQ(target, Url(rfcBase, location.c_str()).text()) << location;

    EXPECT_EQ("http://h.test/page.html", Url(url("http://h.test"), "page.html").text());
    EXPECT_EQ("http://h.test?q=2", Url(url("http://h.test"), "?q=2").text());
    EXPECT_EQ("http://h.test/a/b/c?q=2", Url(url("http://h.test/a/b/c?x=1"), "?q=2").text());
    EXPECT_EQ("http://h.test/a/x/y", Url(url("http://h.test/a/b/c"), "../x/y").text());
    EXPECT_EQ("https://other.test/z", Url(url("https://h.test:8443/a"), "//other.test/z").text());
    EXPECT_EQ("/echo", path(Url(url("http://h.test/a"), "/echo#frag")));
    // A scheme without "//" makes no URL this client can reach.
    EXPECT_EQ("Invalid URL mailto:a@h.test",
              failureOf([] { Url(url("http://h/"), "mailto:a@h.test"); }));
}

TEST(UrlTest, CopiesKeepTheirOwnText)
{
    Url copy = url("http://a.test/short");
    {
        Url original = url("http://user@b.test:9/p");
        copy = original;
    }
    EXPECT_EQ("user", copy.user());
    EXPECT_EQ(9u, copy.port());
    Url second(copy);
    EXPECT_TRUE(second == copy);
    EXPECT_EQ("/p", path(second));
}

TEST(UrlTest, NoHostPortZeroAboveTheRangeOrNotAllDigitsIsRefused)
{
    EXPECT_EQ(65535u, url("http://h:65535/").port());
    EXPECT_EQ(80u, url("http://h:0080/").port());
    // An empty host names no server (RFC 9110 section 4.2.1).
    for (const char* text :
         {"http://", "http:///x", "http://:80/", "https://u:p@/", "http://127.0.0.1:0/", "http://h:000", "http://h:65536/", "http://h:65616/",
          "http://h:18446744073709551696/", "http://h:12ab/x", "http://h:8o80/"})
        EXPECT_EQ("Invalid URL " + std::string(text), failureOf([&] { url(text); })) << text;
    Url base = url("http://h/a");
    EXPECT_EQ("Invalid URL http://x:70000/", failureOf([&] { Url(base, "://x:70000/"); }));
    EXPECT_EQ("Invalid URL http://x:0/", failureOf([&] { Url(base, "//x:0/"); }));
    EXPECT_EQ("Invalid URL http:///x", failureOf([&] { Url(base, "///x"); }));
}
