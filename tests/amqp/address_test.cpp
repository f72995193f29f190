#include "amqp/address.h"

#include "amqp/connectionorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace AMQP;

namespace
{

std::string streamed(const Address& address)
{
    std::ostringstream stream;
    stream << address;
    return stream.str();
}

} // namespace

TEST(AddressTest, DefaultsAndTheTwoSchemes)
{
    Address plain("amqp://host");
    EXPECT_FALSE(plain.secure());
    EXPECT_EQ(plain.hostname(), "host");
    EXPECT_EQ(plain.port(), 5672);
    EXPECT_EQ(plain.vhost(), "/");
    EXPECT_EQ(plain.login().user(), "plumo");
    EXPECT_EQ(plain.login().password(), "plumo");
    EXPECT_TRUE(plain.options().empty());

    Address secure("amqps://host");
    EXPECT_TRUE(secure.secure());
    EXPECT_EQ(secure.port(), 5671);
}

TEST(AddressTest, OtherSchemesAreRefused)
{
    for (const char* text : {"AMQP://host", "http://host", "amqp:/host", "", "amqps:/"})
    {
        try
        {
            Address address{std::string(text)};
            ADD_FAILURE() << text;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(),
                         "AMQP address should start with \"amqp://\" or \"amqps://\"");
        }
    }
}

TEST(AddressTest, UserInformation)
{
    Address userOnly("amqp://user@host");
    EXPECT_EQ(userOnly.login().user(), "user");
    EXPECT_EQ(userOnly.login().password(), "");
    Address twoColons("amqp://user:pa:ss@host");
    EXPECT_EQ(twoColons.login().user(), "user");
    EXPECT_EQ(twoColons.login().password(), "pa:ss");
    Address empty("amqp://@host");
    EXPECT_EQ(empty.login().user(), "");
    EXPECT_EQ(empty.login().password(), "");
    EXPECT_EQ(empty.hostname(), "host");
}

TEST(AddressTest, UserAndPasswordArePercentDecodedAndWrittenBackEncoded)
{
    struct Case
    {
        const char* text;
        const char* user;
        const char* password;
    };
    for (const Case& c : std::vector<Case>{
             {"amqp://u1:p%40ss@host/", "u1", "p@ss"},
             {"amqp://u2:p%2Fss@host/", "u2", "p/ss"},
             {"amqp://u3:p%3fss@host/", "u3", "p?ss"},
             {"amqp://u4:p%25ss%3Ax@host/", "u4", "p%ss:x"},
             {"amqp://us%3Aer%20x:pw@host/", "us:er x", "pw"},
             // Unescaped: the last '@' of the authority ends the password.
             {"amqp://u5:p@ss@host/", "u5", "p@ss"},
             // No escape: read as written.
             {"amqp://u6:p%zz%4@host/", "u6", "p%zz%4"},
         })
    {
        SCOPED_TRACE(c.text);
        Address address(c.text);
        EXPECT_EQ(address.login().user(), c.user);
        EXPECT_EQ(address.login().password(), c.password);
        EXPECT_EQ(address.hostname(), "host");
        for (const std::string& written : {streamed(address), std::string(address)})
        {
            Address again(written);
            EXPECT_EQ(again.login().user(), c.user) << written;
            EXPECT_EQ(again.login().password(), c.password) << written;
            EXPECT_EQ(again.hostname(), "host") << written;
        }
    }
}

TEST(AddressTest, AtSignInTheVirtualHostOrQueryIsNoUserInformation)
{
    Address vhost("amqp://host/team@site");
    EXPECT_EQ(vhost.hostname(), "host");
    EXPECT_EQ(vhost.vhost(), "team@site");
    EXPECT_EQ(vhost.login().user(), "plumo");

    Address query("amqp://host?mail=a@b");
    EXPECT_EQ(query.hostname(), "host");
    EXPECT_STREQ(query.option("mail"), "a@b");

    Address both("amqp://u:p@host/v@x?k=a@b");
    EXPECT_EQ(both.login().user(), "u");
    EXPECT_EQ(both.login().password(), "p");
    EXPECT_EQ(both.hostname(), "host");
    EXPECT_EQ(both.vhost(), "v@x");
}

TEST(AddressTest, PortsAndVirtualHosts)
{
    Address address("amqp://host:5673/prod");
    EXPECT_EQ(address.port(), 5673);
    EXPECT_EQ(address.vhost(), "prod");
    // A port that is no number from 1 to 65535 is 0, which no connection takes.
    for (const char* text : {"amqp://host:abc", "amqp://host:70000", "amqp://host:99999/",
                             "amqp://host:5672x", "amqp://host:"})
        EXPECT_EQ(Address(text).port(), 0) << text;
    EXPECT_EQ(Address("amqp://host/").vhost(), "/");
    EXPECT_EQ(Address("amqp://host//").vhost(), "/");
    EXPECT_EQ(Address("amqp://host/%2f").vhost(), "%2f");
    EXPECT_EQ(Address("amqp://host/a/b").vhost(), "a/b");
}

TEST(AddressTest, Queries)
{
    Address emptyVhost("amqp://host/?connectTimeout=3");
    EXPECT_EQ(emptyVhost.vhost(), "");
    EXPECT_STREQ(emptyVhost.option("connectTimeout"), "3");

    Address slashVhost("amqp://host//?connectTimeout=3");
    EXPECT_EQ(slashVhost.vhost(), "/");
    EXPECT_STREQ(slashVhost.option("connecttimeout"), "3");

    Address noPath("amqp://host?connectTimeout=3");
    EXPECT_EQ(noPath.hostname(), "host");
    EXPECT_EQ(noPath.vhost(), "/");
    EXPECT_EQ(noPath.option("connectTimeout", 5), 3);

    Address withPort("amqp://host:5672?connectTimeout=3");
    EXPECT_EQ(withPort.port(), 5672);
    EXPECT_STREQ(withPort.option("connectTimeout"), "3");
}

TEST(AddressTest, OptionPairs)
{
    Address withoutValue("amqp://h/?a&b=c");
    EXPECT_EQ(withoutValue.options().size(), 1u);
    EXPECT_EQ(withoutValue.option("a"), nullptr);
    EXPECT_STREQ(withoutValue.option("b"), "c");

    EXPECT_STREQ(Address("amqp://h/?k=").option("k"), "");
    Address trailing("amqp://h/?k=v&");
    EXPECT_EQ(trailing.options().size(), 1u);
    EXPECT_STREQ(trailing.option("k"), "v");
    EXPECT_STREQ(Address("amqp://h/?k=a=b").option("k"), "a=b");

    Address repeated("amqp://h/?x=1&X=2");
    ASSERT_EQ(repeated.options().size(), 1u);
    EXPECT_EQ(repeated.options().begin()->first, "x");
    EXPECT_STREQ(repeated.option("X"), "2");
}

TEST(AddressTest, NumericOptions)
{
    EXPECT_EQ(Address("amqp://h").option("connectTimeout", 5), 5);
    EXPECT_EQ(Address("amqp://h?connectTimeout=abc").option("connectTimeout", 5), 0);
    EXPECT_EQ(Address("amqp://h?connectTimeout=12").option("connectTimeout", 5), 12);
}

TEST(AddressTest, StreamForm)
{
    EXPECT_EQ(streamed(Address("amqp://host")), "amqp://host/");
    EXPECT_EQ(streamed(Address("amqp://u:p@host:5672/")), "amqp://u:p@host/");
    EXPECT_EQ(streamed(Address("amqps://h:5672/v?b=2&a=1")), "amqps://h:5672/v?a=1&b=2");
    EXPECT_EQ(streamed(Address("amqps://h:5671/v")), "amqps://h/v");
    EXPECT_EQ(streamed(Address("amqp://h/?k=v")), "amqp://h/?k=v");
    // An empty virtual host is written as "/" and so reads back as "/".
    EXPECT_EQ(Address("amqp://h/?").vhost(), "");
    EXPECT_EQ(streamed(Address("amqp://h/?")), "amqp://h/");
    EXPECT_EQ(Address(streamed(Address("amqp://h/?"))).vhost(), "/");
    EXPECT_EQ(streamed(Address("amqp://@host")), "amqp://host/");
}

TEST(AddressTest, StringForm)
{
    EXPECT_EQ(std::string(Address("amqp://host")), "amqp://:@host/");
    EXPECT_EQ(std::string(Address("amqps://host")), "amqps://:@host:5671/");
    EXPECT_EQ(std::string(Address("amqps://u:p@h:5672/v?a=1")), "amqps://u:p@h/v?a=1");
    EXPECT_EQ(std::string(Address("amqp://u:p@h:1/")), "amqp://u:p@h:1/");
}

TEST(LoginTest, SaslPlainResponse)
{
    std::string response = Login("user", "secret").saslPlain();
    EXPECT_EQ(response, std::string("\0user\0secret", 12));
    EXPECT_EQ(response.size(), 4u + 6 + 2);
    EXPECT_EQ(Login("ab", "").saslPlain(), std::string("\0ab\0", 4));
}

TEST(ConnectionOrderTest, OnlyTheExactNamesChooseAnOrder)
{
    using Order = ConnectionOrder::Order;
    EXPECT_EQ(ConnectionOrder(nullptr).order(), Order::standard);
    EXPECT_EQ(ConnectionOrder("random").order(), Order::random);
    EXPECT_EQ(ConnectionOrder("ascending").order(), Order::ascending);
    EXPECT_EQ(ConnectionOrder("asc").order(), Order::ascending);
    EXPECT_EQ(ConnectionOrder("descending").order(), Order::descending);
    EXPECT_EQ(ConnectionOrder("desc").order(), Order::descending);
    EXPECT_EQ(ConnectionOrder("Random").order(), Order::standard);
    EXPECT_EQ(ConnectionOrder("other").order(), Order::standard);
}
