#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

namespace vornAccess {

// The local user a request came from, as far as the kernel can tell.
struct Caller {
    std::optional<uid_t> uid;  // nothing when the user cannot be established
    std::string why;           // when unknown: the reason, for the log

    static Caller known(uid_t uid) { return Caller{uid, {}}; }
    static Caller unknown(std::string reason) { return Caller{std::nullopt, std::move(reason)}; }
};

// Where one request came from. The caller is worked out only when asked, so
// requests that change nothing pay nothing for it.
class RequestOrigin {
public:
    virtual ~RequestOrigin() = default;
    virtual Caller caller() = 0;
};

// A request made from inside this process (tests, tools): its caller is the
// user the process runs as.
class InProcessOrigin final : public RequestOrigin {
public:
    Caller caller() override;
};

}  // namespace vornAccess
