// Consume-and-ack throughput against a private broker of its own, side by
// side with librabbitmq's consumer: 100,000 messages of 1 KiB, published
// first, then consumed and acknowledged one by one at prefetch 100 and
// 1000. Each publisher and consumer runs in a child process, so that the
// peak memory reported is the consumer's own.
//
// usage: amqp_consume_benchmark [MESSAGES]
#include "amqp/address.h"
#include "amqp/deferredconsumer.h"
#include "amqp/deferredqueue.h"
#include "amqp/envelope.h"
#include "amqp/flags.h"
#include "amqp/libevhandler.h"
#include "amqp/message.h"
#include "amqp/tcpchannel.h"
#include "amqp/tcpconnection.h"

#include <amqp.h>
#include <amqp_tcp_socket.h>
#include <ev.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

const size_t messageSize = 1024;

/// Runs the body on a libev loop with one ready connection and channel.
class Session : public AMQP::LibEvHandler
{
public:
    explicit Session(uint16_t port)
        : LibEvHandler(ev_default_loop(0)),
          _connection(this,
                      AMQP::Address("amqp://plumo:plumo@127.0.0.1:" + std::to_string(port) + "/")),
          _channel(&_connection)
    {
    }

    void onError(AMQP::TcpConnection*, const char* message) override
    {
        if (_stopping) return;
        std::fprintf(stderr, "connection error: %s\n", message);
        std::exit(1);
    }

    AMQP::TcpChannel& channel() { return _channel; }
    void run() { ev_run(ev_default_loop(0), 0); }
    void stop()
    {
        _stopping = true;
        _connection.close(true);
    }

private:
    bool _stopping = false;
    AMQP::TcpConnection _connection;
    AMQP::TcpChannel _channel;
};

void publish(uint16_t port, const std::string& queue, size_t count)
{
    Session session(port);
    std::string body(messageSize, 'm');
    session.channel()
        .declareQueue(queue, 0, AMQP::Table())
        .onSuccess(
            [&]
            {
                for (size_t index = 0; index < count; ++index)
                    session.channel().publish("", queue, AMQP::Envelope(body.data(), body.size()),
                                              0);
                // Answered after every publish before it was handled.
                session.channel()
                    .declareQueue(queue, AMQP::passive, AMQP::Table())
                    .onSuccess([&] { session.stop(); });
            });
    session.run();
}

double consumeOurs(uint16_t port, const std::string& queue, size_t count, uint16_t prefetch)
{
    Session session(port);
    size_t received = 0;
    Clock::time_point start;
    session.channel().setQos(prefetch, false);
    session.channel()
        .consume(queue, "", 0, AMQP::Table())
        .onSuccess([&](const std::string&) { start = Clock::now(); })
        .onReceived(
            [&](const AMQP::Message& message, uint64_t tag, bool)
            {
                if (message.bodySize() != messageSize) std::exit(1);
                session.channel().ack(tag, 0);
                if (++received == count) session.stop();
            });
    session.run();
    return count / std::chrono::duration<double>(Clock::now() - start).count();
}

void check(amqp_rpc_reply_t reply, const char* what)
{
    if (reply.reply_type != AMQP_RESPONSE_NORMAL)
    {
        std::fprintf(stderr, "librabbitmq: %s failed\n", what);
        std::exit(1);
    }
}

double consumeLibrabbitmq(uint16_t port, const std::string& queue, size_t count, uint16_t prefetch)
{
    amqp_connection_state_t connection = amqp_new_connection();
    amqp_socket_t* socket = amqp_tcp_socket_new(connection);
    if (amqp_socket_open(socket, "127.0.0.1", port) != 0) std::exit(1);
    check(amqp_login(connection, "/", 0, 131072, 0, AMQP_SASL_METHOD_PLAIN, "plumo", "plumo"),
          "login");
    amqp_channel_open(connection, 1);
    check(amqp_get_rpc_reply(connection), "channel.open");
    amqp_basic_qos(connection, 1, 0, prefetch, 0);
    check(amqp_get_rpc_reply(connection), "basic.qos");
    amqp_basic_consume(connection, 1, amqp_cstring_bytes(queue.c_str()), amqp_empty_bytes, 0, 0, 0,
                       amqp_empty_table);
    check(amqp_get_rpc_reply(connection), "basic.consume");
    auto start = Clock::now();
    for (size_t received = 0; received < count; ++received)
    {
        amqp_envelope_t envelope;
        amqp_maybe_release_buffers(connection);
        check(amqp_consume_message(connection, &envelope, nullptr, 0), "consume");
        if (envelope.message.body.len != messageSize) std::exit(1);
        amqp_basic_ack(connection, 1, envelope.delivery_tag, 0);
        amqp_destroy_envelope(&envelope);
    }
    double rate = count / std::chrono::duration<double>(Clock::now() - start).count();
    amqp_connection_close(connection, AMQP_REPLY_SUCCESS);
    amqp_destroy_connection(connection);
    return rate;
}

struct Outcome
{
    double rate;
    long peakKiB;
    double cpuSeconds;
};

/// Runs body in a child; its result, the child's peak resident size and
/// its processor time (the broker, not the client, bounds the rate here).
Outcome inChild(const std::function<double()>& body)
{
    int channel[2];
    if (pipe(channel) != 0) std::exit(1);
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0)
    {
        double result = body();
        if (write(channel[1], &result, sizeof result) != sizeof result) _exit(1);
        _exit(0);
    }
    close(channel[1]);
    double result = 0;
    if (read(channel[0], &result, sizeof result) != sizeof result) result = 0;
    close(channel[0]);
    int status;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return {result, usage.ru_maxrss, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

} // namespace

int main(int argc, char* argv[])
{
    size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    char directory[] = "/tmp/amqp-benchmark-XXXXXX";
    if (mkdtemp(directory) == nullptr) return 1;
    std::string broker = std::string(AMQP_BROKER_SCRIPT) + " ";
    std::string dir = std::string(directory) + "/broker";
    if (std::system((broker + "start " + dir).c_str()) != 0) return 1;
    unsigned port = 0;
    std::ifstream(dir + "/port") >> port;

    std::printf("%zu messages of %zu octets, consumed and acked one by one\n", count, messageSize);
    std::printf("%-10s %-12s %14s %14s %10s\n", "prefetch", "consumer", "messages/s", "peak KiB",
                "CPU s");
    for (uint16_t prefetch : {100, 1000})
    {
        double rates[2];
        for (int side = 0; side < 2; ++side)
        {
            std::string queue =
                "benchmark-" + std::to_string(prefetch) + "-" + std::to_string(side);
            inChild(
                [&]
                {
                    publish(uint16_t(port), queue, count);
                    return 0.0;
                });
            Outcome outcome = inChild(
                [&]
                {
                    return side == 0 ? consumeOurs(uint16_t(port), queue, count, prefetch)
                                     : consumeLibrabbitmq(uint16_t(port), queue, count, prefetch);
                });
            rates[side] = outcome.rate;
            std::printf("%-10u %-12s %14.0f %14ld %10.2f\n", prefetch,
                        side == 0 ? "ours" : "librabbitmq", outcome.rate, outcome.peakKiB,
                        outcome.cpuSeconds);
        }
        std::printf("%-10u ratio %.2f\n", prefetch, rates[0] / rates[1]);
    }
    std::system((broker + "stop " + dir).c_str());
    std::system((std::string("rm -rf ") + directory).c_str());
    return 0;
}
