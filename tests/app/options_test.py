"""Options from the configuration file, the environment and the command line;
the usage text and the start-up failures."""

import os
import unittest

from harness import ServiceTest

USAGE_LINES = [
    "      --config-file <file>            (default: /etc/quillmere/webhook.txt) where to log application errors/info: std{err,out},/path/to/filestdout",
    "      --application-log <stream/file> (required)                          where to log application errors/info: std{err,out},/path/to/filestdout",
    "      --user <username>               (default: )                         user the application should drop to after starting as root",
    "      --endpoint <url>                (required)                          address of the endpoint",
    "      --rabbitmq-address <url>        (required)                          rabbitmq address for the webhook",
    "      --rabbitmq-exchange <exchange>  (default: )                         rabbitmq exchange to mirror messages (must be identical to Quillmere setting)",
    "      --rabbitmq-mirror <queue>       (default: )                         rabbitmq queue to mirror messages, will be created if it doesn't exist",
    "      --rabbitmq-mirror-expire <ttl>  (default: 0)                        Optional TTL in seconds for the mirrorqueue, if it is created",
    "      --rabbitmq-results <queue>      (default: results)                  queue from which to retrieve results (must be identical to Quillmere setting)",
    "      --error-routingkey <routingkey  (default: )                         routingkey to publish invalid messages (leave empty to discard invalid messages)",
    "      --error-exchange <exchange>     (default: )                         exchange to publish invalid messages (leave empty to publish directly to the queue in error-routingkey",
    "      --qos <uint>                    (default: 1000)                     prefetch amount",
    "      --connections <uint>            (default: 10)                       number of simultaneous connections",
    "      --filter <JSON pointers>        (default: )                         blacklist to filter data sent to endpoint",
]

# An address nothing listens on: start-up gets past the options and fails.
NOWHERE = "amqp://127.0.0.1:1/"


def usage(program):
    return "\n".join(["", f"Usage: {program} [options]", "", "  Supported options", *USAGE_LINES, "",
                      'AMQP address should start with "amqp://" or "amqps://"']) + "\n"


class OptionsTest(ServiceTest):
    def write_config(self, text):
        with open(self.config, "w", encoding="utf-8") as file:
            file.write(text)

    def failure(self, *arguments, environment=None):
        """Runs the service to its start-up failure: the standard error."""
        service = self.service(*arguments, environment=environment)
        self.assertExits(service, 255)
        return service.errors()

    def test_option_errors_print_the_message_and_the_usage_text(self):
        program = os.environ["WEBHOOK_EXECUTABLE"]
        self.assertEqual(self.failure("--qos"), "failed to parse command line arguments\n" + usage(program))
        self.assertEqual(self.failure("--no-such-option", "1"),
                         "failed to parse command line arguments\n" + usage(program))
        missing = os.path.join(self.directory, "missing.conf")
        self.assertEqual(self.failure("--config-file", missing),
                         f"failed to parse config file {missing}\n" + usage(program))

    def test_later_sources_overwrite_earlier_ones_and_unknown_names_are_warned_of(self):
        self.write_config("# a comment\nqos = file\nconnections: file\nfilters = /customer/email\nFilter =\n"
                          "\ufefffilter = /customer/phone\nfilter /customer/address\n= /secret\n")
        environment = {"QUILLMERE_WEBHOOK_QOS": "environment",
                       "QUILLMERE_WEBHOOK_CONNECTIONS": "environment", "QUILLMERE_WEBHOOK_FILTERS": "/secret"}
        service = self.service("--qos", "commandline", environment=environment)
        self.assertExits(service, 255)
        self.assertEqual(service.errors(), 'Invalid value "commandline" for qos: must be from 1 to 65535\n')
        # Named, values left out; start-up goes on.
        warnings = [line.split("] ", 2)[2] for line in service.lines("[Warning]  [")]
        names = [f"Ignored {name}: no option has this name" for name in (
            'configuration-file key "Filter"', 'configuration-file key "filters"',
            'configuration-file key "\\xEF\\xBB\\xBFfilter"', 'environment variable "QUILLMERE_WEBHOOK_FILTERS"')]
        lines = [f'Ignored configuration-file line {line}: it is not "name = value"' for line in (7, 8)]
        self.assertEqual(warnings, names[:3] + lines + names[3:])
        self.assertNotIn("secret", service.output())
        errors = self.failure("--qos", "1", environment=environment)
        self.assertEqual(errors, 'Invalid value "environment" for connections: must be from 1 to 65535\n')
        errors = self.failure("--qos", "1")
        self.assertEqual(errors, 'Invalid value "file" for connections: must be from 1 to 65535\n')

    def test_config_file_is_named_only_by_the_environment_or_the_command_line(self):
        other = os.path.join(self.directory, "other.conf")
        with open(other, "w") as file:
            file.write("qos = other\n")
        self.write_config(f"config-file = {other}\nqos = first\n")
        self.assertIn('"first" for qos', self.failure())
        third = os.path.join(self.directory, "third.conf")
        with open(third, "w") as file:
            file.write("qos = third\n")
        environment = {"QUILLMERE_WEBHOOK_CONFIG_FILE": other}
        service = self.service(environment=environment)
        self.assertExits(service, 255)
        # The harness passes --config-file itself; a later one wins.
        self.assertIn('"first" for qos', service.errors())
        service = self.service("--config-file", third, environment=environment)
        self.assertExits(service, 255)
        self.assertIn('"third" for qos', service.errors())

    def test_every_option_is_read_from_each_source(self):
        log = os.path.join(self.directory, "service.log")
        values = {"application-log": f" stderr , {log} ", "user": "nobody", "endpoint": "http://127.0.0.1:1/",
                  "rabbitmq-address": NOWHERE, "rabbitmq-exchange": "x", "rabbitmq-mirror": "m",
                  "rabbitmq-mirror-expire": "5", "rabbitmq-results": "r", "error-routingkey": "e",
                  "error-exchange": "x", "qos": "5", "filter": "/a", "connections": "2"}
        expected = f"Connection error for {NOWHERE}"
        sources = {
            "file": ({}, [], "".join(f"{name} = {value}\n" for name, value in values.items())),
            "environment": ({"QUILLMERE_WEBHOOK_" + name.upper().replace("-", "_"): value
                             for name, value in values.items()}, [], ""),
            "command line": ({}, [item for name, value in values.items() for item in (f"--{name}", value)], ""),
        }
        for source, (environment, arguments, config) in sources.items():
            with self.subTest(source=source):
                self.write_config(config)
                service = self.service(*arguments, environment=environment)
                self.assertExits(service, 255)
                self.assertTrue(service.errors().endswith("No RabbitMQ connection available.\n"),
                                service.errors())
                # application-log: standard error and the file, words trimmed.
                self.assertIn(expected, service.errors())
                with open(log) as file:
                    self.assertIn(expected, file.read())
                os.unlink(log)

    def test_start_up_failures_exit_255_without_usage_text(self):
        cases = [
            ([], "No RabbitMQ address configured: set the option rabbitmq-address\n"),
            (["--rabbitmq-address", " \t"], "No RabbitMQ address configured: set the option rabbitmq-address\n"),
            (["--rabbitmq-address", NOWHERE], "No endpoint configured: set the option endpoint\n"),
            (["--rabbitmq-address", NOWHERE, "--endpoint", " "], "No endpoint configured: set the option endpoint\n"),
            (["--rabbitmq-address", NOWHERE, "--endpoint", ""], "No endpoint configured: set the option endpoint\n"),
            (["--rabbitmq-address", NOWHERE + ","], 'AMQP address should start with "amqp://" or "amqps://"\n'),
            (["--rabbitmq-address", NOWHERE, "--qos", "0"], 'Invalid value "0" for qos: must be from 1 to 65535\n'),
            (["--rabbitmq-address", NOWHERE, "--qos", "70000"],
             'Invalid value "70000" for qos: must be from 1 to 65535\n'),
            (["--rabbitmq-address", NOWHERE, "--connections", "65536"],
             'Invalid value "65536" for connections: must be from 1 to 65535\n'),
            *[(["--rabbitmq-address", NOWHERE, "--rabbitmq-mirror-expire", expire],
               f'Invalid value "{expire}" for rabbitmq-mirror-expire: must be from 0 to 315360000\n')
              for expire in ("-1", "1e3", "abc", "315360001")],
            (["--rabbitmq-address", NOWHERE, "--filter", "/a b"],
             "Could not parse filter list: Invalid JSON pointer\n"),
            # RFC 6901 knows "~0" and "~1" alone.
            *[(["--rabbitmq-address", NOWHERE, "--filter", f"/a~1b {pointer}"],
               f'Could not parse filter list: Invalid JSON pointer "{pointer}": "~" must be followed by "0" or "1"\n')
              for pointer in ("/a~2b", "/a/b~", "/~~0")],
            (["--rabbitmq-address", NOWHERE, "--qos", "1e3"], 'Invalid value "1e3" for qos: must be from 1 to 65535\n'),
            (["--rabbitmq-address", NOWHERE, "--qos", " 5"], 'Invalid value " 5" for qos: must be from 1 to 65535\n'),
            # Escaped: a terminal must not take the value for a command.
            (["--rabbitmq-address", NOWHERE, "--qos", "5\x1b[2J\xff"],
             'Invalid value "5\\x1B[2J\\xC3\\xBF" for qos: must be from 1 to 65535\n'),
            (["--rabbitmq-address", NOWHERE, "--connections", "12abc"],
             'Invalid value "12abc" for connections: must be from 1 to 65535\n'),
            # A name AMQP cannot carry: the first queue check went on a freed object.
            *[(["--rabbitmq-address", NOWHERE, f"--{name}", "n" * 256],
               f'Invalid value "{"n" * 256}" for {name}: must be at most 255 bytes\n')
              for name in ("rabbitmq-results", "rabbitmq-mirror", "rabbitmq-exchange", "error-routingkey",
                           "error-exchange")],
            (["--rabbitmq-address", NOWHERE, "--endpoint", "http://h/", "--rabbitmq-mirror", "n" * 255],
             "No RabbitMQ connection available.\n"),
        ]
        scheme = "Invalid endpoint: the scheme must be http or https\n"
        port = "Invalid endpoint: the port must be a number from 1 to 65535\n"
        path = "Invalid endpoint: the path holds a blank or a control character\n"
        host = "Invalid endpoint: the host is missing\n"
        unreadable = "Invalid endpoint: the URL cannot be read\n"
        credentials = ("Invalid endpoint: credentials in the endpoint URL are not sent; "
                       "put a key in its path or query\n")
        for endpoint, errors in (("ftp://127.0.0.1/", scheme), ("127.0.0.1/", scheme),
                                 ("http://127.0.0.1:0/", port), ("https://127.0.0.1:65536/", port),
                                 ("http://[::1]:8x/", port), ("http://127.0.0.1:99999999999999999999/", port),
                                 ("http://u:secret@127.0.0.1:99999/?key=secret", port),
                                 ("http://127.0.0.1/a b", path), ("http://127.0.0.1/?key=a\tb", path),
                                 ("http://127.0.0.1/\x01", path), ("http://u:secret@127.0.0.1/\n?key=secret", path),
                                 ("http:///", host), ("http://u:secret@/?key=secret", host),
                                 ("http://u:secret@a\nb/?key=secret", unreadable), ("http://ex ample/", unreadable),
                                 ("https://user:key@127.0.0.1/", credentials), ("http://u:p@h", credentials),
                                 ("HTTP://user@[::1]:8080/hook?x=1", credentials)):
            cases.append((["--rabbitmq-address", NOWHERE, "--endpoint", endpoint], errors))
        for arguments, errors in cases:
            with self.subTest(arguments=arguments):
                self.assertEqual(self.failure(*arguments), errors)

    def test_endpoints_the_service_can_post_to_are_accepted(self):
        for endpoint in ("http://127.0.0.1:65535/", "https://[::1]:1/x?a=%20", "http://h:/", "http://h/x?to=a@b",
                         "HTTP://h/", "Https://h/", "http://h:8080#part"):
            with self.subTest(endpoint=endpoint):
                errors = self.failure("--rabbitmq-address", NOWHERE, "--endpoint", endpoint)
                self.assertTrue(errors.endswith("No RabbitMQ connection available.\n"), errors)

    def test_unreachable_brokers_are_tried_in_order_with_one_warning_each(self):
        second = "amqp://user:secret@127.0.0.1:2/vhost"
        service = self.service("--application-log", "stdout", "--rabbitmq-address",
                               f"{NOWHERE},{second}", "--endpoint", "http://127.0.0.1:1/")
        self.assertExits(service, 255)
        self.assertEqual(service.errors(), "No RabbitMQ connection available.\n")
        warnings = service.lines("Connection error for ")
        self.assertEqual(len(warnings), 2, service.output())
        self.assertIn(f"[Warning]  [", warnings[0])
        self.assertIn(f"Connection error for {NOWHERE}: ", warnings[0])
        self.assertIn("Connection error for amqp://user:****@127.0.0.1:2/vhost: ", warnings[1])
        self.assertNotIn("secret", service.output())


if __name__ == "__main__":
    unittest.main()
