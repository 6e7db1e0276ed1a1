#pragma once

// Locks, conditions and worker threads.  The game runs an engine thread and three fire animators
// beside the interface thread; all of them are made through THREAD::alloc().

#include <pthread.h>

// A recursive mutex: the thread holding it may lock it again and must unlock it as often.
class LOCK
{
public:
    LOCK();
    ~LOCK();
    LOCK(const LOCK &) = delete;
    LOCK &operator=(const LOCK &) = delete;

    void lock();
    void unlock();
    // Returns true when the lock was taken (and must then be unlocked).
    bool tryToLock();
    // True when another thread holds the lock.  Only a snapshot.
    bool isLocked();

private:
    pthread_mutex_t myLock;
    pthread_mutexattr_t myAttr;

    friend class CONDITION;
};

class CONDITION
{
public:
    CONDITION();
    ~CONDITION();
    CONDITION(const CONDITION &) = delete;
    CONDITION &operator=(const CONDITION &) = delete;

    // Wakes one waiting thread.
    void trigger();
    // The caller holds lock exactly once; it is released while waiting and held again on return.
    // Wake-ups may be spurious, so callers wait in a loop on their own test.
    void wait(LOCK &lock);

private:
    pthread_cond_t myCond;
};

// A reusable worker: start() hands it a job, the worker runs it and then waits for the next one.
class THREAD
{
public:
    // Waits for the previous job, if any, to finish before posting this one.
    virtual void start(void *(*func)(void *), void *arg) = 0;
    // Waits until the current job has finished; the worker stays alive for the next start().
    virtual void join() = 0;
    // Cancels the worker; a later start() creates a new one.
    virtual void kill() = 0;
    virtual ~THREAD() {}
    virtual void waittillimready() = 0;
    virtual void iamdonenow() = 0;

    static THREAD *alloc();
    // Configured processors, at least 1.
    static int numProcessors();

protected:
    // The worker loop; never returns.
    static void *wrapper(void *thread);
};
