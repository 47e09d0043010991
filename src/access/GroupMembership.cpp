/*
 * Answers whether a user belongs to a named group. It resolves the name to a gid, then the uid to
 * its account, and compares that gid first with the account's primary group and then with
 * getgrouplist's supplementary list. Every look-up goes through the reentrant NSS calls, and any
 * failed look-up gives false.
 */
#include "access/GroupMembership.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vornAccess {

namespace {

// Uses the sysconf size hint, or 4096 bytes when sysconf gives no positive value.
std::vector<char> lookupBuffer(int sizeName) {
    long suggested = ::sysconf(sizeName);
    return std::vector<char>(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
}

// Calls a reentrant NSS look-up with a buffer that grows while it is too small.
template <typename Entry, typename Lookup>
bool lookUp(int sizeName, Entry& entry, std::vector<char>& buffer, Lookup lookup) {
    buffer = lookupBuffer(sizeName);
    for (;;) {
        Entry* result = nullptr;
        int error = lookup(&entry, buffer.data(), buffer.size(), &result);
        // Doubles on ERANGE only below 1 MiB. From 4096 that is eight doublings, and an ERANGE at
        // 1 MiB then ends as false.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && result != nullptr;
    }
}

}  // namespace

bool isGroupMember(uid_t uid, const std::string& groupName) {
    gid_t wanted;
    {
        group entry{};
        std::vector<char> buffer;
        if (!lookUp(_SC_GETGR_R_SIZE_MAX, entry, buffer, [&](group* e, char* b, size_t n, group** r) {
                return ::getgrnam_r(groupName.c_str(), e, b, n, r);
            }))
            return false;
        wanted = entry.gr_gid;
    }
    passwd account{};
    std::vector<char> buffer;
    if (!lookUp(_SC_GETPW_R_SIZE_MAX, account, buffer, [&](passwd* e, char* b, size_t n, passwd** r) {
            return ::getpwuid_r(uid, e, b, n, r);
        }))
        return false;
    if (account.pw_gid == wanted) return true;

    std::vector<gid_t> groups(32);
    for (;;) {
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(account.pw_name, account.pw_gid, groups.data(), &count) >= 0) {
            groups.resize(static_cast<size_t>(count));
            break;
        }
        // A short array makes getgrouplist fail and set count to the size it needs. A count that
        // is no larger means another failure, so this gives up rather than loop.
        if (count <= static_cast<int>(groups.size())) return false;
        groups.resize(static_cast<size_t>(count));
    }
    for (gid_t gid : groups) {
        if (gid == wanted) return true;
    }
    return false;
}

}  // namespace vornAccess
