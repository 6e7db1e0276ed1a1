#pragma once

// The POSIX worker behind THREAD.  Use THREAD::alloc() rather than naming this class.

#include <pthread.h>

#include <atomic>

#include "support/thread.h"

class THREAD_LINUX : public THREAD
{
public:
    THREAD_LINUX();
    ~THREAD_LINUX() override;
    THREAD_LINUX(const THREAD_LINUX &) = delete;
    THREAD_LINUX &operator=(const THREAD_LINUX &) = delete;

    void start(void *(*func)(void *), void *arg) override;
    void join() override;
    void kill() override;
    void waittillimready() override;
    void iamdonenow() override;
    virtual void jobsready();

private:
    // Stops the worker and waits until it is gone, so nothing of it outlives this object.
    void stopWorker();

    // Set by the worker around the job call; read by other threads.
    std::atomic<bool> myActive;
    void *(*myFunc)(void *);
    void *myArg;
    pthread_t myThreadId;
    pthread_mutex_t myJobMutex;
    pthread_cond_t myJobCond;
    // Guarded by myJobMutex: a job has been posted and has not finished.
    bool myJobReady;
    bool myAlive;

    friend class THREAD;
};
