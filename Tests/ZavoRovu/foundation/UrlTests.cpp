#include <gtest/gtest.h>

#include "ZavoRovu/foundation/Url.h"

#include <string>

using zavorovu::percentDecoded;
using zavorovu::Url;
using zavorovu::UrlError;

TEST(Url, ParsesAndNormalisesValidAddresses) {
    struct Case {
        const char* input;
        const char* text;
        const char* host;
        Url::HostKind kind;
    };
    const Case cases[] = {
        {"https://example.com", "https://example.com", "example.com", Url::HostKind::domain},
        {"HTTPS://Example.COM/Path/To?Q=1#Top", "https://example.com/Path/To?Q=1#Top", "example.com",
         Url::HostKind::domain},
        {"hTtP://host:8080/a", "http://host:8080/a", "host", Url::HostKind::domain},
        {"https://host:0080/", "https://host:80/", "host", Url::HostKind::domain},
        {"https://host:/x", "https://host/x", "host", Url::HostKind::domain},
        {"https://host:65535", "https://host:65535", "host", Url::HostKind::domain},
        {"https://my_host.local/", "https://my_host.local/", "my_host.local", Url::HostKind::domain},
        {"https://r3---sn-abc.example.com/", "https://r3---sn-abc.example.com/", "r3---sn-abc.example.com",
         Url::HostKind::domain},
        {"https://example.com./", "https://example.com./", "example.com.", Url::HostKind::domain},
        {"https://192.168.0.1:8443/", "https://192.168.0.1:8443/", "192.168.0.1", Url::HostKind::ipv4},
        {"https://[::1]/", "https://[::1]/", "::1", Url::HostKind::ipv6},
        {"https://[2001:DB8:0:0:0:0:0:1]:443/x", "https://[2001:db8::1]:443/x", "2001:db8::1", Url::HostKind::ipv6},
        {"https://[::ffff:192.0.2.1]", "https://[::ffff:192.0.2.1]", "::ffff:192.0.2.1", Url::HostKind::ipv6},
        {"https://Bücher.example/", "https://xn--bcher-kva.example/", "xn--bcher-kva.example", Url::HostKind::domain},
        {"https://例子.测试/路径?查=询#片",
         "https://xn--fsqu00a.xn--0zwm56d/%E8%B7%AF%E5%BE%84?%E6%9F%A5=%E8%AF%A2#%E7%89%87", "xn--fsqu00a.xn--0zwm56d",
         Url::HostKind::domain},
        // Full-width dot and letters map to their ASCII forms.
        {"https://ＥＸＡＭＰＬＥ。com", "https://example.com", "example.com", Url::HostKind::domain},
        // Non-transitional processing keeps sharp s.
        {"https://faß.de", "https://xn--fa-hia.de", "xn--fa-hia.de", Url::HostKind::domain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto result = Url::parse(c.input);
        ASSERT_EQ(result.error, UrlError::none);
        ASSERT_TRUE(result.url);
        EXPECT_EQ(result.url->text(), c.text);
        EXPECT_EQ(result.url->host, c.host);
        EXPECT_EQ(result.url->hostKind, c.kind);
        // The normalised text reads back as the same address.
        const auto again = Url::parse(result.url->text());
        ASSERT_TRUE(again.url);
        EXPECT_EQ(*again.url, *result.url);
    }
}

TEST(Url, SplitsComponentsAndEscapesWhatMayNotStand) {
    const auto result = Url::parse("https://h/a%20b/c|d?x=[1]&y=\"2\"#frag#ment");
    ASSERT_TRUE(result.url);
    EXPECT_EQ(result.url->path, "/a%20b/c%7Cd");
    EXPECT_EQ(result.url->query, "x=%5B1%5D&y=%222%22");
    EXPECT_EQ(result.url->fragment, "frag%23ment");
    EXPECT_FALSE(result.url->port);

    const auto bare = Url::parse("https://h");
    ASSERT_TRUE(bare.url);
    EXPECT_EQ(bare.url->path, "");
    EXPECT_FALSE(bare.url->query);
    EXPECT_FALSE(bare.url->fragment);

    const auto emptyParts = Url::parse("https://h?#");
    ASSERT_TRUE(emptyParts.url);
    EXPECT_EQ(emptyParts.url->query, "");
    EXPECT_EQ(emptyParts.url->fragment, "");
    EXPECT_EQ(emptyParts.url->text(), "https://h?#");
}

TEST(Url, RefusesMalformedAndHostileInput) {
    struct Case {
        std::string input;
        UrlError error;
    };
    const Case cases[] = {
        {"", UrlError::invalidScheme},
        {"example.com", UrlError::invalidScheme},
        {"://example.com", UrlError::invalidScheme},
        {"1http://example.com", UrlError::invalidScheme},
        {"ht tp://example.com", UrlError::invalidCharacter},
        {"ht_tp://example.com", UrlError::invalidScheme},
        {"mailto:someone@example.com", UrlError::missingAuthority},
        {"https:/example.com", UrlError::missingAuthority},
        {"https://user@example.com", UrlError::userInfoNotAllowed},
        {"https://user:secret@example.com/", UrlError::userInfoNotAllowed},
        {"https://@example.com", UrlError::userInfoNotAllowed},
        {"https://good.example\\@evil.example/", UrlError::userInfoNotAllowed},
        {"https://", UrlError::emptyHost},
        {"https:///path", UrlError::emptyHost},
        {"https://:80/", UrlError::emptyHost},
        {"https://exa mple.com", UrlError::invalidCharacter},
        {"https://example.com/a\tb", UrlError::invalidCharacter},
        {"https://example.com/\u3000", UrlError::invalidCharacter},
        {std::string("https://exam\0ple.com", 20), UrlError::invalidCharacter},
        {"https://example.com/\x7f", UrlError::invalidCharacter},
        {"https://exa\xffmple.com", UrlError::invalidUtf8},
        {"https://example.com/\xc3", UrlError::invalidUtf8},
        {"https://host:65536/", UrlError::invalidPort},
        {"https://host:99999999999999999999999/", UrlError::invalidPort},
        {"https://host:-1/", UrlError::invalidPort},
        {"https://host:8a/", UrlError::invalidPort},
        {"https://host:80:90/", UrlError::invalidPort},
        {"https://ex%41mple.com/", UrlError::invalidHost},
        {"https://exa<mple.com/", UrlError::invalidHost},
        {"https://exa!mple.com/", UrlError::invalidHost},
        {"https://a..b/", UrlError::invalidHost},
        {"https://./", UrlError::invalidHost},
        {"https://" + std::string(64, 'a') + ".com/", UrlError::invalidHost},
        {"https://" + std::string(5000, 'a') + "/", UrlError::invalidHost},
        {"https://xn--a.example/", UrlError::invalidHost},
        {"https://a\u200Db.example/", UrlError::invalidHost},
        {"https://256.1.1.1/", UrlError::invalidHost},
        {"https://1.2.3/", UrlError::invalidHost},
        {"https://01.2.3.4/", UrlError::invalidHost},
        {"https://0x7f.0.0.1/", UrlError::invalidHost},
        {"https://2130706433/", UrlError::invalidHost},
        {"https://example.123/", UrlError::invalidHost},
        {"https://[::1/", UrlError::invalidHost},
        {"https://[::1]x/", UrlError::invalidHost},
        {"https://[]/", UrlError::invalidHost},
        {"https://[1:2:3:4:5:6:7:8:9]/", UrlError::invalidHost},
        {"https://[fe80::1%25eth0]/", UrlError::invalidHost},
        {"https://[v1.x]/", UrlError::invalidHost},
        {"https://[" + std::string(100, '1') + "]/", UrlError::invalidHost},
        {"https://h/100%", UrlError::invalidPercentEncoding},
        {"https://h/%2", UrlError::invalidPercentEncoding},
        {"https://h/?q=%zz", UrlError::invalidPercentEncoding},
        {"https://h/#%", UrlError::invalidPercentEncoding},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto result = Url::parse(c.input);
        EXPECT_FALSE(result.url);
        EXPECT_EQ(result.error, c.error);
    }
}

TEST(Url, DisplayHostShowsInternationalNamesInUnicode) {
    EXPECT_EQ(Url::parse("https://Bücher.example/").url->displayHost(), "bücher.example");
    EXPECT_EQ(Url::parse("https://xn--fsqu00a.xn--0zwm56d").url->displayHost(), "例子.测试");
    EXPECT_EQ(Url::parse("https://Example.com").url->displayHost(), "example.com");
    EXPECT_EQ(Url::parse("https://[2001:db8::1]").url->displayHost(), "2001:db8::1");
}

TEST(PercentDecoding, DecodesEscapesAndRefusesBrokenOnes) {
    EXPECT_EQ(percentDecoded("a%20b%2Fc%e4%BD%A0"), std::optional<std::string>("a b/c\xe4\xbd\xa0"));
    EXPECT_EQ(percentDecoded(""), std::optional<std::string>(""));
    for (const char* broken : {"%", "%4", "a%4", "%ZZ", "%4g"})
        EXPECT_EQ(percentDecoded(broken), std::nullopt) << broken;
}
