#include "plugin/LiveHandles.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_set>

namespace FileParsers {

namespace {

// Function-local statics: callbacks may come before or during other
// static initialisation of the process.
std::shared_mutex& handlesLock()
{
    static std::shared_mutex lock;
    return lock;
}

std::unordered_set<const void*>& handles()
{
    static std::unordered_set<const void*> live;
    return live;
}

}  // namespace

void addLiveHandle(CFileParserBase* parser)
{
    std::unique_lock<std::shared_mutex> guard(handlesLock());
    handles().insert(parser);
}

CFileParserBase* findLiveHandle(void* handle)
{
    if (handle == nullptr) return nullptr;
    std::shared_lock<std::shared_mutex> guard(handlesLock());
    return handles().count(handle) != 0 ? static_cast<CFileParserBase*>(handle) : nullptr;
}

CFileParserBase* takeLiveHandle(void* handle)
{
    if (handle == nullptr) return nullptr;
    std::unique_lock<std::shared_mutex> guard(handlesLock());
    if (handles().erase(handle) == 0) return nullptr;
    return static_cast<CFileParserBase*>(handle);
}

}  // namespace FileParsers
