#pragma once

// Tests that need a second user on the computer. They run as root, as CI does,
// and act as the user nobody; run by anyone else they are skipped, saying why.
#include <grp.h>
#include <sys/fsuid.h>
#include <sys/types.h>
#include <unistd.h>

namespace other_user
{
constexpr uid_t uid = 65534; // nobody
constexpr gid_t gid = 65534; // nogroup

inline bool available()
{
    return geteuid() == 0;
}

constexpr const char* unavailable = "needs root (as CI runs it) to act as a second user, nobody";

// Until it goes out of scope, this thread's file accesses are checked as
// nobody's: the file-system user id, whose change from root drops root's
// override of the permission bits (for this thread only).
class ScopedFileAccess
{
public:
    ScopedFileAccess() : oldGid ((gid_t) setfsgid (gid)), oldUid ((uid_t) setfsuid (uid)) {}
    ~ScopedFileAccess()
    {
        setfsuid (oldUid);
        setfsgid (oldGid);
    }
    ScopedFileAccess (const ScopedFileAccess&) = delete;
    ScopedFileAccess& operator= (const ScopedFileAccess&) = delete;

private:
    gid_t oldGid;
    uid_t oldUid;
};

// In a child process just forked: becomes nobody for good. Async-signal-safe.
inline bool becomeInChild()
{
    return setgroups (0, nullptr) == 0 && setresgid (gid, gid, gid) == 0 && setresuid (uid, uid, uid) == 0;
}
} // namespace other_user
