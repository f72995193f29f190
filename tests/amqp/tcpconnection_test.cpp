// TcpConnection and LibEvHandler against the private broker: the order of
// events, large messages, the broker's own errors, closing, and what is
// left behind.
#include "amqp/tcpconnection.h"

#include "amqp/address.h"
#include "amqp/deferredconsumer.h"
#include "amqp/deferredqueue.h"
#include "amqp/deferredrecall.h"
#include "amqp/envelope.h"
#include "amqp/flags.h"
#include "amqp/message.h"
#include "amqp/tcpchannel.h"
#include "tcpharness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

using namespace AMQP;
using namespace AMQPTest;

namespace
{

using Names = std::vector<std::string>;

class TcpConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(brokerPort(), 0) << "no broker: KESTRAVA_BROKER_PORT_FILE is not set or empty";
    }

    /// A connection to the broker, ready, with a channel.
    std::unique_ptr<TcpConnection> ready(const std::string& address)
    {
        auto connection = std::make_unique<TcpConnection>(&_handler, Address(address));
        EXPECT_TRUE(_loop.until([&] { return _handler.saw("ready") || _handler.saw("detached"); }))
            << "events: " << ::testing::PrintToString(_handler.events());
        return connection;
    }

    /// A name no other test run uses.
    static std::string unique(const std::string& name)
    {
        static std::atomic<int> counter{0};
        return name + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    }

    /// Runs until the channel's result arrives.
    std::string declare(TcpChannel& channel, const std::string& queue, int flags)
    {
        std::string result;
        channel.declareQueue(queue, flags, Table())
            .onSuccess([&](const std::string& name, uint32_t, uint32_t) { result = name; })
            .onError([&](const char* message) { result = std::string("error: ") + message; });
        EXPECT_TRUE(_loop.until([&] { return !result.empty(); }));
        return result;
    }

    Loop _loop;
    RecordingHandler _handler{_loop};
};

} // namespace

TEST_F(TcpConnectionTest, LargeMessageRoundTripsAndOrderlyCloseLeavesNothingBehind)
{
    size_t descriptors = openDescriptors();
    size_t threadCount = threads();
    {
        auto connection = ready(brokerAddress());
        ASSERT_EQ(_handler.events(), (Names{"attached", "connected", "ready"}));
        TcpChannel channel(connection.get());
        std::string queue = unique("round-trip");
        ASSERT_EQ(declare(channel, queue, 0), queue);

        std::string body = patternedBody(300000);
        ASSERT_TRUE(channel.publish("", queue, Envelope(body.data(), body.size()), 0));
        std::string received;
        uint64_t tag = 0;
        channel.consume(queue, "large", 0, Table())
            .onReceived(
                [&](const Message& message, uint64_t deliveryTag, bool)
                {
                    received.assign(message.body(), message.bodySize());
                    tag = deliveryTag;
                });
        ASSERT_TRUE(_loop.until([&] { return tag != 0; }));
        EXPECT_TRUE(received == body) << "body differs";
        EXPECT_TRUE(channel.ack(tag, 0));
        // A round trip after the ack: the broker has handled it.
        ASSERT_EQ(declare(channel, queue, passive), queue);
        EXPECT_EQ(rabbitmqctl("list_queues -q --no-table-headers name messages_ready "
                              "messages_unacknowledged | grep " +
                              queue),
                  queue + "\t0\t0\n");
        // Cancelled first: the broker tells of a consumer whose queue goes.
        channel.cancel("large");
        channel.removeQueue(queue, 0);

        _handler.events().clear();
        EXPECT_TRUE(connection->close(false));
        ASSERT_TRUE(_loop.until([&] { return _handler.saw("detached"); }));
        EXPECT_EQ(_handler.events(), (Names{"closed", "lost", "detached"}));
        EXPECT_TRUE(connection->closed());
        EXPECT_EQ(connection->fileno(), -1);
    }
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(threads(), threadCount);
}

TEST_F(TcpConnectionTest, BrokerErrorsCarryTheBrokersTexts)
{
    auto connection = ready(brokerAddress());
    TcpChannel channel(connection.get());
    std::string channelError;
    channel.onError([&](const char* message) { channelError = message; });
    EXPECT_EQ(declare(channel, "results", passive),
              "error: NOT_FOUND - no queue 'results' in vhost '/'");

    TcpChannel second(connection.get());
    std::string body = "unroutable body";
    int16_t code = 0;
    std::string text, returned;
    second.recall().onReceived(
        [&](const Message& message, int16_t replyCode, const std::string& replyText)
        {
            code = replyCode;
            text = replyText;
            returned.assign(message.body(), message.bodySize());
        });
    ASSERT_TRUE(
        second.publish("", unique("nowhere"), Envelope(body.data(), body.size()), mandatory));
    ASSERT_TRUE(_loop.until([&] { return code != 0; }));
    EXPECT_EQ(code, 312);
    EXPECT_EQ(text, "NO_ROUTE");
    EXPECT_EQ(returned, body);
}

TEST_F(TcpConnectionTest, WrongPasswordEndsWithTheBrokersRefusal)
{
    auto connection = std::make_unique<TcpConnection>(
        &_handler, Address("amqp://plumo:wrong@127.0.0.1:" + std::to_string(brokerPort()) + "/"));
    ASSERT_TRUE(_loop.until([&] { return _handler.saw("detached"); }));
    ASSERT_GE(_handler.events().size(), 3u);
    EXPECT_EQ(_handler.events()[2].rfind("error: ACCESS_REFUSED - Login was refused", 0), 0u)
        << _handler.events()[2];
    EXPECT_FALSE(_handler.saw("ready"));
}

TEST_F(TcpConnectionTest, ConnectionsClosedByTheBrokerAreLostAndDetached)
{
    auto connection = ready(brokerAddress());
    _handler.events().clear();
    // Only ours (close_all_connections would end those of parallel tests):
    // found by its local port once the broker lists it.
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ASSERT_EQ(getsockname(connection->fileno(), reinterpret_cast<sockaddr*>(&local), &size), 0);
    std::string port = std::to_string(ntohs(local.sin_port));
    std::string pid;
    for (int attempt = 0; attempt < 50 && pid.empty(); ++attempt)
    {
        pid = rabbitmqctl("list_connections -q --no-table-headers pid peer_port | awk '$2 == " +
                          port + " { print $1 }'");
        if (pid.empty()) _loop.run(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(pid.empty());
    pid.pop_back();
    rabbitmqctl("close_connection '" + pid + "' bye");
    ASSERT_TRUE(_loop.until([&] { return _handler.saw("detached"); }));
    EXPECT_EQ(_handler.events(), (Names{"error: CONNECTION_FORCED - bye", "lost", "detached"}));
}

TEST_F(TcpConnectionTest, ImmediateCloseReportsThePrematureClose)
{
    auto connection = ready(brokerAddress());
    _handler.events().clear();
    EXPECT_TRUE(connection->close(true));
    // The second lost, detached pair comes from the socket's own clean-up.
    EXPECT_EQ(_handler.events(), (Names{"error: connection prematurely closed by client", "lost",
                                        "detached", "lost", "detached"}));
    EXPECT_TRUE(connection->closed());
    // Closed already: no error, but the pair again.
    _handler.events().clear();
    EXPECT_TRUE(connection->close(true));
    EXPECT_EQ(_handler.events(), (Names{"lost", "detached"}));
}

TEST_F(TcpConnectionTest, HeartbeatOfTwoSecondsKeepsTheConnectionWithTheBroker)
{
    _handler._heartbeat = 2;
    auto connection = ready(brokerAddress());
    _loop.run(std::chrono::milliseconds(3500));
    EXPECT_EQ(_handler.events(), (Names{"attached", "connected", "ready"}));
    // The broker's own, every second.
    EXPECT_GE(_handler._heartbeats, 2);
    EXPECT_EQ(roundTrip(_loop, connection.get(), "still there"), "still there");
}

TEST_F(TcpConnectionTest, TwoConnectionsOnOneHandlerKeepSeparateRecords)
{
    auto first = ready(brokerAddress());
    auto second = std::make_unique<TcpConnection>(&_handler, Address(brokerAddress()));
    ASSERT_TRUE(_loop.until([&] { return _handler.saw("ready", second.get()); }));
    EXPECT_TRUE(first->close(true));
    EXPECT_TRUE(_handler.saw("detached", first.get()));
    // The second still reads and writes through its own watchers.
    TcpChannel channel(second.get());
    std::string queue = unique("second");
    EXPECT_EQ(declare(channel, queue, exclusive), queue);
    EXPECT_FALSE(_handler.saw("detached", second.get()));
}

TEST_F(TcpConnectionTest, DestroyingTheConnectionInsideItsCallbacksIsSafe)
{
    size_t descriptors = openDescriptors();
    std::unique_ptr<TcpConnection> connection;
    for (std::string event : {"attached", "connected", "ready", "error"})
    {
        _handler._hooks.clear();
        _handler.events().clear();
        // attached runs inside the constructor: the connection is not ours yet.
        if (event == "attached") continue;
        _handler._hooks[event] = [&](TcpConnection*) { connection.reset(); };
        std::string address =
            event == "error" ? "amqp://plumo:wrong@127.0.0.1:" + std::to_string(brokerPort()) + "/"
                             : brokerAddress();
        connection = std::make_unique<TcpConnection>(&_handler, Address(address));
        ASSERT_TRUE(_loop.until([&] { return connection == nullptr; })) << event;
        // Nothing acts on the destroyed connection afterwards.
        _loop.run(std::chrono::milliseconds(100));
    }
    // While the resolver thread still runs.
    _handler._hooks.clear();
    connection = std::make_unique<TcpConnection>(&_handler, Address(brokerAddress()));
    connection.reset();
    _loop.run(std::chrono::milliseconds(100));
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(TcpConnectionTest, ImmediateCloseInsideACallbackOfTheSocketsStateIsSafe)
{
    std::unique_ptr<TcpConnection> connection;
    _handler._hooks["ready"] = [&](TcpConnection* ready) { ready->close(true); };
    connection = std::make_unique<TcpConnection>(&_handler, Address(brokerAddress()));
    ASSERT_TRUE(_loop.until([&] { return _handler.saw("detached"); }));
    _loop.run(std::chrono::milliseconds(100));
    EXPECT_EQ(_handler.events(), (Names{"attached", "connected", "ready",
                                        "error: connection prematurely closed by client", "lost",
                                        "detached", "lost", "detached"}));
    EXPECT_TRUE(connection->closed());
}

TEST_F(TcpConnectionTest, OperationsIssuedBeforeReadyGoOutOnceItIs)
{
    TcpConnection connection(&_handler, Address(brokerAddress()));
    TcpChannel channel(&connection);
    std::string queue = unique("early");
    std::string body = "issued while resolving";
    channel.declareQueue(queue, exclusive, Table());
    channel.publish("", queue, Envelope(body.data(), body.size()), 0);
    std::string received;
    channel.consume(queue, "", noack, Table())
        .onReceived([&](const Message& message, uint64_t, bool)
                    { received.assign(message.body(), message.bodySize()); });
    ASSERT_TRUE(_loop.until([&] { return !received.empty(); }));
    EXPECT_EQ(received, body);
}

TEST_F(TcpConnectionTest, DestroyingTheConnectionInsideADeliveryIsSafe)
{
    size_t descriptors = openDescriptors();
    auto connection = ready(brokerAddress());
    auto channel = std::make_unique<TcpChannel>(connection.get());
    std::string queue = unique("destroyed-inside");
    channel->declareQueue(queue, autodelete, Table());
    channel->publish("", queue, Envelope("x", 1), 0);
    channel->consume(queue, "", 0, Table())
        .onReceived([&](const Message&, uint64_t, bool) { connection.reset(); });
    ASSERT_TRUE(_loop.until([&] { return connection == nullptr; }));
    _loop.run(std::chrono::milliseconds(100));
    EXPECT_FALSE(channel->usable());
    channel.reset();
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(TcpConnectionTest, ImmediateCloseWhileResolvingWaitsForTheThread)
{
    size_t threadCount = threads();
    auto connection = std::make_unique<TcpConnection>(&_handler, Address(brokerAddress()));
    EXPECT_TRUE(connection->close(true));
    EXPECT_EQ(
        _handler.events(),
        (Names{"attached", "error: connection prematurely closed by client", "lost", "detached"}));
    EXPECT_EQ(threads(), threadCount);
    _loop.run(std::chrono::milliseconds(100));
    EXPECT_EQ(_handler.events().size(), 4u);
}
