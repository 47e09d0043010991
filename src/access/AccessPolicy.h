#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "access/Caller.h"

namespace vornAccess {

// The group whose members may change the machine when the configuration
// names none; "*" lets every caller do so.
inline const std::string kDefaultControlGroup = "vorn-ulmar";
inline const std::string kEveryone = "*";

struct Decision {
    bool allowed = false;
    std::string reason;  // why, in a few words, for the log
};

// Who may make the requests that change the machine: root, the user the
// service itself runs as, and the members of the control group. Every other
// request is open to whoever can reach the socket.
class AccessPolicy {
public:
    using MembershipCheck = std::function<bool(uid_t, const std::string&)>;

    explicit AccessPolicy(std::string controlGroup = kDefaultControlGroup);
    AccessPolicy(std::string controlGroup, uid_t serviceUid, MembershipCheck isMember);

    // Whether requests of this action type (mqActionType) change the
    // machine: computer control and Linux control.
    static bool guards(int32_t action);

    void setControlGroup(std::string group) { controlGroup = std::move(group); }
    const std::string& group() const { return controlGroup; }
    // Whether the caller needs to be known at all.
    bool everyoneMayControl() const { return controlGroup == kEveryone; }

    Decision decide(const Caller& caller) const;

private:
    std::string controlGroup;
    uid_t serviceUid;
    MembershipCheck isMember;
};

}  // namespace vornAccess
