#include "plugin/LiveHandles.h"

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

namespace FileParsers {

namespace {

// The handles in shards of their own lock, each on cache lines of its own,
// so that threads working on different documents seldom meet on a lock.
struct alignas(64) Shard {
    std::shared_mutex lock;
    std::unordered_set<const void*> live;
};

constexpr std::size_t shardCount = 64;  // the hash below gives six bits

// A function-local static: callbacks may come before or during other
// static initialisation of the process.
Shard& shardOf(const void* handle)
{
    static Shard shards[shardCount];
    // Every bit of the address counts: the heaps of different threads are
    // apart by large powers of two, so one thread's objects can lie at the
    // same low bits as another's. A multiplicative hash brings all of them
    // into the top six bits.
    const std::uint64_t bits = reinterpret_cast<std::uintptr_t>(handle);
    return shards[(bits * 0x9E3779B97F4A7C15u) >> (64 - 6)];
}

}  // namespace

void addLiveHandle(CFileParserBase* parser)
{
    Shard& shard = shardOf(parser);
    std::unique_lock<std::shared_mutex> guard(shard.lock);
    shard.live.insert(parser);
}

CFileParserBase* findLiveHandle(void* handle)
{
    if (handle == nullptr) return nullptr;
    Shard& shard = shardOf(handle);
    std::shared_lock<std::shared_mutex> guard(shard.lock);
    return shard.live.count(handle) != 0 ? static_cast<CFileParserBase*>(handle) : nullptr;
}

CFileParserBase* takeLiveHandle(void* handle)
{
    if (handle == nullptr) return nullptr;
    Shard& shard = shardOf(handle);
    std::unique_lock<std::shared_mutex> guard(shard.lock);
    if (shard.live.erase(handle) == 0) return nullptr;
    return static_cast<CFileParserBase*>(handle);
}

}  // namespace FileParsers
