#include "filters/ScriptCrash.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/FaultGuard.h"

namespace {

struct NamedKind {
    const char* name;
    CrashKind kind;
};

const NamedKind namedKinds[] = {
    {"null-write", CrashKind::nullWrite},
    {"stack-overflow", CrashKind::stackOverflow},
    {"divide-by-zero", CrashKind::divideByZero},
    {"illegal-instruction", CrashKind::illegalInstruction},
    {"raise", CrashKind::raise},
    {"throw", CrashKind::cxxThrow},
    {"handled", CrashKind::handled},
};

// Not known to the compiler, so that no fault below is optimised away.
int* volatile nowhere = nullptr;
volatile int endlessDepth = -1;

// The faulting instructions are written out, so that no checker of
// undefined behaviour reports them before the hardware does.
void writeThroughNull()
{
    int* const target = nowhere;
    asm volatile("movl $1, (%0)" : : "r"(target) : "memory");
}

void divideByZero()
{
    asm volatile(
        "xorl %%ecx, %%ecx\n\t"
        "movl $100, %%eax\n\t"
        "cltd\n\t"
        "idivl %%ecx"
        :
        :
        : "eax", "ecx", "edx", "cc");
}

void executeUndefinedInstruction()
{
    asm volatile("ud2");
}

__attribute__((noinline)) int recurse(int depth)
{
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == endlessDepth) return frame[0];
    // Used after the call, so that the call is no jump.
    return recurse(depth + 1) + frame[0];
}

// Leaked blocks stay reachable, so that leak checkers do not report them.
struct LeakedBlock {
    LeakedBlock* next;
};
LeakedBlock* leaked = nullptr;
std::mutex leakLock;

// Fills each MiB, so that it counts as memory in use; stops where the
// system refuses more.
void leakMebibytes(std::uint32_t mebibytes)
{
    constexpr std::size_t mebibyte = 1 << 20;
    for (std::uint32_t i = 0; i < mebibytes; ++i) {
        void* block = std::malloc(mebibyte);
        if (block == nullptr) return;
        std::memset(block, 0x5A, mebibyte);
        std::lock_guard<std::mutex> guard(leakLock);
        LeakedBlock* entry = static_cast<LeakedBlock*>(block);
        entry->next = leaked;
        leaked = entry;
    }
}

}  // namespace

bool parseCrashDirective(const std::vector<std::string>& words, std::size_t at, CrashDirective& crash)
{
    if (words.size() <= at) return false;
    crash = CrashDirective();
    for (const NamedKind& named : namedKinds) {
        if (words[at] == named.name) crash.kind = named.kind;
    }
    if (crash.kind == CrashKind::none) return false;
    if (crash.kind != CrashKind::raise) return words.size() == at + 1;
    if (words.size() != at + 2) return false;
    char* end = nullptr;
    const unsigned long long code = std::strtoull(words[at + 1].c_str(), &end, 0);
    if (end == nullptr || *end != 0 || words[at + 1].empty() || code > 0xFFFFFFFFull) return false;
    crash.code = static_cast<std::uint32_t>(code);
    return true;
}

void crashAsScripted(const CrashDirective& crash)
{
    switch (crash.kind) {
    case CrashKind::none: return;
    case CrashKind::nullWrite: writeThroughNull(); return;
    case CrashKind::stackOverflow: recurse(0); return;
    case CrashKind::divideByZero: divideByZero(); return;
    case CrashKind::illegalInstruction: executeUndefinedInstruction(); return;
    case CrashKind::raise: raiseForeignException(crash.code); return;
    case CrashKind::cxxThrow: throw std::runtime_error("the chunk script throws");
    case CrashKind::hang:
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    case CrashKind::leak: leakMebibytes(crash.code); return;
    case CrashKind::handled: {
        GuardedFault fault;
        auto write = [] { writeThroughNull(); };
        runGuarded(write, fault);
        return;
    }
    }
}
