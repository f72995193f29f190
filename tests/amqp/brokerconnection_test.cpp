// A Connection and its channels against the private broker, driven over a
// plain socket with poll(): handshake, declarations, publishing, consuming,
// acknowledgements, confirms, returns, transactions, errors and closing.
#include "amqp/connection.h"

#include "amqp/buffers/bytebuffer.h"
#include "amqp/channel.h"
#include "amqp/connectionhandler.h"
#include "amqp/deferredcancel.h"
#include "amqp/deferredconfirm.h"
#include "amqp/deferredconsumer.h"
#include "amqp/deferreddelete.h"
#include "amqp/deferredget.h"
#include "amqp/deferredqueue.h"
#include "amqp/deferredrecall.h"
#include "amqp/envelope.h"
#include "amqp/flags.h"
#include "amqp/login.h"
#include "amqp/array.h"
#include "amqp/table.h"
#include "brokersocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <unistd.h>
#include <vector>

using namespace AMQP;
using namespace AMQPTest;

namespace
{

/// A Connection whose octets go straight to a socket to the broker.
class LiveConnection : public ConnectionHandler
{
public:
    explicit LiveConnection(const Login& login = Login("plumo", "plumo"))
        : _socket(brokerPort()), _connection(std::make_unique<Connection>(this, login, "/"))
    {
    }

    void onData(Connection*, const char* buffer, size_t size) override
    {
        EXPECT_TRUE(_socket.write(std::string(buffer, size)));
    }
    void onError(Connection*, const char* message) override { _errors.push_back(message); }
    void onReady(Connection*) override { _ready = true; }
    void onClosed(Connection*) override { _closed = true; }

    /// Reads and parses until done() holds; false after 10 s without.
    bool until(const std::function<bool()>& done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline || !_connection) return false;
            pollfd descriptor{_socket.fileno(), POLLIN, 0};
            if (poll(&descriptor, 1, 100) <= 0) continue;
            char octets[65536];
            ssize_t received = recv(_socket.fileno(), octets, sizeof octets, MSG_DONTWAIT);
            // The broker closed the socket: nothing more will come.
            if (received <= 0) return done();
            _input.append(octets, size_t(received));
            // parse takes whole frames only: the rest waits for more octets.
            ByteBuffer buffer(_input.data(), _input.size());
            uint64_t consumed = _connection->parse(buffer);
            if (_connection) _input.erase(0, consumed);
        }
        return true;
    }

    BrokerSocket _socket;
    std::unique_ptr<Connection> _connection;
    std::string _input;
    std::vector<std::string> _errors;
    bool _ready = false;
    bool _closed = false;
};

/// A connection and a channel, both ready.
class BrokerConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(brokerPort(), 0) << "no broker: KESTRAVA_BROKER_PORT_FILE is not set or empty";
        ASSERT_TRUE(_live._socket.connected());
        _channel = std::make_unique<Channel>(_live._connection.get());
        bool ready = false;
        _channel->onReady([&] { ready = true; });
        _channel->onError([this](const char* message) { _channelErrors.push_back(message); });
        ASSERT_TRUE(_live.until([&] { return ready; }));
        ASSERT_TRUE(_live._ready);
    }

    /// A queue of the broker's naming, gone with the connection.
    std::string temporaryQueue()
    {
        std::string name;
        _channel->declareQueue("", exclusive, Table())
            .onSuccess([&](const std::string& declared, uint32_t, uint32_t) { name = declared; });
        EXPECT_TRUE(_live.until([&] { return !name.empty(); }));
        return name;
    }

    LiveConnection _live;
    std::unique_ptr<Channel> _channel;
    std::vector<std::string> _channelErrors;
};

} // namespace

TEST_F(BrokerConnectionTest, PublishedMessagesAreConfirmedConsumedAndAcknowledged)
{
    std::string queue = temporaryQueue();
    uint64_t confirmed = 0;
    _channel->confirmSelect().onAck(
        [&](uint64_t tag, bool multiple)
        {
            EXPECT_TRUE(multiple || tag == confirmed + 1);
            confirmed = tag;
        });
    // One body in one frame, one in three (the broker's frame-max is
    // 131072), and an empty one.
    std::string small = "{\"document\": 1}";
    std::string large(300000, 'L');
    Envelope first(small.data(), small.size());
    first.setContentType("application/json");
    EXPECT_TRUE(_channel->publish("", queue, first, 0));
    EXPECT_TRUE(_channel->publish("", queue, Envelope(large.data(), large.size()), 0));
    EXPECT_TRUE(_channel->publish("", queue, Envelope(nullptr, 0), 0));
    ASSERT_TRUE(_live.until([&] { return confirmed == 3; }));

    std::vector<std::string> bodies;
    std::vector<uint64_t> tags;
    std::vector<bool> redelivered;
    std::string consumerTag;
    _channel->consume(queue, "", 0, Table())
        .onSuccess([&](const std::string& tag) { consumerTag = tag; })
        .onReceived(
            [&](const Message& message, uint64_t tag, bool again)
            {
                bodies.emplace_back(message.body() == nullptr
                                        ? ""
                                        : std::string(message.body(), message.bodySize()));
                tags.push_back(tag);
                redelivered.push_back(again);
                if (bodies.size() == 1)
                {
                    EXPECT_EQ(message.contentType(), "application/json");
                }
            });
    ASSERT_TRUE(_live.until([&] { return bodies.size() == 3; }));
    EXPECT_FALSE(consumerTag.empty());
    EXPECT_EQ(bodies, (std::vector<std::string>{small, large, ""}));

    // Rejected with requeue, the second comes back redelivered.
    EXPECT_TRUE(_channel->ack(tags[0], 0));
    EXPECT_TRUE(_channel->reject(tags[1], requeue));
    EXPECT_TRUE(_channel->ack(tags[2], 0));
    ASSERT_TRUE(_live.until([&] { return bodies.size() == 4; }));
    EXPECT_EQ(bodies[3], large);
    EXPECT_TRUE(redelivered[3]);
    EXPECT_TRUE(_channel->ack(tags[3], 0));

    // Nothing left once the consumer is cancelled.
    bool cancelled = false;
    _channel->cancel(consumerTag).onSuccess([&](const std::string&) { cancelled = true; });
    uint32_t left = 99;
    _channel->declareQueue(queue, passive, Table())
        .onSuccess([&](const std::string&, uint32_t messages, uint32_t) { left = messages; });
    ASSERT_TRUE(_live.until([&] { return left != 99; }));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(left, 0u);
    EXPECT_TRUE(_channelErrors.empty());
}

TEST_F(BrokerConnectionTest, GetsReturnsAndTransactions)
{
    std::string queue = temporaryQueue();
    std::vector<std::string> events;
    _channel->get(queue, 0)
        .onCount([&](uint32_t count) { events.push_back("count " + std::to_string(count)); })
        .onEmpty([&] { events.push_back("empty"); });
    ASSERT_TRUE(_live.until([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"count 0", "empty"}));

    // Unroutable and mandatory: the broker returns it.
    _channel->recall().onReceived(
        [&](const Message& message, int16_t code, const std::string& text)
        {
            events.push_back(std::to_string(code) + " " + text + " " +
                             std::string(message.body(), message.bodySize()));
        });
    EXPECT_TRUE(_channel->publish("", queue + "-nowhere", Envelope("lost", 4), mandatory));
    ASSERT_TRUE(_live.until([&] { return events.size() == 3; }));
    EXPECT_EQ(events[2], "312 NO_ROUTE lost");

    // Rolled back, "a" never reaches the queue; committed, "b" does.
    bool committed = false;
    _channel->startTransaction();
    _channel->publish("", queue, Envelope("a", 1), 0);
    _channel->rollbackTransaction();
    _channel->publish("", queue, Envelope("b", 1), 0);
    _channel->commitTransaction().onSuccess([&] { committed = true; });
    ASSERT_TRUE(_live.until([&] { return committed; }));
    std::string got;
    _channel->get(queue, noack)
        .onCount([&](uint32_t count) { EXPECT_EQ(count, 0u); })
        .onReceived([&](const Message& message, uint64_t, bool)
                    { got.assign(message.body(), message.bodySize()); });
    ASSERT_TRUE(_live.until([&] { return !got.empty(); }));
    EXPECT_EQ(got, "b");
    EXPECT_TRUE(_channelErrors.empty());
}

TEST_F(BrokerConnectionTest, ChannelErrorFailsItsResultsAndLeavesTheConnection)
{
    std::vector<std::string> errors;
    _channel->declareQueue("no-such-queue", passive, Table())
        .onError([&](const char* message) { errors.push_back(message); });
    _channel->bindQueue("amq.direct", "no-such-queue", "key", Table())
        .onError([&](const char* message) { errors.push_back(message); });
    ASSERT_TRUE(_live.until([&] { return errors.size() == 2; }));
    EXPECT_EQ(errors[0], "NOT_FOUND - no queue 'no-such-queue' in vhost '/'");
    EXPECT_EQ(errors[1], "Channel is in error state");
    EXPECT_EQ(_channelErrors, std::vector<std::string>{errors[0]});
    EXPECT_FALSE(_channel->usable());

    // The connection goes on: another channel works.
    Channel other(_live._connection.get());
    std::string declared;
    other.declareQueue("", exclusive, Table())
        .onSuccess([&](const std::string& name, uint32_t, uint32_t) { declared = name; });
    ASSERT_TRUE(_live.until([&] { return !declared.empty(); }));
    EXPECT_TRUE(_live._errors.empty());
}

TEST_F(BrokerConnectionTest, CloseWaitsForTheChannelAndEndsInClosed)
{
    std::string queue = temporaryQueue();
    bool deleted = false;
    _channel->removeQueue(queue, 0).onSuccess([&](uint32_t) { deleted = true; });
    EXPECT_TRUE(_live._connection->close());
    ASSERT_TRUE(_live.until([&] { return _live._closed; }));
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(_live._errors.empty());
}

TEST_F(BrokerConnectionTest, ConnectionDestroyedInsideADeliveryLeavesTheBrokerClean)
{
    std::string queue = temporaryQueue();
    _channel->publish("", queue, Envelope("x", 1), 0);
    bool received = false;
    _channel->consume(queue, "", 0, Table())
        .onReceived(
            [&](const Message&, uint64_t, bool)
            {
                received = true;
                _live._connection.reset();
            });
    ASSERT_TRUE(_live.until([&] { return received; }));
    EXPECT_EQ(_live._connection, nullptr);
    EXPECT_FALSE(_channel->usable());
}

TEST_F(BrokerConnectionTest, HeadersOfPikaAndAmqpToolsArriveWhole)
{
    std::string queue = temporaryQueue();
    std::string port = std::to_string(brokerPort());
    ASSERT_EQ(std::system(("/usr/bin/python3 " AMQP_TEST_SOURCES "/publish_headers.py " + port +
                           " " + queue)
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("amqp-publish --url=amqp://plumo:plumo@127.0.0.1:" + port + " -r " +
                           queue + " -H 'tool: amqp-tools' -b 'from amqp-tools'")
                              .c_str()),
              0);
    std::vector<Table> headers;
    _channel->consume(queue, "", noack, Table())
        .onReceived([&](const Message& message, uint64_t, bool)
                    { headers.push_back(message.headers()); });
    ASSERT_TRUE(_live.until([&] { return headers.size() == 2; }));
    EXPECT_TRUE(_channelErrors.empty());
    EXPECT_TRUE(_live._errors.empty());

    const Table& pika = headers[0];
    EXPECT_EQ(static_cast<const std::string&>(pika.get("text")), "caf\xC3\xA9");
    EXPECT_EQ(pika.get("bytes").typeID(), 'x');
    EXPECT_EQ(static_cast<const std::string&>(pika.get("bytes")), std::string("\0\xFF", 2));
    EXPECT_TRUE(pika.get("flag").isBoolean());
    EXPECT_EQ(static_cast<int>(pika.get("small")), -5);
    EXPECT_EQ(static_cast<long>(pika.get("big")), 1L << 40);
    ASSERT_TRUE(pika.get("decimal").isDecimal());
    EXPECT_DOUBLE_EQ(static_cast<double>(pika.get("decimal")), 3.14);
    EXPECT_EQ(pika.get("time").typeID(), 'T');
    EXPECT_EQ(static_cast<unsigned long>(pika.get("time")), 1767323045u);
    EXPECT_EQ(static_cast<int>(static_cast<const Table&>(pika.get("table")).get("inner")), 7);
    const Array& list = pika.get("list");
    ASSERT_EQ(list.count(), 3u);
    EXPECT_EQ(static_cast<const std::string&>(list.get(1)), "two");
    EXPECT_TRUE(list.get(2).isVoid());
    EXPECT_TRUE(pika.get("none").isVoid());
    EXPECT_EQ(static_cast<int>(pika.get("retries")), 3);
    EXPECT_EQ(static_cast<int>(pika.get("wide")), 300);
    EXPECT_EQ(static_cast<int>(pika.get("negative")), -2);
    EXPECT_EQ(pika.keys().size(), 13u);
    EXPECT_EQ(static_cast<const std::string&>(headers[1].get("tool")), "amqp-tools");
}

TEST_F(BrokerConnectionTest, AssignedIntegersAreArgumentsRabbitMQTakesAndComeBackAsIntegers)
{
    // Plain C++ integers of every width; before, each became a boolean.
    std::string classic = "kestrava-integers-" + std::to_string(getpid());
    std::string quorum = classic + "-quorum";
    Table classicArguments;
    classicArguments["x-max-length"] = 2;
    classicArguments["x-expires"] = 600000L;
    classicArguments["x-max-length-bytes"] = uint64_t(5000000000);
    Table quorumArguments;
    quorumArguments["x-queue-type"] = "quorum";
    quorumArguments["x-delivery-limit"] = 3u;
    quorumArguments["x-max-length"] = static_cast<unsigned short>(65535);
    quorumArguments["x-max-in-memory-length"] = static_cast<signed char>(1);
    int declared = 0;
    _channel->declareQueue(classic, exclusive, classicArguments)
        .onSuccess([&](const std::string&, uint32_t, uint32_t) { ++declared; });
    _channel->declareQueue(quorum, durable, quorumArguments)
        .onSuccess([&](const std::string&, uint32_t, uint32_t) { ++declared; });
    ASSERT_TRUE(_live.until([&] { return declared == 2; }))
        << ::testing::PrintToString(_channelErrors);
    std::string listed = rabbitmqctl("list_queues -q --no-table-headers name arguments");
    for (const char* argument :
         {"{\"x-max-length\",2}", "{\"x-expires\",600000}", "{\"x-max-length-bytes\",5000000000}",
          "{\"x-delivery-limit\",3}", "{\"x-max-length\",65535}", "{\"x-max-in-memory-length\",1}"})
        EXPECT_NE(listed.find(argument), std::string::npos) << argument << " in " << listed;

    // x-max-length works: of three messages two stay. The last carries
    // integers as headers, which come back as they were written.
    Table headers;
    headers["negative"] = -5;
    headers["wide"] = -5000000000LL;
    headers["unsigned"] = UINT32_MAX;
    headers["real"] = 1.5f;
    Envelope last("c", 1);
    last.setHeaders(headers);
    uint64_t confirmed = 0;
    _channel->confirmSelect().onAck([&](uint64_t tag, bool) { confirmed = tag; });
    _channel->publish("", classic, Envelope("a", 1), 0);
    _channel->publish("", classic, Envelope("b", 1), 0);
    _channel->publish("", classic, last, 0);
    ASSERT_TRUE(_live.until([&] { return confirmed == 3; }));
    uint32_t count = 0;
    _channel->declareQueue(classic, passive, Table())
        .onSuccess([&](const std::string&, uint32_t messages, uint32_t) { count = messages; });
    ASSERT_TRUE(_live.until([&] { return count != 0; }));
    EXPECT_EQ(count, 2u);
    Table received;
    _channel->consume(classic, "", noack, Table())
        .onReceived([&](const Message& message, uint64_t, bool) { received = message.headers(); });
    ASSERT_TRUE(_live.until([&] { return received.contains("real"); }));
    for (const char* key : {"negative", "wide", "unsigned"})
        EXPECT_TRUE(received.get(key).isInteger()) << key;
    EXPECT_EQ(static_cast<long>(received.get("negative")), -5);
    EXPECT_EQ(static_cast<long>(received.get("wide")), -5000000000L);
    EXPECT_EQ(static_cast<long>(received.get("unsigned")), long(UINT32_MAX));
    EXPECT_EQ(static_cast<double>(received.get("wide")), -5e9);
    EXPECT_EQ(static_cast<double>(received.get("real")), 1.5);

    bool removed = false;
    _channel->removeQueue(quorum, 0).onSuccess([&](uint32_t) { removed = true; });
    ASSERT_TRUE(_live.until([&] { return removed; }));
    EXPECT_TRUE(_channelErrors.empty());
    EXPECT_TRUE(_live._errors.empty());
}

TEST(BrokerLoginTest, WrongPasswordIsRefusedWithTheBrokersReason)
{
    ASSERT_NE(brokerPort(), 0) << "no broker: KESTRAVA_BROKER_PORT_FILE is not set or empty";
    LiveConnection live(Login("plumo", "wrong"));
    ASSERT_TRUE(live.until([&] { return !live._errors.empty(); }));
    EXPECT_EQ(live._errors[0].rfind("ACCESS_REFUSED", 0), 0u) << live._errors[0];
    EXPECT_FALSE(live._ready);
    EXPECT_FALSE(live._connection->usable());
}
