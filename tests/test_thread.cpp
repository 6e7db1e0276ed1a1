/*
 * Runs LOCK, THREAD and QUEUE with real threads. A job is a function that gets a pointer to a
 * struct owned by the test, so that struct has to live until join or delete has seen the job
 * finish. Results come back through atomics or a queue. The thread tests depend on start waiting
 * for the job before it, and the queue tests let a job produce while the test's own thread
 * consumes.
 */
#include "support/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/buf.h"
#include "support/ptrlist.h"

namespace
{

struct COUNTER
{
    // Atomic because workers increment it while the test's thread owns and reads it.
    std::atomic<int> myRuns{0};
};

void *countJob(void *arg)
{
    COUNTER *c = static_cast<COUNTER *>(arg);
    c->myRuns++;
    return nullptr;
}

// Hands 1 .. count to the consumer, in order.
struct PRODUCER
{
    QUEUE<int> *myQueue;
    int myCount;
};

void *produceInts(void *arg)
{
    PRODUCER *p = static_cast<PRODUCER *>(arg);
    for (int i = 1; i <= p->myCount; i++)
        p->myQueue->append(i);
    return nullptr;
}

struct BUFPRODUCER
{
    QUEUE<BUF> *myQueue;
    int myCount;
    BUF myShared;
};

void *produceBufs(void *arg)
{
    BUFPRODUCER *p = static_cast<BUFPRODUCER *>(arg);
    // Each odd i adds a shared entry after its message, so a count of 2000 puts 3000 entries in
    // the queue, 1000 of them shared.
    for (int i = 0; i < p->myCount; i++) {
        BUF b;
        b.sprintf("message %d", i);
        p->myQueue->append(b);
        // Every other one shares a block that the consumer also holds.
        if (i % 2)
            p->myQueue->append(p->myShared);
    }
    return nullptr;
}

}  // namespace

TEST(Lock, IsRecursiveAndSeenFromOtherThreads)
{
    LOCK lock;
    EXPECT_FALSE(lock.isLocked());
    lock.lock();
    // The holder may lock again. That makes two holds, and the unlock below gives back only one,
    // so the other thread is still refused.
    EXPECT_TRUE(lock.tryToLock());
    lock.unlock();

    // Both start as the opposite of what is expected, so a thread that did nothing would fail the
    // test.
    bool otherTook = true, otherSawLocked = false;
    std::thread other([&] {
        otherTook = lock.tryToLock();
        otherSawLocked = lock.isLocked();
    });
    other.join();
    EXPECT_FALSE(otherTook);
    EXPECT_TRUE(otherSawLocked);

    lock.unlock();
    std::thread after([&] {
        // Whichever thread takes the lock has to release it; otherwise isLocked would still be
        // true at the end.
        otherTook = lock.tryToLock();
        if (otherTook)
            lock.unlock();
    });
    after.join();
    EXPECT_TRUE(otherTook);
    EXPECT_FALSE(lock.isLocked());
}

TEST(Thread, RunsJobsOneAfterAnotherOnOneWorker)
{
    THREAD *thread = THREAD::alloc();
    COUNTER first, second;
    // The second start comes before the worker may even have picked up the first job; neither
    // job may be lost.
    thread->start(countJob, &first);
    thread->start(countJob, &second);
    thread->join();
    EXPECT_EQ(first.myRuns, 1);
    EXPECT_EQ(second.myRuns, 1);

    COUNTER third;
    thread->start(countJob, &third);
    thread->join();
    EXPECT_EQ(third.myRuns, 1);

    // A null job must be accepted and finished like any other, or the join would hang.
    thread->start(nullptr, nullptr);
    thread->join();
    delete thread;
}

namespace
{

struct GATE
{
    std::atomic<bool> myOpen{false};
    std::atomic<bool> myFirstDone{false};
    std::atomic<bool> mySecondSawFirstDone{false};
};

void *waitAtGate(void *arg)
{
    GATE *g = static_cast<GATE *>(arg);
    while (!g->myOpen)
        std::this_thread::yield();
    g->myFirstDone = true;
    return nullptr;
}

void *afterGate(void *arg)
{
    GATE *g = static_cast<GATE *>(arg);
    g->mySecondSawFirstDone = g->myFirstDone.load();
    return nullptr;
}

}  // namespace

TEST(Thread, StartWaitsForTheRunningJob)
{
    THREAD *thread = THREAD::alloc();
    GATE gate;
    thread->start(waitAtGate, &gate);
    // The gate is opened from a thread of its own because the next start blocks until waitAtGate
    // returns. Opening it after that call would never be reached.
    std::thread opener([&] { gate.myOpen = true; });
    thread->start(afterGate, &gate);
    thread->join();
    opener.join();
    EXPECT_TRUE(gate.mySecondSawFirstDone);
    delete thread;
}

TEST(Thread, KilledWorkerCanBeStartedAgain)
{
    THREAD *thread = THREAD::alloc();
    COUNTER c;
    thread->start(countJob, &c);
    thread->join();
    // Ends the worker, so the next start has to bring up a new one. The final count of 2 is one
    // run from before and one from after.
    thread->kill();
    thread->start(countJob, &c);
    thread->join();
    EXPECT_EQ(c.myRuns, 2);
    delete thread;

    // Never started: nothing to stop.
    delete THREAD::alloc();
}

// Deleting a worker right after posting its job still runs the job: the job may not have reached
// the worker yet when the destructor starts.
TEST(Thread, JobPostedJustBeforeDeleteRuns)
{
    COUNTER c;
    // Whether the destructor overtakes the worker is a matter of timing, so the race is tried many
    // times. The count is read right after the last delete, which must therefore wait for the job.
    const int runs = 2000;
    for (int i = 0; i < runs; i++) {
        THREAD *thread = THREAD::alloc();
        thread->start(countJob, &c);
        delete thread;
    }
    EXPECT_EQ(c.myRuns, runs);
}

TEST(Thread, NumProcessorsIsPositive)
{
    EXPECT_GE(THREAD::numProcessors(), 1);
    EXPECT_EQ(THREAD::numProcessors(), THREAD::numProcessors());
}

TEST(Queue, HandsValuesBetweenThreadsInOrder)
{
    QUEUE<int> queue;
    PRODUCER producer = {&queue, 5000};
    THREAD *thread = THREAD::alloc();
    thread->start(produceInts, &producer);
    for (int i = 1; i <= producer.myCount; i++)
        ASSERT_EQ(queue.waitAndRemove(), i);
    thread->join();
    int rest;
    // Unlike waitAndRemove, remove returns false at once on an empty queue. The producer has been
    // joined, so nothing can arrive late.
    EXPECT_FALSE(queue.remove(rest));
    EXPECT_EQ(queue.entries(), 0);
    delete thread;
}

TEST(Queue, BufsCrossThreadsWithoutLeaks)
{
    // Compared after the inner block has closed, when its queue, producer and BUFs are destroyed.
    int before = buf_numbufs();
    {
        QUEUE<BUF> queue;
        BUFPRODUCER producer;
        producer.myQueue = &queue;
        producer.myCount = 2000;
        producer.myShared.strcpy("shared");
        BUF mine = producer.myShared;
        THREAD *thread = THREAD::alloc();
        thread->start(produceBufs, &producer);
        int plain = 0, shared = 0;
        while (plain < producer.myCount) {
            BUF b = queue.waitAndRemove();
            if (b.strcmp("shared") == 0) {
                shared++;
                continue;
            }
            char expect[32];
            std::snprintf(expect, sizeof(expect), "message %d", plain);
            ASSERT_STREQ(b.buffer(), expect);
            plain++;
        }
        // The loop ends at message 1999, but the shared entry for that i is appended after it, so
        // the queue is drained once more when the producer is done.
        thread->join();
        BUF last;
        while (queue.remove(last))
            shared++;
        EXPECT_EQ(shared, producer.myCount / 2);
        // Writing to one holder must give it a block of its own and leave the other's text as it
        // was.
        mine.append('!');
        EXPECT_STREQ(producer.myShared.buffer(), "shared");
        delete thread;
    }
    EXPECT_EQ(buf_numbufs(), before);
}

TEST(Queue, LockIsHeldAcrossSeveralOperations)
{
    QUEUE<int> queue;
    // The calls up to unlock come from the thread that already holds the lock and must not block
    // on it.
    queue.lock();
    queue.append(1);
    queue.append(2);
    int v = 0;
    EXPECT_TRUE(queue.remove(v));
    queue.unlock();
    EXPECT_EQ(v, 1);
    EXPECT_EQ(queue.waitAndRemove(), 2);
    queue.append(3);
    queue.clear();
    EXPECT_FALSE(queue.remove(v));
}
