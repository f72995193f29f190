#pragma once

// TcpConnections on a private libev loop: a handler that records every
// event in order (and can run a hook in any of them), a loop runner with a
// deadline, and access to the private broker of broker.sh.

#include "amqp/deferredconsumer.h"
#include "amqp/deferredqueue.h"
#include "amqp/envelope.h"
#include "amqp/flags.h"
#include "amqp/libevhandler.h"
#include "amqp/message.h"
#include "amqp/tcpchannel.h"
#include "amqp/tcpconnection.h"
#include "tests/amqp/brokersocket.h"

#include <ev.h>
#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AMQPTest
{

/// The broker's TLS port.
inline uint16_t brokerTlsPort()
{
    std::ifstream file(brokerDirectory() + "/tlsport");
    unsigned port = 0;
    file >> port;
    return static_cast<uint16_t>(port);
}

inline std::string brokerAddress(const std::string& options = "")
{
    return "amqp://plumo:plumo@127.0.0.1:" + std::to_string(brokerPort()) + "/" + options;
}

/// The entries of a directory of /proc/self.
inline size_t countEntries(const char* directory)
{
    size_t count = 0;
    if (DIR* entries = opendir(directory))
    {
        while (readdir(entries) != nullptr)
            ++count;
        closedir(entries);
    }
    return count;
}

/// Open descriptors and threads of this process.
inline size_t openDescriptors()
{
    return countEntries("/proc/self/fd");
}

inline size_t threads()
{
    return countEntries("/proc/self/task");
}

/// A private libev loop.
class Loop
{
public:
    Loop() : _loop(ev_loop_new(EVFLAG_AUTO)) {}
    ~Loop() { ev_loop_destroy(_loop); }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    struct ev_loop* get() const { return _loop; }

    /// Runs the loop until done() holds; false when limit passed first.
    bool until(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        // A tick, so that a loop with nothing active still comes back.
        ev_timer tick;
        ev_timer_init(
            &tick, [](struct ev_loop*, ev_timer*, int) {}, 0.02, 0.02);
        ev_timer_start(_loop, &tick);
        bool reached;
        while (!(reached = done()) && std::chrono::steady_clock::now() < deadline)
            ev_run(_loop, EVRUN_ONCE);
        ev_timer_stop(_loop, &tick);
        return reached;
    }

    /// Runs the loop for a while.
    void run(std::chrono::milliseconds time)
    {
        until([] { return false; }, time);
    }

private:
    struct ev_loop* _loop;
};

/// The loop's count of active watchers that keep it running (timers a
/// handler let go do not count).
inline int activeWatchers(Loop& loop)
{
    return ev_run(loop.get(), EVRUN_NOWAIT);
}

/// A body of size octets that no shift or truncation leaves unchanged.
inline std::string patternedBody(size_t size)
{
    std::string body(size, '\0');
    for (size_t index = 0; index < size; ++index)
        body[index] = char(index * 7 + index / 251);
    return body;
}

/// Publishes body to a queue of its own on connection, consumes and acks
/// it; returns what arrived ("" on a failure, which is reported).
inline std::string roundTrip(Loop& loop, AMQP::TcpConnection* connection, const std::string& body)
{
    AMQP::TcpChannel channel(connection);
    std::string queue;
    channel.declareQueue("", AMQP::exclusive, AMQP::Table())
        .onSuccess([&](const std::string& name, uint32_t, uint32_t) { queue = name; });
    EXPECT_TRUE(loop.until([&] { return !queue.empty(); }));
    EXPECT_TRUE(channel.publish("", queue, AMQP::Envelope(body.data(), body.size()), 0));
    std::string received;
    uint64_t tag = 0;
    channel.consume(queue, "", 0, AMQP::Table())
        .onReceived(
            [&](const AMQP::Message& message, uint64_t deliveryTag, bool)
            {
                received.assign(message.body(), message.bodySize());
                tag = deliveryTag;
            });
    EXPECT_TRUE(loop.until([&] { return tag != 0; }));
    EXPECT_TRUE(channel.ack(tag, 0));
    return received;
}

/// Records every event of its connections, per connection, in order.
class RecordingHandler : public AMQP::LibEvHandler
{
public:
    explicit RecordingHandler(Loop& loop, double startupTimeout = 60)
        : LibEvHandler(loop.get(), startupTimeout)
    {
    }

    void onAttached(AMQP::TcpConnection* c) override { record(c, "attached"); }
    void onConnected(AMQP::TcpConnection* c) override { record(c, "connected"); }
    bool onSecuring(AMQP::TcpConnection* c, SSL*) override
    {
        record(c, "securing");
        return _secure;
    }
    bool onSecured(AMQP::TcpConnection* c, const SSL*) override
    {
        record(c, "secured");
        return _accept;
    }
    uint16_t onNegotiate(AMQP::TcpConnection* c, uint16_t interval) override
    {
        return LibEvHandler::onNegotiate(c, _heartbeat ? _heartbeat : interval);
    }
    void onReady(AMQP::TcpConnection* c) override { record(c, "ready"); }
    void onHeartbeat(AMQP::TcpConnection* c) override
    {
        ++_heartbeats;
        (void)c;
    }
    void onError(AMQP::TcpConnection* c, const char* message) override
    {
        record(c, std::string("error: ") + message);
    }
    void onClosed(AMQP::TcpConnection* c) override { record(c, "closed"); }
    void onLost(AMQP::TcpConnection* c) override { record(c, "lost"); }
    void onDetached(AMQP::TcpConnection* c) override
    {
        LibEvHandler::onDetached(c);
        record(c, "detached");
    }

    /// The events of connection, or of all when null.
    std::vector<std::string>& events(AMQP::TcpConnection* connection = nullptr)
    {
        return connection == nullptr ? _all : _events[connection];
    }
    bool saw(const std::string& event, AMQP::TcpConnection* connection = nullptr)
    {
        for (const auto& seen : events(connection))
            if (seen == event) return true;
        return false;
    }

    /// Runs in the named event, after it is recorded.
    std::map<std::string, std::function<void(AMQP::TcpConnection*)>> _hooks;
    bool _secure = true;
    bool _accept = true;
    uint16_t _heartbeat = 0;
    int _heartbeats = 0;

private:
    void record(AMQP::TcpConnection* connection, const std::string& event)
    {
        _events[connection].push_back(event);
        _all.push_back(event);
        std::string name = event.substr(0, event.find(':'));
        auto hook = _hooks.find(name);
        if (hook != _hooks.end()) hook->second(connection);
    }

    std::map<AMQP::TcpConnection*, std::vector<std::string>> _events;
    std::vector<std::string> _all;
};

} // namespace AMQPTest
