// Who sent a request, over real connections: the kernel's answer for TCP on
// loopback and for Unix-domain sockets, and every way it can be unknown.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <zmq.hpp>

#include "access/IpcEndpoint.h"
#include "access/PeerAttribution.h"
#include "access/SockDiag.h"

using namespace vornAccess;
namespace fs = std::filesystem;

namespace {

// The uid that the root-only tests switch their forked client to, so the expected answer differs
// from the test's own uid.
constexpr uid_t kNobody = 65534;

// A REP socket on TCP (every interface, a free port) and on a Unix socket.
struct Server {
    // Binds three transports to one REP socket: TCP first, so the chosen port can be read back;
    // then the IPC path in a fresh directory; then the inproc name that
    // UnknownWhenTheMessageNamesNoPeer connects to. A single recv therefore serves whichever
    // client sent.
    Server() : rep(context, zmq::socket_type::rep) {
        // A five-second receive timeout keeps a test from hanging when no request arrives;
        // attributeNext then fails its EXPECT on the empty recv.
        rep.set(zmq::sockopt::rcvtimeo, 5000);
        // Linger 0 lets close in the destructor return at once, even with a reply still queued.
        rep.set(zmq::sockopt::linger, 0);
        rep.bind("tcp://*:0");
        std::string bound = rep.get(zmq::sockopt::last_endpoint);
        // Keeps the text after the last colon of the bound endpoint; for example, an endpoint
        // ending in ':41234' gives "41234".
        port = bound.substr(bound.rfind(':') + 1);
        char pattern[] = "/tmp/vorn-access-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array.
        directory = ::mkdtemp(pattern);
        ::chmod(directory.c_str(), 0755);
        // The socket file lives inside the temporary directory, so the destructor's remove_all
        // takes it along.
        ipcPath = directory + "/ulmar.sock";
        // Group "*" is the case that IpcEndpoint's test expects to give mode 0666. Together with
        // the 0755 directory, this lets a client running as kNobody connect.
        bindIpcEndpoint(rep, ipcPath, "*");
        rep.bind("inproc://access-test");
    }
    // Closes the socket first, then removes the directory along with the socket file inside it.
    ~Server() {
        rep.close();
        fs::remove_all(directory);
    }
    std::string tcp(const std::string& host) const { return "tcp://" + host + ":" + port; }
    std::string ipc() const { return "ipc://" + ipcPath; }

    zmq::context_t context;
    zmq::socket_t rep;
    std::string port;
    std::string directory;
    std::string ipcPath;
};

// Sends one request from this process and leaves the client connected.
struct LocalClient {
    // ZeroMQ only queues the send, so the server's recv is what waits for it. The connection stays
    // open for the object's lifetime, so it still exists while the server attributes the message.
    LocalClient(zmq::context_t& context, const std::string& endpoint) : req(context, zmq::socket_type::req) {
        req.set(zmq::sockopt::linger, 0);
        req.connect(endpoint);
        // No reply is ever read, so the REQ socket is left waiting for one until it is destroyed.
        req.send(zmq::str_buffer("linux/control/PowerOff"), zmq::send_flags::none);
    }
    zmq::socket_t req;
};

// Sends one request from a process running as `uid` (the Debian python3-zmq
// client), which waits for the reply.
struct OtherUserClient {
    // fork lets only the child give up the test's identity; the parent returns at once, and the
    // test's recv waits for the child's request.
    OtherUserClient(uid_t uid, const std::string& endpoint) {
        pid = ::fork();
        if (pid == 0) {
            // The groups and gid are changed before the uid, because after setresuid drops root
            // the process can no longer change them; exit code 3 marks a failed switch.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
                ::_exit(3);
            // The endpoint reaches the script as its first argument. The script waits up to five
            // seconds for the reply that attributeNext sends after attributing.
            const std::string script =
                "import sys,zmq; s=zmq.Context().socket(zmq.REQ); s.setsockopt(zmq.RCVTIMEO, 5000); "
                "s.connect(sys.argv[1]); s.send(b'linux/control/PowerOff'); s.recv()";
            ::execl("/usr/bin/python3", "python3", "-c", script.c_str(), endpoint.c_str(), nullptr);
            ::_exit(4);
        }
    }
    // Waiting here makes each loop iteration end only after its child has got its reply and
    // exited, so clients never overlap.
    ~OtherUserClient() {
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
    }
    // Only a positive pid, which is the parent's view of a started child, is waited for; -1 after
    // a failed fork skips the wait.
    pid_t pid = -1;
};

// Receives one request, optionally runs before with the message's source descriptor, asks
// attribution for the caller, then sends an empty reply. The REP socket needs that reply before
// its next recv, and a waiting OtherUserClient needs it to finish.
Caller attributeNext(Server& server, PeerAttribution& attribution, const std::function<void(int fd)>& before = {}) {
    zmq::message_t message;
    EXPECT_TRUE(server.rep.recv(message).has_value());
    // The hook runs between recv and callerOf, so a test can change the connection's state first,
    // for example by waiting until the descriptor is closed.
    if (before) before(zmq_msg_get(message.handle(), ZMQ_SRCFD));
    Caller caller = attribution.callerOf(*message.handle());
    (void)server.rep.send(zmq::str_buffer(""), zmq::send_flags::none);
    return caller;
}

// Used only in failure messages: "uid 1000", or "unknown (" plus the reason attribution gave.
std::string describe(const Caller& caller) {
    return caller.uid ? "uid " + std::to_string(*caller.uid) : "unknown (" + caller.why + ")";
}

TEST(PeerAttribution, ConnectionsOfThisProcess) {
    Server server;
    PeerAttribution attribution;
    struct Case {
        const char* name;
        std::string endpoint;
    };
    const Case cases[] = {
        {"TCP on 127.0.0.1", server.tcp("127.0.0.1")},
        {"TCP on another loopback address", server.tcp("127.0.0.2")},
        {"Unix-domain socket", server.ipc()},
    };
    for (const Case& c : cases) {
        // The client is destroyed at the end of each iteration, so each case uses its own
        // connection.
        LocalClient client(server.context, c.endpoint);
        const Caller caller = attributeNext(server, attribution);
        EXPECT_EQ(caller.uid, std::optional<uid_t>(::geteuid())) << c.name << ": " << describe(caller);
    }
}

TEST(PeerAttribution, ConnectionsOfAnotherUser) {
    // Switching to another uid needs root, so without it the test is skipped rather than failed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    Server server;
    PeerAttribution attribution;
    for (const std::string& endpoint : {server.tcp("127.0.0.1"), server.ipc()}) {
        OtherUserClient client(kNobody, endpoint);
        const Caller caller = attributeNext(server, attribution);
        EXPECT_EQ(caller.uid, std::optional<uid_t>(kNobody)) << endpoint << ": " << describe(caller);
    }
}

void waitUntilClosed(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::fcntl(fd, F_GETFD) != -1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The user kept for a connection never passes to a later one, though libzmq
// hands the later one the same descriptor and, once freed, would hand it the
// same property set address.
TEST(PeerAttribution, KeptUserStaysWithItsConnection) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    Server server;
    PeerAttribution attribution;
    // Eight rounds give descriptor and address reuse several chances to occur.
    for (int round = 0; round < 8; ++round) {
        int rootFd = -1;
        {
            // This client runs as root, because the test does; leaving the scope closes its
            // connection after one request.
            LocalClient root(server.context, server.tcp("127.0.0.1"));
            zmq::message_t message;
            ASSERT_TRUE(server.rep.recv(message).has_value());
            // Kept so the next round can wait for libzmq to close this descriptor, after which the
            // stranger's connection may receive the same number.
            rootFd = zmq_msg_get(message.handle(), ZMQ_SRCFD);
            EXPECT_EQ(attribution.callerOf(*message.handle()).uid, std::optional<uid_t>(0));
            // A second call on the same message must give the same uid as the first.
            EXPECT_EQ(attribution.callerOf(*message.handle()).uid, std::optional<uid_t>(0));
            (void)server.rep.send(zmq::str_buffer(""), zmq::send_flags::none);
        }
        // Only after the old descriptor is gone can the stranger's connection reuse it, which is
        // the case being checked.
        waitUntilClosed(rootFd);
        // The stranger must come out as kNobody, never as root left over from the previous round.
        OtherUserClient stranger(kNobody, server.tcp("127.0.0.1"));
        const Caller caller = attributeNext(server, attribution);
        EXPECT_EQ(caller.uid, std::optional<uid_t>(kNobody)) << "round " << round << ": " << describe(caller);
    }
}

// An inproc connection has no kernel socket to look up, so the caller must be unknown and carry a
// non-empty reason.
TEST(PeerAttribution, UnknownWhenTheMessageNamesNoPeer) {
    Server server;
    PeerAttribution attribution;
    // inproc works only within one context, hence server.context.
    zmq::socket_t req(server.context, zmq::socket_type::req);
    req.connect("inproc://access-test");
    req.send(zmq::str_buffer("linux/control/PowerOff"), zmq::send_flags::none);
    const Caller caller = attributeNext(server, attribution);
    EXPECT_FALSE(caller.uid) << describe(caller);
    EXPECT_FALSE(caller.why.empty());
}

TEST(PeerAttribution, UnknownWhenThePeerHasGoneBeforeTheMessageIsRead) {
    Server server;
    PeerAttribution attribution;
    {
        LocalClient client(server.context, server.tcp("127.0.0.1"));
        zmq::pollitem_t item{server.rep.handle(), 0, ZMQ_POLLIN, 0};
        // The poll waits until the request is queued at the REP socket, so the message exists
        // before the client's scope ends and its connection closes.
        zmq::poll(&item, 1, std::chrono::milliseconds(5000));
    }
    // libzmq closes the descriptor once it sees the peer leave.
    const Caller caller = attributeNext(server, attribution, waitUntilClosed);
    // With the descriptor already closed when callerOf runs, attribution must give no uid.
    EXPECT_FALSE(caller.uid) << describe(caller);
}

// Only "localhost:uid:gid:pid" with exactly four fields and plain decimal numbers counts, and the
// second field is the result. Address-only text, IPv6, three or five fields, a sign, a space,
// 4294967295 and an empty string all give nothing.
TEST(UnixPeerAddress, OnlyTheCredentialsLibzmqWrites) {
    const std::pair<const char*, std::optional<uid_t>> cases[] = {
        {"localhost:1000:1000:4242", 1000},
        {"localhost:0:0:1", 0},
        {"127.0.0.1", std::nullopt},
        {"fe80::1:0:0:5", std::nullopt},  // an IPv6 peer is no set of credentials
        {"::1", std::nullopt},
        {"localhost", std::nullopt},
        {"localhost:0:0", std::nullopt},
        {"localhost:x:0:1", std::nullopt},
        {"localhost:-1:0:1", std::nullopt},
        {"localhost:4294967295:0:1", std::nullopt},
        {"localhost:0:0:1:2", std::nullopt},
        {"localhost: 0:0:1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, uid] : cases) EXPECT_EQ(uidFromUnixPeerAddress(text), uid) << '"' << text << '"';
}

// Raw TCP pairs for the socket diagnostics.
struct Endpoints {
    sockaddr_storage local{};   // the accepted end (ours)
    sockaddr_storage remote{};  // the connecting end
};

int listener(sockaddr_in& address) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd, 4), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return fd;
}

// Returns the accepted socket's own address and its peer's address, the pair tcpOwner is asked
// about. Both descriptors go back through the references so the test can close them in order.
Endpoints connectPair(int listenFd, const sockaddr_in& address, int& client, int& accepted) {
    client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // On loopback the kernel completes the handshake into the backlog before accept, so this
    // blocking accept returns at once.
    accepted = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    Endpoints ends;
    socklen_t length = sizeof ends.local;
    ::getsockname(accepted, reinterpret_cast<sockaddr*>(&ends.local), &length);
    length = sizeof ends.remote;
    ::getpeername(accepted, reinterpret_cast<sockaddr*>(&ends.remote), &length);
    return ends;
}

TEST(SockDiag, FindsTheOwnerOfALiveConnectionOnly) {
    SockDiag diag;
    std::string why;
    sockaddr_in address{};
    int listenFd = listener(address);
    int client = -1;
    int accepted = -1;
    Endpoints ends = connectPair(listenFd, address, client, accepted);

    // Both ends belong to this process, so the look-up must give the effective uid; the reason in
    // why is printed if it fails.
    EXPECT_EQ(diag.tcpOwner(ends.local, ends.remote, why), std::optional<uid_t>(::geteuid())) << why;

    // The listener itself answers a look-up for an end nobody connected from.
    sockaddr_storage stranger = ends.remote;
    // The remote side keeps the client's address but takes the listener's port.
    reinterpret_cast<sockaddr_in&>(stranger).sin_port = address.sin_port;
    sockaddr_storage nowhere = ends.local;
    // No socket has local port 1, so the only candidate is the listener, and the look-up must
    // still give nothing, with a reason.
    reinterpret_cast<sockaddr_in&>(nowhere).sin_port = htons(1);
    EXPECT_FALSE(diag.tcpOwner(nowhere, stranger, why));
    EXPECT_FALSE(why.empty());

    sockaddr_storage unix{};
    unix.ss_family = AF_UNIX;
    // A non-inet family on both ends, or ends of different families, gives nothing.
    EXPECT_FALSE(diag.tcpOwner(unix, unix, why));
    sockaddr_storage mixed = ends.remote;
    mixed.ss_family = AF_INET6;
    EXPECT_FALSE(diag.tcpOwner(ends.local, mixed, why));

    // The connecting end closes first and ends in TIME_WAIT, which keeps no
    // owner (the kernel reports uid 0 for it): never root.
    ::close(client);
    ::close(accepted);
    // Starting with a value makes the loop run at least once. It polls every 5 ms, up to five
    // seconds, until the closed connection gives no owner.
    std::optional<uid_t> owner = ::geteuid();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (owner && std::chrono::steady_clock::now() < deadline) {
        owner = diag.tcpOwner(ends.local, ends.remote, why);
        if (owner) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(owner);
    ::close(listenFd);
}

// A named group, even one that does not exist, leaves the socket file at 0660, and "*" leaves it
// at 0666. Masking with 07777 drops the file-type bits so only the permissions are compared.
TEST(IpcEndpoint, CreatedForOwnerAndGroupOnly) {
    zmq::context_t context;
    char pattern[] = "/tmp/vorn-access-XXXXXX";
    const std::string directory = ::mkdtemp(pattern);
    const struct Case {
        const char* group;
        mode_t mode;
    } cases[] = {{"root", 0660}, {"vorn-no-such-group", 0660}, {"*", 0666}};
    int index = 0;
    for (const Case& c : cases) {
        zmq::socket_t rep(context, zmq::socket_type::rep);
        rep.set(zmq::sockopt::linger, 0);
        // Each case binds its own path: s0, s1, s2.
        const std::string path = directory + "/s" + std::to_string(index++);
        bindIpcEndpoint(rep, path, c.group);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, c.mode) << c.group;
    }
    EXPECT_THROW(
        {
            zmq::socket_t rep(context, zmq::socket_type::rep);
            bindIpcEndpoint(rep, directory + "/missing/ulmar.sock", "root");
        },
        zmq::error_t);

    // A socket file nobody serves any more is replaced; one that is served,
    // or a file that is no socket, is left and the bind fails.
    const std::string path = directory + "/ulmar.sock";
    {
        zmq::socket_t first(context, zmq::socket_type::rep);
        first.set(zmq::sockopt::linger, 0);
        bindIpcEndpoint(first, path, "root");
        zmq::socket_t second(context, zmq::socket_type::rep);
        // first still serves the path, so binding second to it must throw rather than take the
        // file over.
        EXPECT_THROW(bindIpcEndpoint(second, path, "root"), zmq::error_t);
    }
    // A plain socket is bound and closed so that its file is left with nobody listening.
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    // The file from the block above is removed first, because bind fails on a path that exists.
    fs::remove(path);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);  // leaves the file, as a stopped daemon does
    {
        zmq::socket_t rep(context, zmq::socket_type::rep);
        rep.set(zmq::sockopt::linger, 0);
        // A leftover socket file with no listener is taken over, and the bind succeeds.
        EXPECT_NO_THROW(bindIpcEndpoint(rep, path, "root"));
    }
    const std::string plain = directory + "/plain";
    { std::ofstream(plain) << "keep"; }
    {
        zmq::socket_t rep(context, zmq::socket_type::rep);
        EXPECT_THROW(bindIpcEndpoint(rep, plain, "root"), zmq::error_t);
    }
    // The regular file must still be there after the refused bind.
    EXPECT_TRUE(fs::is_regular_file(plain));
    fs::remove_all(directory);
}

}  // namespace
