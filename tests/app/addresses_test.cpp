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

TEST(SettingsTest, NumbersAreReadLikeTheOptionsSayTheyAre)
{
    EXPECT_EQ(number("  42"), 42);
    EXPECT_EQ(number("+7x"), 7);
    EXPECT_EQ(number("-3"), -3);
    EXPECT_EQ(number("x1"), 0);
    EXPECT_EQ(number(""), 0);
}

} // namespace
