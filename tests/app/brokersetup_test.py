"""Broker set-up: the consumer, the queue checks and declarations, the
binding of the mirror queue, TLS to the broker and the connection lines."""

import json
import socket
import struct
import threading
import unittest

import pika.frame
import pika.spec

from harness import ServiceTest, broker_address, broker_port, ctl, wait_until


def table(output):
    """The rows of rabbitmqctl's tab-separated output."""
    return [line.split("\t") for line in output.splitlines() if line]


class VanishingBroker:
    """A peer on loopback that completes the AMQP handshake, then closes the
    connection as soon as the client asks for a queue."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.declared = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def close(self):
        self.listener.close()
        self.thread.join(5)

    @staticmethod
    def receive(connection, size):
        data = connection.recv(size, socket.MSG_WAITALL)
        if len(data) < size:
            raise EOFError
        return data

    def method(self, connection):
        """The class and method ids of the next method frame; channels are
        opened as asked."""
        while True:
            kind, channel, size = struct.unpack(">BHI", self.receive(connection, 7))
            payload = self.receive(connection, size + 1)
            if kind != 1:
                continue
            ids = struct.unpack(">HH", payload[:4])
            if ids == (20, 10):
                connection.sendall(pika.frame.Method(channel, pika.spec.Channel.OpenOk()).marshal())
            return ids

    def serve(self):
        # The service's probe connection first, then its own.
        while not self.declared.is_set():
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with connection:
                try:
                    self.handshake(connection)
                    while self.method(connection) != (50, 10):
                        pass
                    self.declared.set()
                except EOFError:
                    pass

    def handshake(self, connection):
        self.receive(connection, 8)
        for method in (pika.spec.Connection.Start(server_properties={}, mechanisms="PLAIN",
                                                  locales="en_US"),
                       pika.spec.Connection.Tune(channel_max=2047, frame_max=131072, heartbeat=0),
                       pika.spec.Connection.OpenOk()):
            # Answered by start-ok, tune-ok and open in turn.
            connection.sendall(pika.frame.Method(0, method).marshal())
            self.method(connection)


class BrokerSetupTest(ServiceTest):
    def queue(self, name):
        """(durable, arguments) of the queue as the broker lists it, or None."""
        for row in table(ctl("list_queues", "-q", "--no-table-headers", "name", "durable", "arguments")):
            if row[0] == name:
                return row[1], row[2]
        return None

    def test_consumer_with_tag_manual_ack_and_prefetch(self):
        endpoint = self.endpoint()
        self.consuming(endpoint.url(), "--qos", "7")
        rows = table(ctl("list_consumers", "-q", "--no-table-headers", "queue_name", "consumer_tag",
                         "ack_required", "prefetch_count"))
        self.assertEqual(rows, [["results", "consumer-1", "true", "7"]])
        # The service's consuming channel: per-consumer prefetch, none global.
        channels = table(ctl("list_channels", "-q", "--no-table-headers", "consumer_count", "prefetch_count",
                             "global_prefetch_count"))
        self.assertIn(["1", "7", "0"], channels)

    def test_connection_line_masks_the_password(self):
        endpoint = self.endpoint()
        address = broker_address(login="plumo:plumo@")
        service = self.service("--rabbitmq-address", address, "--endpoint", endpoint.url())
        self.assertTrue(service.wait_log("successfully established."), service.output())
        self.assertIn(f"[Info]     [", service.lines("successfully established.")[0])
        self.assertIn(f"Connection to amqp://plumo:****@127.0.0.1:{broker_port()}/ successfully established.",
                      service.output())
        self.assertNotIn("plumo@", service.output())

    def test_percent_encoded_password_works_and_no_form_of_it_is_shown(self):
        password = "Alpha@Beta/Gamma?Delta%Eps:Zeta,Eta"
        ctl("add_user", "special", password)
        ctl("set_permissions", "-p", "/", "special", ".*", ".*", ".*")
        encoded = "Alpha%40Beta%2FGamma%3FDelta%25Eps%3AZeta%2CEta"
        refused = broker_address(login="special:Wrong%40Theta%2FIota@")
        endpoint = self.endpoint()
        service = self.consuming(endpoint.url(), "--application-log", "stdout,stderr",
                                 "--rabbitmq-address", f"{refused},{broker_address(login=f'special:{encoded}@')}")
        self.assertIn(f"Connection error for amqp://special:****@127.0.0.1:{broker_port()}/: ",
                      service.lines("Connection error for ")[0])
        self.assertTrue(service.wait_log("successfully established."))
        shown = service.output() + service.errors()
        for word in ("Alpha", "Beta", "Gamma", "Delta", "Eps", "Zeta", "Eta", "Wrong", "Theta", "Iota"):
            self.assertNotIn(word, shown)

    def test_silent_first_address_costs_the_start_up_minute_then_the_next_is_used(self):
        # Accepted by the kernel, never answered.
        silent = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(silent.close)
        nowhere = f"amqp://127.0.0.1:{silent.getsockname()[1]}/"
        endpoint = self.endpoint()
        service = self.service("--rabbitmq-address", f"{nowhere},{broker_address()}",
                               "--endpoint", endpoint.url())
        self.assertTrue(wait_until(lambda: self.broker.consumers("results") == 1 or not service.running(), 90),
                        service.output())
        self.assertTrue(service.running(), service.output() + service.errors())
        self.assertIn(f"Connection error for {nowhere}: ", service.lines("Connection error for ")[0])
        self.broker.publish("results", '{"after":"a minute"}')
        self.assertTrue(endpoint.wait_for(1))

    def test_missing_results_queue_is_not_created_and_ends_the_run(self):
        self.broker.delete("results")
        service = self.service("--rabbitmq-address", broker_address(), "--endpoint", "http://127.0.0.1:1/")
        self.assertExits(service, 1)
        self.assertIn("[Critical] [", service.lines("results doesn't exist")[0])
        self.assertIsNone(self.broker.counts("results"))

    def test_queue_that_cannot_be_used_is_told_with_the_brokers_reply_and_ends_the_run(self):
        locked = "RESOURCE_LOCKED - cannot obtain exclusive access to locked queue '{}' in vhost '/'"
        ctl("add_user", "limited", "limited")
        # May check queues but create none.
        ctl("set_permissions", "-p", "/", "limited", "^$", ".*", ".*")
        limited = broker_address(login="limited:limited@")
        cases = [
            ("results", [], broker_address(), locked),
            ("mirror", ["--rabbitmq-mirror", "mirror"], broker_address(), locked),
            ("invalid", ["--error-routingkey", "invalid"], broker_address(), locked),
            ("refused", ["--error-routingkey", "refused"], limited,
             "ACCESS_REFUSED - access to queue '{}' in vhost '/' refused for user 'limited'"),
        ]
        for queue, arguments, address, reply in cases:
            with self.subTest(queue=queue):
                self.broker.fresh("results")
                self.broker.delete(queue)
                if queue != "refused":
                    # Held by the test's own connection.
                    self.broker.channel.queue_declare(queue, exclusive=True)
                service = self.service("--rabbitmq-address", address, "--endpoint", "http://127.0.0.1:1/",
                                       *arguments)
                self.assertExits(service, 1)
                line = service.lines(f"Queue {queue} cannot be used: ")
                self.assertEqual(len(line), 1, service.output())
                self.assertIn("[Critical] [", line[0])
                self.assertIn(f"Queue {queue} cannot be used: " + reply.format(queue), line[0])
                self.assertNotIn("doesn't exist", service.output())
                self.broker.delete(queue)

    def test_broker_lost_during_the_queue_check_does_not_call_the_queue_missing(self):
        broker = VanishingBroker()
        self.addCleanup(broker.close)
        service = self.service("--rabbitmq-address", f"amqp://127.0.0.1:{broker.port}/",
                               "--endpoint", "http://127.0.0.1:1/")
        self.assertExits(service, 1)
        self.assertTrue(broker.declared.is_set())
        self.assertIn("[Critical] [", service.lines("connection lost")[0])
        self.assertEqual(service.lines("doesn't exist"), [], service.output())

    def test_error_queue_is_declared_durable_when_missing(self):
        self.broker.delete("invalid")
        endpoint = self.endpoint()
        self.consuming(endpoint.url(), "--error-routingkey", "invalid")
        self.assertEqual(self.queue("invalid"), ("true", "[]"))
        # With an error exchange the queue is the exchange's business.
        self.broker.delete("other")
        self.broker.channel.exchange_declare("errors", "direct")
        self.consuming(endpoint.url(), "--error-routingkey", "other", "--error-exchange", "errors",
                       consumers=2)
        self.assertIsNone(self.queue("other"))

    def test_mirror_queue_is_declared_with_expiry_and_bound_to_the_exchange(self):
        self.broker.delete("mirror")
        self.broker.channel.exchange_declare("quillmere", "direct")
        endpoint = self.endpoint()
        self.consuming(endpoint.url(), "--rabbitmq-mirror", "mirror", "--rabbitmq-mirror-expire", "315360000",
                       "--rabbitmq-exchange", "quillmere", queue="mirror")
        self.assertEqual(self.queue("mirror"), ("true", '[{"x-expires",315360000000}]'))
        self.broker.publish("results", '{"via":"exchange"}', exchange="quillmere")
        self.assertTrue(endpoint.wait_for(1))
        self.assertEqual(json.loads(endpoint.requests[0].body), {"via": "exchange"})

    def test_existing_mirror_queue_is_left_as_it_is(self):
        self.broker.fresh("mirror", arguments={"x-max-length": 100})
        endpoint = self.endpoint()
        self.consuming(endpoint.url(), "--rabbitmq-mirror", "mirror", "--rabbitmq-mirror-expire", "60",
                       queue="mirror")
        self.assertEqual(self.queue("mirror"), ("true", '[{"x-max-length",100}]'))

    def test_existing_quorum_mirror_queue_is_used_as_it_is(self):
        arguments = {"x-queue-type": "quorum", "x-delivery-limit": 5}
        self.broker.fresh("mirror", arguments=arguments)
        self.broker.channel.exchange_declare("quillmere", "direct")
        listed = ctl("list_queues", "-q", "--no-table-headers", "name", "type", "arguments")
        endpoint = self.endpoint()
        service = self.consuming(endpoint.url(), "--rabbitmq-mirror", "mirror", "--rabbitmq-mirror-expire", "60",
                                 "--rabbitmq-exchange", "quillmere", queue="mirror")
        self.assertEqual(ctl("list_queues", "-q", "--no-table-headers", "name", "type", "arguments"), listed)
        self.assertIn("quorum", listed)
        self.broker.publish("results", '{"via":"quorum"}', exchange="quillmere")
        self.assertTrue(endpoint.wait_for(1))
        self.assertEqual(json.loads(endpoint.requests[0].body), {"via": "quorum"})
        self.assertTrue(wait_until(lambda: self.messages("mirror") == 0, 5))
        self.assertTrue(service.running())

    def test_exchange_without_mirror_binds_nothing(self):
        self.broker.channel.exchange_declare("quillmere", "direct")
        endpoint = self.endpoint()
        service = self.consuming(endpoint.url(), "--rabbitmq-exchange", "quillmere")
        self.broker.publish("results", '{"direct":1}')
        self.assertTrue(endpoint.wait_for(1))
        self.assertTrue(service.running())
        self.assertNotIn("[Critical]", service.output())
        bindings = table(ctl("list_bindings", "-q", "--no-table-headers", "source_name"))
        self.assertNotIn(["quillmere"], bindings)

    def test_amqps_address(self):
        endpoint = self.endpoint()
        service = self.service("--rabbitmq-address", broker_address(tls=True), "--endpoint", endpoint.url())
        self.assertTrue(wait_until(lambda: self.broker.consumers("results") == 1, 30),
                        service.output() + service.errors())
        self.broker.publish("results", '{"secure":1}')
        self.assertTrue(endpoint.wait_for(1))
        self.assertIn(f"Connection to amqps://:@127.0.0.1:{broker_port(tls=True)}/ successfully established.",
                      service.output())


if __name__ == "__main__":
    unittest.main()
