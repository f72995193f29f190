#!/bin/sh
# End-to-end benchmark of the webhook service on loopback: a private RabbitMQ,
# nginx answering 200 with keep-alive, over HTTP and over HTTPS (the broker's
# test certificate for localhost), DOCUMENTS documents of 1 KiB.
#
#   benchmarks/webhook/run.sh [DOCUMENTS [LONG_RUN_DOCUMENTS]]
#
# ROUNDS (default 5) rounds, each over two documents: one long string
# ("string", the floor) and an order event (order.json: nested objects, an
# array of objects, numbers with fractions and exponents, escapes). For each
# document, in an order that rotates from round to round, the queue is
# filled and then emptied by:
#   consume  our own consume-and-ack-only client (webhook_consume_only);
#   relay    a plain C relay without JSON work (webhook_c_relay: librabbitmq,
#            libcurl multi, prefetch 1000, 10 keep-alive connections, ack
#            after each 2xx);
#   service  the service with --qos 1000, --connections $CONNECTIONS (default
#            10) and a filter; its peak RSS and CPU time are taken.
# Each round then empties the queue, filled with the order event, over HTTPS,
# in the same rotation:
#   relay      the C relay, which skips verification (the service checks
#              certificates, but only records the outcome);
#   trusted    the service with the certificate's CA in SSL_CERT_FILE;
#   untrusted  the service without it: no connection is reused, every
#              document makes a TLS handshake, so it takes UNTRUSTED_DOCUMENTS
#              (default DOCUMENTS/10).
# The medians of the rounds and their ratios follow. Then the service takes
# five documents of 15 MB (300,000 small objects each) at once: its peak
# RSS. With LONG_RUN_DOCUMENTS, the service runs while a publisher keeps
# the queue topped up until that many went through; its RSS is sampled.
# Needs the release build (build/), as setup.sh makes it.
set -eu
cd "$(dirname "$0")/../.."
root=$(pwd)
documents=${1:-50000}
long=${2:-0}
rounds=${ROUNDS:-5}
connections=${CONNECTIONS:-10}
untrusted=${UNTRUSTED_DOCUMENTS:-$((documents / 10))}
service=$root/build/app/quillmere-webhook
consumer=$root/build/benchmarks/webhook/webhook_consume_only
relay=$root/build/benchmarks/webhook/webhook_c_relay
qos=1000

work=$(mktemp -d)
nginx_pid=
service_pid=
cleanup() {
    [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
    wait 2>/dev/null
    tests/amqp/broker.sh stop "$work/broker" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

tests/amqp/broker.sh start "$work/broker" >"$work/broker.out" 2>&1 || {
    cat "$work/broker.out" >&2
    exit 1
}
port=$(cat "$work/broker/port")
address=$(cat "$work/broker/address")
# librabbitmq's default user is guest; the broker's is plumo.
relay_address="amqp://plumo:plumo@127.0.0.1:$port/"

free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
nginx_port=$(free_port)
tls_port=$(free_port)
tls=$work/broker/tls
# localhost is the certificate's name; nginx answers on every address of it.
tls_listen="listen 127.0.0.1:$tls_port ssl;"
if grep -Eq '^::1[[:space:]](.*[[:space:]])?localhost([[:space:]]|$)' /etc/hosts; then
    tls_listen="$tls_listen listen [::1]:$tls_port ssl;"
fi
mkdir -p "$work/nginx"
cat >"$work/nginx/nginx.conf" <<NGINX
daemon off;
master_process on;
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    log_format connection \$connection;
    access_log $work/nginx/access.log connection;
    client_body_temp_path $work/nginx;
    client_max_body_size 0;
    keepalive_requests 1000000;
    server {
        listen 127.0.0.1:$nginx_port;
        location / { return 200; }
    }
    server {
        $tls_listen
        ssl_certificate $tls/server.pem;
        ssl_certificate_key $tls/server.key;
        location / { return 200; }
    }
}
NGINX
/usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
endpoint="http://127.0.0.1:$nginx_port/hook"
tls_endpoint="https://localhost:$tls_port/hook"

# publish SHAPE COUNT: fills the results queue with COUNT documents of that
# shape ("string", "order" or "big").
publish() {
    /usr/bin/python3 - "$port" "$1" "$2" "$root/benchmarks/webhook/order.json" <<'PYTHON'
import json, pika, sys
port, shape, count, order = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
if shape == "string":
    body = json.dumps({"id": 1, "customer": {"email": "someone@example.com"}, "pad": ""})
    body = (body[:-2] + "x" * (1024 - len(body)) + '"}').encode()
elif shape == "order":
    body = open(order, "rb").read()
else:
    body = ('{"items":[' + ",".join('{"id":%d,"v":"abcdefghijklmnopqrstuvwxyz0123"}' % (i + 100000)
                                    for i in range(300000)) + ']}').encode()
connection = pika.BlockingConnection(pika.ConnectionParameters(
    "127.0.0.1", port, credentials=pika.PlainCredentials("plumo", "plumo")))
channel = connection.channel()
channel.queue_declare("results", durable=True)
for _ in range(count):
    channel.basic_publish("", "results", body)
connection.close()
PYTHON
}

# requests: the number of requests nginx answered so far, one line each
# with the number of its connection.
requests() { wc -l <"$work/nginx/access.log" 2>/dev/null || echo 0; }

# connections SINCE: how many connections the requests after the first SINCE
# came on.
connections() { tail -n +$(($1 + 1)) "$work/nginx/access.log" | sort -u | wc -l; }

# serve COUNT [ENDPOINT [CA_FILE]]: runs the service until nginx answered
# COUNT more requests, with CA_FILE as SSL_CERT_FILE (none: unset); prints
# its seconds, peak RSS (KiB) and CPU seconds.
serve() {
    before=$(requests)
    start=$(date +%s.%N)
    # serve runs in a subshell ($(serve ...)): the variable ends with it.
    if [ -n "${3:-}" ]; then export SSL_CERT_FILE="$3"; else unset SSL_CERT_FILE; fi
    "$service" --config-file /dev/null --application-log "$work/service.log" \
        --rabbitmq-address "$address" --endpoint "${2:-$endpoint}" \
        --filter "/customer/email /items/*/price" --qos "$qos" --connections "$connections" &
    service_pid=$!
    while [ $(($(requests) - before)) -lt "$1" ]; do sleep 0.01; done
    end=$(date +%s.%N)
    peak=$(awk '/VmHWM/ { print $2 }' "/proc/$service_pid/status")
    cpu=$(awk '{ print $14 + $15 }' "/proc/$service_pid/stat")
    kill "$service_pid"
    wait "$service_pid" || true
    service_pid=
    echo "$start $end $peak $cpu" |
        awk -v tick="$(getconf CLK_TCK)" '{ printf "%.3f %d %.2f\n", $2 - $1, $3, $4 / tick }'
}

# run PROGRAM SHAPE: one program empties a queue filled with documents of
# that shape (DOCUMENTS, UNTRUSTED_DOCUMENTS for untrusted); prints
# "PROGRAM SHAPE DOCUMENTS SECONDS PEAK_KIB CPU_SECONDS CONNECTIONS".
run() {
    count=$documents
    [ "$1" != untrusted ] || count=$untrusted
    publish "$2" "$count"
    before=$(requests)
    case $1 in
    consume) result="$("$consumer" "$address" results "$count" "$qos") 0 0" ;;
    relay | relay-tls)
        target=$endpoint
        [ "$1" = relay ] || target=$tls_endpoint
        /usr/bin/time -f "%M %U %S" -o "$work/time" \
            "$relay" "$relay_address" results "$count" "$qos" "$target" "$connections" >"$work/relay"
        result="$(cat "$work/relay") $(awk '{ printf "%d %.2f", $1, $2 + $3 }' "$work/time")" ;;
    service) result=$(serve "$count") ;;
    trusted) result=$(serve "$count" "$tls_endpoint" "$tls/ca.pem") ;;
    untrusted) result=$(serve "$count" "$tls_endpoint") ;;
    esac
    echo "$1 $2 $count $result $(connections "$before")" | tee -a "$work/results"
}

echo "program shape documents seconds peak_kib cpu_seconds connections (uptime: $(uptime))"
programs="consume relay service"
secure="relay-tls trusted untrusted"
round=0
while [ "$round" -lt "$rounds" ]; do
    for shape in string order; do
        for program in $programs; do run "$program" "$shape"; done
        # The first program goes last next time.
        programs="${programs#* } ${programs%% *}"
    done
    for program in $secure; do run "$program" order; done
    secure="${secure#* } ${secure%% *}"
    round=$((round + 1))
done
echo "(uptime: $(uptime))"

/usr/bin/python3 - "$work/results" <<'PYTHON'
import statistics, sys
results = {}
for line in open(sys.argv[1]):
    program, shape, documents, seconds, peak, cpu, connections = line.split()
    results.setdefault((program, shape), []).append(
        (int(documents) / float(seconds), int(peak), float(cpu), int(connections)))

def rate(program, shape):
    return statistics.median(r for r, _, _, _ in results[(program, shape)])

def line(title, program, shape, target=""):
    runs = results[(program, shape)]
    print(f"  {title:<23}{rate(program, shape):9,.0f} documents/s, peak RSS "
          f"{max(p for _, p, _, _ in runs) / 1024:.1f} MiB{target}, CPU "
          f"{statistics.median(c for _, _, c, _ in runs):.2f} s, "
          f"{statistics.median(n for _, _, _, n in runs):.0f} connections")

for shape in ("string", "order"):
    print(f"\n{shape} document, medians of {len(results[('service', shape)])} rounds:")
    print(f"  consume-and-ack only:  {rate('consume', shape):9,.0f} documents/s")
    line("C relay:", "relay", shape)
    line("service:", "service", shape, " (target under 16)")
    print(f"  service/relay:         {rate('service', shape) / rate('relay', shape):.2f} (target 1.0, aim 1.2)")
    print(f"  service/consume:       {rate('service', shape) / rate('consume', shape):.2f} (target 0.8)")

print(f"\norder document over HTTPS, medians of {len(results[('trusted', 'order')])} rounds:")
line("C relay (no checks):", "relay-tls", "order")
line("service, CA trusted:", "trusted", "order", " (target under 16)")
line("service, not trusted:", "untrusted", "order")
print(f"  trusted/relay:         {rate('trusted', 'order') / rate('relay-tls', 'order'):.2f} (target 1.0)")
print(f"  not trusted/relay:     {rate('untrusted', 'order') / rate('relay-tls', 'order'):.3f} "
      "(a TLS handshake per document)")
PYTHON
grep -m 1 "does not verify" "$work/service.log" | sed 's/^/  not trusted, its log: /' 

publish big 5
serve 5 | awk '{ printf "\nfive 15 MB documents at once: %.2f s, service peak RSS %.1f MiB (target under 150)\n", $1, $2 / 1024 }'

[ "$long" -gt 0 ] || exit 0

# The long run: the queue kept topped up, RSS sampled every few seconds.
"$service" --config-file /dev/null --application-log "$work/service.log" --rabbitmq-address "$address" \
    --endpoint "$endpoint" --filter "/customer/email" --qos "$qos" --connections "$connections" &
service_pid=$!
/usr/bin/python3 - "$port" "$long" "$service_pid" <<'PYTHON'
import json, pika, sys, time
port, total, pid = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
connection = pika.BlockingConnection(pika.ConnectionParameters(
    "127.0.0.1", port, credentials=pika.PlainCredentials("plumo", "plumo")))
channel = connection.channel()
body = json.dumps({"customer": {"email": "someone@example.com"}, "pad": "x" * 960}).encode()

def rss():
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS"))

def ready():
    return channel.queue_declare("results", passive=True).method.message_count

published, samples, last = 0, [], 0.0
while published < total or ready():
    if published < total and ready() < 20000:
        batch = min(5000, total - published)
        for _ in range(batch):
            channel.basic_publish("", "results", body)
        published += batch
    else:
        time.sleep(0.2)
    if time.monotonic() - last > 5:
        last = time.monotonic()
        samples.append((published, rss()))
        print(f"published {published:>9}  service RSS {samples[-1][1] / 1024:6.1f} MiB", flush=True)
time.sleep(2)
samples.append((published, rss()))
print(f"long run: {total} documents; RSS {samples[0][1] / 1024:.1f} MiB at the first sample, "
      f"{max(s[1] for s in samples) / 1024:.1f} MiB at most, {samples[-1][1] / 1024:.1f} MiB at the end")
connection.close()
PYTHON
