// The queue between the walk and the workers, from one thread: the walk's
// order, and workers spread over the folders that nobody writes into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/DocumentQueue.h"

namespace {

TreeDocument document(const std::string& relative)
{
    TreeDocument made;
    made.relative = relative;
    const std::size_t slash = relative.rfind('/');
    made.nameStart = slash == std::string::npos ? 0 : slash + 1;
    return made;
}

std::string take(DocumentQueue& queue, DocumentQueue::Hold& hold)
{
    TreeDocument taken;
    return queue.pop(taken, hold) ? taken.relative : "(none)";
}

TEST(DocumentQueue, OneWorkerTakesTheWalksOrder)
{
    DocumentQueue queue(16);
    for (const char* path : {"a/1", "a/2", "b/1", "top", "a/3"}) ASSERT_TRUE(queue.push(document(path)));
    queue.finish();
    DocumentQueue::Hold hold;
    std::vector<std::string> taken;
    for (int i = 0; i < 6; ++i) taken.push_back(take(queue, hold));
    EXPECT_EQ(taken, (std::vector<std::string>{"a/1", "a/2", "b/1", "top", "a/3", "(none)"}));
    EXPECT_TRUE(queue.drained());
}

TEST(DocumentQueue, WorkersTakeFoldersThatNobodyWritesInto)
{
    DocumentQueue queue(16);
    for (const char* path : {"a/1", "a/2", "a/3", "b/1", "b/2", "c/1"})
        ASSERT_TRUE(queue.push(document(path)));
    DocumentQueue::Hold first;
    DocumentQueue::Hold second;
    DocumentQueue::Hold third;
    DocumentQueue::Hold fourth;
    EXPECT_EQ(take(queue, first), "a/1");
    EXPECT_EQ(take(queue, second), "b/1");
    EXPECT_EQ(take(queue, third), "c/1");
    // Every folder left is someone's: the first document then.
    EXPECT_EQ(take(queue, fourth), "a/2");
    // A worker that let go of its folder goes on in it.
    EXPECT_EQ(take(queue, second), "b/2");
    EXPECT_EQ(take(queue, third), "a/3");
    EXPECT_FALSE(queue.drained());
    queue.finish();
    EXPECT_TRUE(queue.drained());
    EXPECT_EQ(take(queue, first), "(none)");
}

TEST(DocumentQueue, AClosedQueueTakesAndGivesNothing)
{
    DocumentQueue queue(16);
    ASSERT_TRUE(queue.push(document("a/1")));
    queue.close();
    DocumentQueue::Hold hold;
    EXPECT_EQ(take(queue, hold), "(none)");
    EXPECT_FALSE(queue.push(document("a/2")));
    EXPECT_FALSE(queue.drained());
}

}  // namespace
