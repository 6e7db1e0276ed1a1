#pragma once

// The game's own containers.  PTRLIST is the growable array behind every list (also used as a
// stack and as a FIFO), QUEUE hands values from one thread to another, PQ is the binary min-heap
// that orders the adventure simulator's events.
//
// Despite its name a PTRLIST holds any copyable, default-constructible type by value.  An empty
// list owns no storage, so lists are cheap to embed in records.

#include <algorithm>

#include "support/check.h"
#include "support/thread.h"

template <typename T>
class PTRLIST
{
public:
    PTRLIST() : myData(nullptr), myStart(0), myEntries(0), mySize(0) {}
    PTRLIST(const PTRLIST &other) : PTRLIST() { *this = other; }
    ~PTRLIST() { delete[] myData; }

    // The copy holds exactly the other's elements and no spare slots.
    PTRLIST &operator=(const PTRLIST &other)
    {
        if (this == &other)
            return *this;
        int n = other.entries();
        T *data = n ? new T[n] : nullptr;
        for (int i = 0; i < n; i++)
            data[i] = other(i);
        delete[] myData;
        myData = data;
        myStart = 0;
        myEntries = n;
        mySize = n;
        return *this;
    }

    int entries() const { return myEntries; }

    T operator()(int idx) const
    {
        KB_ASSERT(idx >= 0 && idx < myEntries);
        return myData[myStart + idx];
    }
    T &operator()(int idx)
    {
        KB_ASSERT(idx >= 0 && idx < myEntries);
        return myData[myStart + idx];
    }

    void set(int idx, T value)
    {
        KB_ASSERT(idx < entries());
        KB_ASSERT(idx >= 0);
        myData[myStart + idx] = value;
    }

    // Storage grows only when no slot is free behind the last element; slots freed in front by
    // removeFirst() are reclaimed at that moment, or at once by clear().
    void append(T value)
    {
        if (myStart + myEntries >= mySize) {
            mySize = mySize * 2 + 10;
            T *data = new T[mySize];
            for (int i = 0; i < myEntries; i++)
                data[i] = myData[myStart + i];
            delete[] myData;
            myData = data;
            myStart = 0;
        }
        myData[myStart + myEntries] = value;
        myEntries++;
    }

    // An empty list gives the type's empty value (null pointer, 0, a null BUF).  The vacated slot
    // keeps its old contents until it is overwritten or the list is destroyed.
    T removeFirst()
    {
        if (!myEntries)
            return T();
        T result = myData[myStart];
        myStart++;
        myEntries--;
        return result;
    }

    void removeAt(int idx)
    {
        KB_ASSERT(idx >= 0);
        KB_ASSERT(idx < entries());
        for (int i = idx; i < myEntries - 1; i++)
            set(i, (*this)(i + 1));
        myEntries--;
    }

    // Removes every element equal to value; the others keep their order.
    void removePtr(T value)
    {
        int kept = 0;
        for (int i = 0; i < myEntries; i++) {
            if (!(myData[myStart + i] == value)) {
                if (kept != i)
                    myData[myStart + kept] = myData[myStart + i];
                kept++;
            }
        }
        myEntries = kept;
    }

    void swapEntries(int a, int b)
    {
        if (a == b)
            return;
        T tmp = (*this)(a);
        set(a, (*this)(b));
        set(b, tmp);
    }

    void clear()
    {
        myEntries = 0;
        myStart = 0;
    }

    // Elements that compare equal keep their relative order.  cmp is a strict weak order.
    template <typename COMPARE>
    void stableSort(COMPARE cmp)
    {
        if (myEntries < 2)
            return;
        std::stable_sort(myData + myStart, myData + myStart + myEntries, cmp);
    }
    void stableSort()
    {
        if (myEntries < 2)
            return;
        std::stable_sort(myData + myStart, myData + myStart + myEntries);
    }

protected:
    T *myData;
    int myStart;
    int myEntries;
    int mySize;
};

// A list shared between threads.  Every operation holds the queue's lock, which is recursive, so
// a caller may also hold it (lock()/unlock()) around several operations.
template <typename T>
class QUEUE
{
public:
    QUEUE() {}
    QUEUE(const QUEUE &) = delete;
    QUEUE &operator=(const QUEUE &) = delete;

    void append(const T &value)
    {
        myLock.lock();
        myList.append(value);
        myCond.trigger();
        myLock.unlock();
    }

    // Takes the oldest value if there is one; returns whether it did.
    bool remove(T &out)
    {
        bool found = false;
        myLock.lock();
        if (myList.entries()) {
            out = myList.removeFirst();
            found = true;
        }
        myLock.unlock();
        return found;
    }

    // Blocks until a value arrives.  The caller must not hold the queue's lock, or the wait could
    // not release it and no producer could get in.
    T waitAndRemove()
    {
        T result;
        myLock.lock();
        while (!remove(result))
            myCond.wait(myLock);
        myLock.unlock();
        return result;
    }

    void clear()
    {
        myLock.lock();
        myList.clear();
        myLock.unlock();
    }

    // Only a hint: another thread may change the count right after.
    int entries() const
    {
        myLock.lock();
        int n = myList.entries();
        myLock.unlock();
        return n;
    }

    void lock() { myLock.lock(); }
    void unlock() { myLock.unlock(); }

private:
    PTRLIST<T> myList;
    mutable LOCK myLock;
    CONDITION myCond;
};

template <typename T, typename P>
struct PQ_ITEM
{
    P myPriority;
    T myValue;
};

// A binary min-heap kept in a PTRLIST: item 0 has the smallest priority, and callers read the
// items through the list's operator().  An item never overtakes an equal one on the way up, and
// on the way down ties go to the right child, so equal priorities leave in an order fixed by
// these rules rather than by insertion.
template <typename T, typename P>
class PQ : public PTRLIST<PQ_ITEM<T, P>>
{
public:
    typedef PQ_ITEM<T, P> ITEM;

    void append(P priority, T value)
    {
        ITEM item;
        item.myPriority = priority;
        item.myValue = value;
        PTRLIST<ITEM>::append(item);
        bubbleUp(this->entries() - 1);
    }

    // Moves the item at idx to the last place, keeping the rest in heap order, so that the
    // caller can drop it.
    void bubbleDown(int idx)
    {
        int n = this->entries();
        while (2 * idx + 1 < n) {
            int child = 2 * idx + 1;
            if (child + 1 < n && !((*this)(child).myPriority < (*this)(child + 1).myPriority))
                child++;
            this->swapEntries(idx, child);
            idx = child;
        }
        if (idx == n - 1)
            return;
        this->swapEntries(idx, n - 1);
        bubbleUp(idx);
    }

    // Removes the item with the smallest priority.
    void pop()
    {
        KB_ASSERT(this->entries() > 0);
        bubbleDown(0);
        this->myEntries--;
    }

private:
    void bubbleUp(int idx)
    {
        while (idx > 0) {
            int parent = (idx - 1) / 2;
            if (!((*this)(idx).myPriority < (*this)(parent).myPriority))
                return;
            this->swapEntries(idx, parent);
            idx = parent;
        }
    }
};
