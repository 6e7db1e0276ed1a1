/*
 * Wraps pthread mutexes and conditions and supplies the worker loop. A worker sleeps in
 * waittillimready until start() posts a job, then runs it. Its iamdonenow call releases whoever
 * waits in join().
 */
#include "support/thread.h"

#include <sys/sysinfo.h>

#include "support/thread_linux.h"

LOCK::LOCK()
{
    pthread_mutexattr_init(&myAttr);
    pthread_mutexattr_settype(&myAttr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&myLock, &myAttr);
}

LOCK::~LOCK()
{
    pthread_mutex_destroy(&myLock);
    pthread_mutexattr_destroy(&myAttr);
}

void LOCK::lock()
{
    pthread_mutex_lock(&myLock);
}

void LOCK::unlock()
{
    pthread_mutex_unlock(&myLock);
}

bool LOCK::tryToLock()
{
    return pthread_mutex_trylock(&myLock) == 0;
}

bool LOCK::isLocked()
{
    // The mutex is recursive, so the holder's own try succeeds and it gets false.
    if (!tryToLock())
        return true;
    unlock();
    return false;
}

CONDITION::CONDITION()
{
    pthread_cond_init(&myCond, nullptr);
}

CONDITION::~CONDITION()
{
    pthread_cond_destroy(&myCond);
}

void CONDITION::trigger()
{
    pthread_cond_signal(&myCond);
}

void CONDITION::wait(LOCK &lock)
{
    // Gives up one level only; a lock held twice stays locked during the wait.
    pthread_cond_wait(&myCond, &lock.myLock);
}

THREAD *THREAD::alloc()
{
    return new THREAD_LINUX();
}

int THREAD::numProcessors()
{
    static const int count = [] {
        int n = get_nprocs_conf();
        return n < 1 ? 1 : n;
    }();
    return count;
}

void *THREAD::wrapper(void *thread)
{
    THREAD_LINUX *me = static_cast<THREAD_LINUX *>(thread);
    // No exit here: stopWorker() ends the thread by cancelling it.
    for (;;) {
        me->waittillimready();
        me->myActive = true;
        if (me->myFunc)
            me->myFunc(me->myArg);
        me->iamdonenow();
        me->myActive = false;
    }
    return nullptr;
}
