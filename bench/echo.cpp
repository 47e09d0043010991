// The lower bound for this design: a bare REP server that answers every
// request with one fixed short text. Same libzmq, same context and socket
// settings as the daemon; no parsing, no logging, one thread.
//
//   echo --port N [--address 127.0.0.1] [--reply ok]

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <zmq.hpp>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onStop(int) { stopRequested = 1; }

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: echo --port N [--address A] [--reply TEXT]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::string address = "127.0.0.1";
    std::string reply = "ok";
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) usage();
        if (arg == "--port") port = std::atoi(argv[++i]);
        else if (arg == "--address") address = argv[++i];
        else if (arg == "--reply") reply = argv[++i];
        else usage();
    }
    if (port <= 0) usage();

    // No SA_RESTART: the signal must interrupt the blocking receive.
    struct sigaction action {};
    action.sa_handler = onStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    zmq::context_t context;
    context.set(zmq::ctxopt::io_threads, 1);
    context.set(zmq::ctxopt::max_sockets, 1023);
    // libzmq starts its threads with the first socket: they must not take the
    // stop signal, or it never interrupts this thread's receive.
    sigset_t stops, before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    zmq::socket_t socket(context, zmq::socket_type::rep);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    socket.set(zmq::sockopt::maxmsgsize, int64_t{65536});
    socket.set(zmq::sockopt::linger, 0);
    socket.bind("tcp://" + address + ":" + std::to_string(port));

    zmq::message_t request;
    while (!stopRequested) {
        try {
            (void)socket.recv(request, zmq::recv_flags::none);
            while (request.more()) (void)socket.recv(request, zmq::recv_flags::none);
            (void)socket.send(zmq::const_buffer(reply.data(), reply.size()), zmq::send_flags::none);
        } catch (const zmq::error_t& error) {
            if (error.num() != EINTR) {
                std::fprintf(stderr, "echo: %s\n", error.what());
                return 1;
            }
        }
    }
    return 0;
}
