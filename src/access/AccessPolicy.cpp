/*
 * Decides whether a caller may make a request that changes the machine, in a fixed order: a "*"
 * group admits all, then an unknown caller is refused, then root, the service's own user and
 * finally group membership through the injected check are admitted.
 */
#include "access/AccessPolicy.h"

#include <unistd.h>

#include "access/GroupMembership.h"
#include "protocol/CommandWords.h"

namespace vornAccess {

// Takes the service's user from the effective uid and membership from isGroupMember.
AccessPolicy::AccessPolicy(std::string controlGroup)
    : AccessPolicy(std::move(controlGroup), ::geteuid(), isGroupMember) {}

AccessPolicy::AccessPolicy(std::string controlGroup, uid_t serviceUid, MembershipCheck isMember)
    : controlGroup(std::move(controlGroup)), serviceUid(serviceUid), isMember(std::move(isMember)) {}

bool AccessPolicy::guards(int32_t action) {
    return action == vornServer::actionControlComputer || action == vornServer::actionControlLinux;
}

Decision AccessPolicy::decide(const Caller& caller) const {
    if (everyoneMayControl()) return {true, "control-group is *"};
    if (!caller.uid) return {false, "the caller's user is unknown: " + caller.why};
    const uid_t uid = *caller.uid;
    if (uid == 0) return {true, "root"};
    if (uid == serviceUid) return {true, "the service's own user"};
    // An empty group skips the membership check, so only root and the service's user pass.
    if (!controlGroup.empty() && isMember(uid, controlGroup)) return {true, "member of " + controlGroup};
    return {false, "not root and not a member of the group " + controlGroup};
}

}  // namespace vornAccess
