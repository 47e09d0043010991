#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <zmq.hpp>

#include "server/mqServer.h"

using namespace vornServer;

namespace {

int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string ask(const std::string& endpoint, const std::string& text) {
    zmq::context_t context;
    zmq::socket_t socket(context, zmq::socket_type::req);
    socket.set(zmq::sockopt::linger, 0);
    socket.set(zmq::sockopt::rcvtimeo, 5000);
    socket.connect(endpoint);
    (void)socket.send(zmq::buffer(text), zmq::send_flags::none);
    zmq::message_t reply;
    if (!socket.recv(reply, zmq::recv_flags::none)) return "<no reply>";
    return reply.to_string();
}

// A stop flagged while the loop is about to block in the receive, with no
// signal left to interrupt it: exactly what a signal that lands between the
// loop's look at the flag and the blocking wait leaves behind. Serving must
// still end, without any further request.
TEST(ServerStop, AStopThatMissesTheBlockingReceiveStillEndsServing) {
    const int port = freePort();
    const std::string config = ::testing::TempDir() + "vorn-stop-" + std::to_string(port) + ".conf";
    std::ofstream(config) << "zmq-port=" << port << "\n";

    auto server = std::make_shared<mqServer>();
    ASSERT_TRUE(server->readConfig(config));
    std::remove(config.c_str());

    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    std::thread([server, ended] {
        try {
            server->runServer();
        } catch (...) {
            // A stop while waiting ends serving through the exception path.
        }
        ended->set_value();
    }).detach();

    ASSERT_EQ(ask("tcp://127.0.0.1:" + std::to_string(port), "ulmar/cache/Push/x"), "ok");
    server->requestStop();
    // A hung loop leaves its thread behind; the process ends it at exit.
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
