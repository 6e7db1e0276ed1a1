#include "support/thread_linux.h"

namespace
{

// A worker cancelled while it waits for a job wakes up holding the job mutex; let it go so the
// mutex can be destroyed or reused.
void unlockOnCancel(void *mutex)
{
    pthread_mutex_unlock(static_cast<pthread_mutex_t *>(mutex));
}

}  // namespace

THREAD_LINUX::THREAD_LINUX()
    : myActive(false), myFunc(nullptr), myArg(nullptr), myThreadId(), myJobMutex(), myJobCond(),
      myJobReady(false), myAlive(false)
{}

// The worker is stopped and waited for here, so it never touches this object once it is freed.
// A job posted but not yet picked up by the worker (myActive still clear) is waited for too, so
// it is never dropped.
THREAD_LINUX::~THREAD_LINUX()
{
    join();
    stopWorker();
}

void THREAD_LINUX::start(void *(*func)(void *), void *arg)
{
    // A posted job may not have reached the worker yet (myActive still clear), so wait on the
    // handshake itself rather than on myActive alone.
    join();

    myFunc = func;
    myArg = arg;

    if (!myAlive) {
        pthread_cond_init(&myJobCond, nullptr);
        pthread_mutex_init(&myJobMutex, nullptr);
        myAlive = true;
        pthread_create(&myThreadId, nullptr, THREAD::wrapper, this);
    }

    jobsready();
}

void THREAD_LINUX::jobsready()
{
    pthread_mutex_lock(&myJobMutex);
    myJobReady = true;
    pthread_cond_broadcast(&myJobCond);
    pthread_mutex_unlock(&myJobMutex);
}

void THREAD_LINUX::join()
{
    if (!myAlive)
        return;
    pthread_mutex_lock(&myJobMutex);
    while (myJobReady)
        pthread_cond_wait(&myJobCond, &myJobMutex);
    pthread_mutex_unlock(&myJobMutex);
}

void THREAD_LINUX::kill()
{
    stopWorker();
}

void THREAD_LINUX::waittillimready()
{
    pthread_mutex_lock(&myJobMutex);
    pthread_cleanup_push(unlockOnCancel, &myJobMutex);
    while (!myJobReady)
        pthread_cond_wait(&myJobCond, &myJobMutex);
    pthread_cleanup_pop(1);
}

void THREAD_LINUX::iamdonenow()
{
    pthread_mutex_lock(&myJobMutex);
    myJobReady = false;
    pthread_cond_broadcast(&myJobCond);
    pthread_mutex_unlock(&myJobMutex);
}

void THREAD_LINUX::stopWorker()
{
    if (!myAlive)
        return;
    pthread_cancel(myThreadId);
    // A job that kills its own worker cannot wait for itself.
    if (!pthread_equal(myThreadId, pthread_self())) {
        pthread_join(myThreadId, nullptr);
        pthread_cond_destroy(&myJobCond);
        pthread_mutex_destroy(&myJobMutex);
    }
    myAlive = false;
    myActive = false;
    myJobReady = false;
}
