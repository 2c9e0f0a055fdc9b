// The filter host confines itself on Linux: no_new_privs, then Landlock
// where the kernel has it (writes only below the temporary folder; every
// file stays readable, the document too), then a seccomp filter that makes
// the calls a filter never needs fail with EPERM, and truncation outside a
// descriptor open for writing too. The host's own needs stay
// allowed: threads (clone with CLONE_THREAD), signals to itself (the fault
// guard's and the parent-death handler's raise), futex and socket waits on
// the channel it inherited, its memory limit and measure, alternate signal
// stacks. Another architecture's calls (32-bit int 0x80, x32) kill the
// process.
#include "platform/HostChannel.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "PlatformSurface.h"
#include "SanitizedBuild.h"

namespace {

std::string failure(const char* call, int error)
{
    return std::string(call) + ": " + std::strerror(error);
}

// Every kind of write Landlock knows at the kernel's ABI version but
// truncation: the right to truncate makes the kernel walk the path of every
// open, read-only ones too (about half a microsecond each, as much as the
// rest of the host's open). The seccomp filter rules truncation out instead
// (truncatingCalls, truncatingOpens); ftruncate needs a descriptor open for
// writing, which Landlock gives only below the temporary folder.
std::uint64_t writeAccesses(long abi)
{
    std::uint64_t access = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                           LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                           LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                           LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                           LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2) access |= LANDLOCK_ACCESS_FS_REFER;
    return access;
}

// Writes only below the temporary folder, where the kernel has Landlock;
// none is no error. It binds the calling thread and the threads it starts
// later: the host's own threads start after it.
bool limitWrites(std::string& error)
{
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return true;
    landlock_ruleset_attr ruleset;
    std::memset(&ruleset, 0, sizeof ruleset);
    ruleset.handled_access_fs = writeAccesses(abi);
    const int rules = static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
    if (rules < 0) {
        error = failure("landlock_create_ruleset", errno);
        return false;
    }
    // The folder the filter's GetTempPath names. Without one nothing is writable.
    char temporary[4096];
    const DWORD length = GetTempPathA(sizeof temporary, temporary);
    const int folder =
        length > 0 && length < sizeof temporary ? open(temporary, O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    bool ok = true;
    if (folder >= 0) {
        landlock_path_beneath_attr beneath;
        std::memset(&beneath, 0, sizeof beneath);
        beneath.allowed_access = ruleset.handled_access_fs;
        beneath.parent_fd = folder;
        ok = syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
        if (!ok) error = failure("landlock_add_rule", errno);
        close(folder);
    }
    if (ok && syscall(SYS_landlock_restrict_self, rules, 0) != 0) {
        error = failure("landlock_restrict_self", errno);
        ok = false;
    }
    close(rules);
    return ok;
}

// The calls that fail with EPERM whatever their arguments.
const int deniedCalls[] = {
    SCMP_SYS(execve),
    SCMP_SYS(execveat),
    SCMP_SYS(fork),
    SCMP_SYS(vfork),
    SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev),
    SCMP_SYS(socket),
    SCMP_SYS(socketpair),
    SCMP_SYS(connect),
    SCMP_SYS(bind),
    SCMP_SYS(listen),
    SCMP_SYS(accept),
    SCMP_SYS(accept4),
    SCMP_SYS(io_uring_setup),
    SCMP_SYS(io_uring_enter),
    SCMP_SYS(io_uring_register),
    SCMP_SYS(unshare),
    SCMP_SYS(setns),
    SCMP_SYS(mount),
    SCMP_SYS(umount2),
    SCMP_SYS(pivot_root),
    SCMP_SYS(chroot),
    SCMP_SYS(userfaultfd),
    SCMP_SYS(keyctl),
    SCMP_SYS(add_key),
    SCMP_SYS(request_key),
    SCMP_SYS(bpf),
    SCMP_SYS(perf_event_open),
    // Its target is a descriptor that cannot be told from here; the host
    // signals itself through tgkill.
    SCMP_SYS(pidfd_send_signal),
};

// Truncation by name, and opening by a handle, whose flags truncate as
// open's do (a filter never needs it).
const int truncatingCalls[] = {SCMP_SYS(truncate), SCMP_SYS(open_by_handle_at)};

// The opens (the call and the index of its flags) that truncate without
// asking to write: access mode O_RDONLY, or 3, which opens for neither
// reading nor writing, with O_TRUNC. Landlock sees no write in them.
struct FlagsArgument {
    int call;
    unsigned int index;
};
const FlagsArgument truncatingOpens[] = {{SCMP_SYS(open), 1}, {SCMP_SYS(openat), 2}};
const scmp_datum_t noWriteModes[] = {O_RDONLY, O_ACCMODE};

// The calls that signal a process named by their first argument: allowed
// for the host itself only. The whole register is compared, so upper bits
// set beside the host's id fail too.
const int signallingCalls[] = {SCMP_SYS(kill), SCMP_SYS(tkill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo),
                               SCMP_SYS(rt_tgsigqueueinfo)};

// Requests that push input into a terminal (standard error may be one).
// The kernel reads the request as 32 bits: so does the comparison.
const unsigned long terminalRequests[] = {TIOCSTI, TIOCLINUX};

// A comparison of argument index: for SCMP_CMP_MASKED_EQ, (argument & a) == b.
scmp_arg_cmp compare(unsigned int index, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0)
{
    scmp_arg_cmp comparison;
    comparison.arg = index;
    comparison.op = op;
    comparison.datum_a = a;
    comparison.datum_b = b;
    return comparison;
}

bool addRules(scmp_filter_ctx filter, std::string& error)
{
    const std::uint32_t deny = SCMP_ACT_ERRNO(EPERM);
    int result = 0;
    for (const int call : deniedCalls) {
        if (result == 0) result = seccomp_rule_add(filter, deny, call, 0);
    }
#ifndef OSV_SANITIZED_BUILD
    // The leak checker of the sanitizer builds stops the threads at exit
    // from a process clone that traces them: those builds keep both.
    if (result == 0) result = seccomp_rule_add(filter, deny, SCMP_SYS(ptrace), 0);
    if (result == 0)
        result = seccomp_rule_add(filter, deny, SCMP_SYS(clone), 1,
                                  compare(0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
#endif
    // Their arguments are in memory, out of the filter's sight: the C
    // library falls back to clone, and callers of openat2 to openat.
    if (result == 0) result = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    if (result == 0) result = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), 0);
    for (const int call : truncatingCalls) {
        if (result == 0) result = seccomp_rule_add(filter, deny, call, 0);
    }
    for (const FlagsArgument& open : truncatingOpens) {
        for (const scmp_datum_t mode : noWriteModes) {
            if (result == 0)
                result = seccomp_rule_add(
                    filter, deny, open.call, 1,
                    compare(open.index, SCMP_CMP_MASKED_EQ, O_ACCMODE | O_TRUNC, mode | O_TRUNC));
        }
    }
    const scmp_datum_t self = static_cast<scmp_datum_t>(getpid());
    for (const int call : signallingCalls) {
        if (result == 0) result = seccomp_rule_add(filter, deny, call, 1, compare(0, SCMP_CMP_NE, self));
    }
    for (const unsigned long request : terminalRequests) {
        if (result == 0)
            result = seccomp_rule_add(filter, deny, SCMP_SYS(ioctl), 1,
                                      compare(1, SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, request));
    }
    if (result != 0) error = failure("seccomp_rule_add", -result);
    return result == 0;
}

// For every thread of the process: those the sanitizers' runtimes started too.
bool limitCalls(std::string& error)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        error = "seccomp_init failed";
        return false;
    }
    int result = seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    if (result == 0) result = seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1);
    if (result != 0) error = failure("seccomp_attr_set", -result);
    bool ok = result == 0 && addRules(filter, error);
    if (ok) {
        result = seccomp_load(filter);
        ok = result == 0;
        if (!ok) error = failure("seccomp_load", -result);
    }
    seccomp_release(filter);
    return ok;
}

}  // namespace

bool enterSandbox(std::string& error)
{
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        error = failure("no_new_privs", errno);
        return false;
    }
    return limitWrites(error) && limitCalls(error);
}
