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

constexpr std::size_t shardCount = 64;

// A function-local static: callbacks may come before or during other
// static initialisation of the process.
Shard& shardOf(const void* handle)
{
    static Shard shards[shardCount];
    // Objects are at least 16 bytes apart; the bits above spread them.
    const std::uintptr_t bits = reinterpret_cast<std::uintptr_t>(handle) >> 4;
    return shards[(bits ^ (bits >> 6) ^ (bits >> 12)) % shardCount];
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
