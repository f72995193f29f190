// Connects once to an amqps address with the TLS entry points a mode
// gives, and prints the handler's events, one a line. A program of its
// own: the lookup happens once per process, and libssl must not have
// been loaded by anything else before.
//
// usage: amqp_tls_probe none|global|LIBRARY PORT [EMPTY FILE...]
//   none     no OpenSSL anywhere in the process
//   global   libssl opened into the global symbol scope
//   LIBRARY  the handle of that library given to AMQP::openssl
// FILEs are first covered with the empty file EMPTY in a mount namespace of
// the probe's own (exit status 77 where that cannot be done). Without a
// usable OpenSSL it then prints what the optional SSL_up_ref answers.
#include "amqp/address.h"
#include "amqp/openssl.h"
#include "amqp/tcp/openssl.h"
#include "amqp/tcpconnection.h"
#include "tcpharness.h"
#include "tests/support/hiddenfiles.h"

#include <cstring>
#include <dlfcn.h>
#include <iostream>

int main(int argc, char* argv[])
{
    if (argc < 3 || argc == 4) return 2;
    if (argc > 4)
    {
        if (int status = Testing::hideFiles(argv[3], argv + 4, argc - 4)) return status;
        if (dlopen("libssl.so.3", RTLD_NOW) != nullptr)
        {
            std::cout << "libssl still loads\n";
            return 3;
        }
    }
    std::string mode = argv[1];
    if (dlopen("libssl.so.3", RTLD_NOW | RTLD_NOLOAD) != nullptr)
    {
        std::cout << "libssl was loaded already\n";
        return 3;
    }
    if (mode == "global" && dlopen("libssl.so.3", RTLD_NOW | RTLD_GLOBAL) == nullptr) return 4;
    if (mode != "none" && mode != "global" && AMQP::openssl(dlopen(argv[1], RTLD_NOW)) == nullptr)
        return 5;
    AMQPTest::Loop loop;
    AMQPTest::RecordingHandler handler(loop);
    AMQP::TcpConnection connection(
        &handler, AMQP::Address(std::string("amqps://plumo:plumo@127.0.0.1:") + argv[2] + "/"));
    loop.until([&] { return handler.saw("ready") || handler.saw("detached"); });
    for (const auto& event : handler.events())
        std::cout << event << "\n";
    // Optional: without it, or without OpenSSL, the answer is 0.
    if (!AMQP::OpenSSL::valid())
        std::cout << "SSL_up_ref " << AMQP::OpenSSL::SSL_up_ref(nullptr) << "\n";
    return 0;
}
