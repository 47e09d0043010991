#pragma once
#include <sys/types.h>

#include <string>

namespace vornAccess {

// Whether the user is in the group: as the primary group of its account or
// as a supplementary group (getgrouplist, through NSS, read anew on every
// call so an `adduser` takes effect without a restart). A group or user the
// system does not know makes it false.
bool isGroupMember(uid_t uid, const std::string& groupName);

}  // namespace vornAccess
