// Load generator: N REQ clients (threads) send a request mix for a duration
// or a request count, verify that every request gets exactly one reply with
// the expected text, and report requests per second and latency percentiles.
// It measures; it never judges the numbers.
//
//   load --endpoint tcp://127.0.0.1:5650 [--clients N] [--seconds S | --count N]
//        --request TEXT [--expect TEXT | --expect-number | --expect-learned] ...
//        [--warmup N] [--timeout-ms MS]
//   load --endpoint E --first-reply --request TEXT [--timeout-ms MS]
//
// Each --expect* applies to the --request before it; without one the reply
// to a first, untimed request is learned and then required of every reply.
// Output is one line of key=value pairs.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <zmq.hpp>

namespace {

using Clock = std::chrono::steady_clock;

// Learned never reaches the timed run, because learn() turns each Learned spec into Exact. Number
// checks only the shape of the reply.
enum class ExpectKind { Learned, Exact, Number };

// expected is used only for Exact. The --expect* flags rewrite the most recent spec, so a second
// --expect on the same request replaces the first.
struct RequestSpec {
    std::string text;
    ExpectKind kind = ExpectKind::Learned;
    std::string expected;
};

// seconds and count are exclusive unless firstReply is set. warmup is the number of untimed
// requests each client sends. timeoutMs bounds every send and every receive.
struct Options {
    std::string endpoint;
    int clients = 1;
    double seconds = 0;
    uint64_t count = 0;
    int warmup = 100;
    int timeoutMs = 5000;
    bool firstReply = false;
    std::vector<RequestSpec> requests;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "load: %s\nusage: load --endpoint E [--clients N] [--seconds S | --count N]\n"
                 "            --request TEXT [--expect TEXT | --expect-number | --expect-learned] ...\n"
                 "            [--warmup N] [--timeout-ms MS] [--first-reply]\n",
                 why);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    // Consumes the argument after i and advances i past it. A flag given as the last argument
    // exits through usage.
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc) usage("missing value");
        return argv[++i];
    };
    // Exits when an --expect* flag comes before any --request.
    auto lastRequest = [&]() -> RequestSpec& {
        if (options.requests.empty()) usage("--expect* before any --request");
        return options.requests.back();
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--endpoint") options.endpoint = value(i);
        else if (arg == "--clients") options.clients = std::atoi(value(i).c_str());
        else if (arg == "--seconds") options.seconds = std::atof(value(i).c_str());
        else if (arg == "--count") options.count = std::strtoull(value(i).c_str(), nullptr, 10);
        else if (arg == "--warmup") options.warmup = std::atoi(value(i).c_str());
        else if (arg == "--timeout-ms") options.timeoutMs = std::atoi(value(i).c_str());
        else if (arg == "--first-reply") options.firstReply = true;
        else if (arg == "--request") options.requests.push_back({value(i), ExpectKind::Learned, {}});
        else if (arg == "--expect") {
            std::string text = value(i);
            lastRequest().kind = ExpectKind::Exact;
            lastRequest().expected = std::move(text);
        } else if (arg == "--expect-number") lastRequest().kind = ExpectKind::Number;
        else if (arg == "--expect-learned") lastRequest().kind = ExpectKind::Learned;
        else usage(("unknown option " + arg).c_str());
    }
    if (options.endpoint.empty()) usage("--endpoint is required");
    if (options.requests.empty()) usage("at least one --request is required");
    if (options.clients < 1) usage("--clients must be at least 1");
    // Compares two booleans. With neither flag set, false == false triggers usage, and with both
    // set, true == true triggers it too. A negative --seconds counts as not given.
    if (!options.firstReply && (options.seconds > 0) == (options.count > 0))
        usage("give exactly one of --seconds and --count");
    return options;
}

// A decimal number, optionally signed and with a fraction.
bool isNumber(const std::string& text) {
    // A leading minus is skipped. "-" alone and the empty string have no digits and fail. "1." and
    // ".5" pass, "1.2.3" fails at the second dot, and "+1" fails at the plus sign.
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    size_t digits = 0;
    bool dot = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') ++digits;
        else if (text[i] == '.' && !dot) dot = true;
        else return false;
    }
    return digits > 0;
}

bool matches(const RequestSpec& spec, const zmq::message_t& reply) {
    // The string_view covers the whole message, so Exact compares every byte, including any NULs.
    const std::string_view text(reply.data<char>(), reply.size());
    if (spec.kind == ExpectKind::Number) return isNumber(std::string(text));
    return text == spec.expected;
}

// With timeouts set, cppzmq's send and recv return an empty optional instead of blocking forever.
// exchange treats that as Lost. Linger 0 keeps closing a socket from waiting on queued messages.
zmq::socket_t makeClient(zmq::context_t& context, const Options& options) {
    zmq::socket_t socket(context, zmq::socket_type::req);
    socket.set(zmq::sockopt::linger, 0);
    socket.set(zmq::sockopt::rcvtimeo, options.timeoutMs);
    socket.set(zmq::sockopt::sndtimeo, options.timeoutMs);
    return socket;
}

enum class Outcome { Ok, Lost, Extra, Wrong };

// One request and its one reply. The reply is left in `reply`.
Outcome exchange(zmq::socket_t& socket, const std::string& text, zmq::message_t& reply) {
    // A false result means the send timed out. Any other ZeroMQ error is thrown and caught in
    // main.
    if (!socket.send(zmq::const_buffer(text.data(), text.size()), zmq::send_flags::none))
        return Outcome::Lost;
    if (!socket.recv(reply, zmq::recv_flags::none)) return Outcome::Lost;
    // The rest of a multipart reply is left unread, and the caller stops using the socket after
    // this.
    if (reply.more()) return Outcome::Extra;
    return Outcome::Ok;
}

// There is one per client thread, written only by that thread and read by main only after join, so
// no lock is needed. firstWrong keeps only the first mismatch.
struct ClientResult {
    std::vector<uint64_t> latencies;  // nanoseconds
    uint64_t wrong = 0;
    uint64_t lost = 0;
    uint64_t extra = 0;
    std::string firstWrong;
};

// Replies to requests whose expectation is learned are fixed here, from one
// untimed request each.
bool learn(zmq::context_t& context, Options& options) {
    // This socket is separate from the clients' sockets. It runs before any client thread starts
    // and changes options in place, so every client then sees Exact specs.
    zmq::socket_t socket = makeClient(context, options);
    socket.connect(options.endpoint);
    for (RequestSpec& spec : options.requests) {
        if (spec.kind != ExpectKind::Learned) continue;
        zmq::message_t reply;
        // One timeout or multipart reply here ends the whole run before anything is timed.
        if (exchange(socket, spec.text, reply) != Outcome::Ok) {
            std::fprintf(stderr, "load: no single reply to \"%s\" while learning\n", spec.text.c_str());
            return false;
        }
        spec.expected.assign(reply.data<char>(), reply.size());
        spec.kind = ExpectKind::Exact;
    }
    return true;
}

// Only the first --request is sent. "armed" is printed once the request is queued, so a driver can
// start the server after it. The printed time comes from steady_clock, so it compares only with
// the same clock on the same machine.
int firstReply(zmq::context_t& context, const Options& options) {
    zmq::socket_t socket = makeClient(context, options);
    // Retry the refused connection every millisecond until the server binds.
    socket.set(zmq::sockopt::reconnect_ivl, 1);
    socket.connect(options.endpoint);
    const std::string& text = options.requests.front().text;
    (void)socket.send(zmq::const_buffer(text.data(), text.size()), zmq::send_flags::none);
    std::printf("armed\n");
    std::fflush(stdout);
    zmq::message_t reply;
    if (!socket.recv(reply, zmq::recv_flags::none)) {
        std::fprintf(stderr, "load: no reply within %d ms\n", options.timeoutMs);
        return 1;
    }
    // Read right after recv returns, so the timestamp marks when the reply arrived.
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
    std::printf("first_reply_ns=%lld reply=%.*s\n", static_cast<long long>(now.count()),
                static_cast<int>(reply.size()), reply.data<char>());
    return 0;
}

// Nearest rank with rounding. For 1000 values and p = 0.99, 0.99 * 999 + 0.5 = 989.51, which gives
// index 989. For p = 0.5 it gives 500. The min clamps p values above 1. The caller must pass a
// sorted vector, and it is not modified.
uint64_t percentile(std::vector<uint64_t>& sorted, double p) {
    if (sorted.empty()) return 0;
    size_t rank = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(rank, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    zmq::context_t context;
    context.set(zmq::ctxopt::io_threads, 1);
    context.set(zmq::ctxopt::max_sockets, 1023);

    try {
        // The catch below also covers connect errors, such as a malformed endpoint.
        if (options.firstReply) return firstReply(context, options);
        if (!learn(context, options)) return 1;

        const size_t mix = options.requests.size();
        std::vector<ClientResult> results(static_cast<size_t>(options.clients));
        // ready counts clients that have finished warmup. go releases them all at once. issued is
        // the shared ticket counter for --count.
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::atomic<uint64_t> issued{0};
        // It is written before the release store of go and read only after the acquire load, so
        // every client sees the final value.
        Clock::time_point deadline;

        auto client = [&](int id) {
            ClientResult& result = results[static_cast<size_t>(id)];
            zmq::socket_t socket = makeClient(context, options);
            socket.connect(options.endpoint);
            zmq::message_t reply;
            // Clients start at different points in the mix. With 3 requests and 4 clients, they
            // start at 0, 1, 2 and 0.
            size_t next = static_cast<size_t>(id) % mix;
            bool alive = true;
            auto one = [&](bool timed) {
                const RequestSpec& spec = options.requests[next];
                // next advances before the exchange, so a failed request still moves the rotation
                // on.
                next = (next + 1) % mix;
                const auto start = Clock::now();
                const Outcome outcome = exchange(socket, spec.text, reply);
                const auto end = Clock::now();
                if (outcome == Outcome::Lost) {
                    ++result.lost;
                    alive = false;  // a REQ socket without its reply cannot go on
                    return;
                }
                if (outcome == Outcome::Extra) {
                    ++result.extra;
                    alive = false;
                    return;
                }
                if (!matches(spec, reply)) {
                    // The post-increment returns the old count, so only the first wrong reply is
                    // recorded.
                    if (result.wrong++ == 0)
                        result.firstWrong = spec.text + " -> \"" + reply.to_string() + "\"";
                }
                // Wrong replies are still timed and count toward requests and rps.
                if (timed)
                    result.latencies.push_back(static_cast<uint64_t>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()));
            };
            // Warmup happens before ready is signalled, which keeps connection setup out of the
            // timings. A client that dies in warmup still reports ready but sends no timed
            // requests.
            for (int i = 0; i < options.warmup && alive; ++i) one(false);
            // In count mode each client reserves its share plus one. In duration mode it reserves
            // 1 << 20 entries, about 8 MiB, so the timed loop rarely reallocates.
            result.latencies.reserve(options.count > 0 ? options.count / static_cast<uint64_t>(options.clients) + 1
                                                       : 1u << 20);
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            // Tickets 0 to count-1 are shared among all clients. A dead client stops before taking
            // a ticket because of the short-circuit. In duration mode the deadline is checked
            // before each request, so the last request may finish after it.
            if (options.count > 0) {
                while (alive && issued.fetch_add(1, std::memory_order_relaxed) < options.count) one(true);
            } else {
                while (alive && Clock::now() < deadline) one(true);
            }
        };

        std::vector<std::thread> threads;
        for (int id = 0; id < options.clients; ++id) threads.emplace_back(client, id);
        while (ready.load() < options.clients) std::this_thread::yield();
        const auto start = Clock::now();
        // This is computed in count mode too, where seconds is 0 and the deadline goes unused.
        deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
        go.store(true, std::memory_order_release);
        for (auto& thread : threads) thread.join();
        // Runs from the release of go to the last join, which includes any request that ran past
        // the deadline.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

        std::vector<uint64_t> all;
        uint64_t wrong = 0, lost = 0, extra = 0;
        for (ClientResult& result : results) {
            all.insert(all.end(), result.latencies.begin(), result.latencies.end());
            wrong += result.wrong;
            lost += result.lost;
            extra += result.extra;
            if (!result.firstWrong.empty()) std::fprintf(stderr, "load: wrong reply: %s\n", result.firstWrong.c_str());
        }
        std::sort(all.begin(), all.end());
        // Only timed replies count, matched or wrong. Lost and extra exchanges add nothing.
        const double rps = elapsed > 0 ? static_cast<double>(all.size()) / elapsed : 0;
        std::printf("requests=%zu seconds=%.3f rps=%.0f p50_us=%.1f p99_us=%.1f p999_us=%.1f max_us=%.1f "
                    "wrong=%llu lost=%llu extra=%llu\n",
                    all.size(), elapsed, rps, static_cast<double>(percentile(all, 0.50)) / 1e3,
                    static_cast<double>(percentile(all, 0.99)) / 1e3, static_cast<double>(percentile(all, 0.999)) / 1e3,
                    all.empty() ? 0.0 : static_cast<double>(all.back()) / 1e3,
                    static_cast<unsigned long long>(wrong), static_cast<unsigned long long>(lost),
                    static_cast<unsigned long long>(extra));
        // Any wrong, lost or extra reply gives exit status 1, even though the timings are still
        // printed.
        return wrong + lost + extra == 0 ? 0 : 1;
    } catch (const zmq::error_t& error) {
        std::fprintf(stderr, "load: %s\n", error.what());
        return 1;
    }
}
