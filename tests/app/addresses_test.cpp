#include "app/addresses.h"
#include "app/settings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

TEST(AddressesTest, SplitsAtEveryCommaWithoutTrimming)
{
    Addresses addresses("amqp://a/,amqps://b:5000/v");
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0].hostname(), "a");
    EXPECT_TRUE(addresses[1].secure());
    EXPECT_THROW(Addresses("amqp://a/, amqp://b/"), std::runtime_error);
    EXPECT_THROW(Addresses("amqp://a/,"), std::runtime_error);
    EXPECT_THROW(Addresses(""), std::runtime_error);
}

TEST(AddressesTest, LogFormsMaskThePassword)
{
    AMQP::Address full("amqp://user:pa:ss@host:5673/vhost?heartbeat=5");
    EXPECT_EQ(written(full), "amqp://user:****@host:5673/vhost?heartbeat=5");
    EXPECT_EQ(text(full), "amqp://user:****@host:5673/vhost?heartbeat=5");

    AMQP::Address bare("amqps://host/v@x");
    EXPECT_EQ(written(bare), "amqps://host/v@x");
    EXPECT_EQ(text(bare), "amqps://:@host:5671/v@x");

    AMQP::Address userOnly("amqp://user@host/");
    EXPECT_EQ(written(userOnly), "amqp://user:@host/");
}

TEST(AddressesTest, NoFormOfAPasswordReachesALogLineOrAnError)
{
    // Encoded, each works and is masked whole; raw '@' and ':' too.
    for (const char* address :
         {"amqp://u:s3cr%40t@host/", "amqp://u:s3cr%2Ft@host/", "amqp://u:s3cr%3Ft@host/",
          "amqp://u:s3cr%25t@host/", "amqp://u:s3cr%3At@host/", "amqp://u:s3cr@t@host/",
          "amqp://u:s3cr:t@host/", "amqp://u:s3cr%0At@host/"})
    {
        SCOPED_TRACE(address);
        Addresses addresses(address);
        EXPECT_EQ(written(addresses[0]), "amqp://u:****@host/");
        EXPECT_EQ(text(addresses[0]), "amqp://u:****@host/");
    }
    // Raw '/' or '?' would leave the rest as host, port, virtual host or
    // query: in a password, after a raw '@' in it, or in the user name.
    for (const char* address :
         {"amqp://u:s3cr/t@host/", "amqp://u:s3cr?t@host/", "amqp://u:12/s3crt@host/",
          "amqp://a/,amqp://u:s3cr/t@host/", "amqp://u:s3cr@t/x@host/", "amqp://u:x@y?s3crt@host/",
          "amqp://u/v:s3crt@host/"})
    {
        SCOPED_TRACE(address);
        try
        {
            Addresses addresses(address);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()).find("s3cr"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("has an '@' after its host"),
                      std::string::npos);
        }
    }
    // An '@' after the host is fine where no password can be cut short.
    EXPECT_EQ(Addresses("amqp://u@host/team@site")[0].vhost(), "team@site");
}

TEST(SettingsTest, NumbersAreReadLikeTheOptionsSayTheyAre)
{
    EXPECT_EQ(number("  42"), 42);
    EXPECT_EQ(number("+7x"), 7);
    EXPECT_EQ(number("-3"), -3);
    EXPECT_EQ(number("x1"), 0);
    EXPECT_EQ(number(""), 0);
}

} // namespace
