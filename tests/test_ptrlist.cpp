/*
 * Checks the growable list PTRLIST and the priority queue PQ by comparing their contents, and
 * sometimes their storage, with worked-out results. PEEKLIST derives from the list to read its
 * storage counters, while listOf and contents turn literal values into a list and a list into a
 * vector, so that one comparison covers both length and order. The queue tests work from the top:
 * pq(0) is read, then popped. A failed index check ends the process, so those cases run as death
 * tests.
 */
#include "support/ptrlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/buf.h"

namespace
{

// Shows the storage bookkeeping that the growth rule is about.
template <typename T>
struct PEEKLIST : public PTRLIST<T>
{
    // The base class depends on T, so its members are found only through this->.
    int size() const { return this->mySize; }
    int start() const { return this->myStart; }
};

template <typename T>
std::vector<T> contents(const PTRLIST<T> &list)
{
    std::vector<T> out;
    for (int i = 0; i < list.entries(); i++)
        out.push_back(list(i));
    return out;
}

PTRLIST<int> listOf(std::initializer_list<int> values)
{
    PTRLIST<int> list;
    for (int v : values)
        list.append(v);
    return list;
}

}  // namespace

TEST(PtrList, GrowsByTwiceAndTen)
{
    PEEKLIST<int> list;
    EXPECT_EQ(list.size(), 0);
    // A full list grows to twice its size plus ten: 0 gives 10, 10 gives 30, 30 gives 70. Growth
    // happens on the append that finds no room, so 10 entries still fit in 10 slots and the 11th
    // makes it 30.
    const int expected[] = {10, 10, 30, 30, 70};
    const int counts[] = {1, 10, 11, 30, 31};
    int appended = 0;
    for (int k = 0; k < 5; k++) {
        // The count carries over from one round to the next, so counts must be in ascending order.
        while (appended < counts[k])
            list.append(appended++);
        EXPECT_EQ(list.size(), expected[k]) << "after " << counts[k] << " appends";
    }
    for (int i = 0; i < list.entries(); i++)
        EXPECT_EQ(list(i), i);
}

TEST(PtrList, FifoReusesFrontSlotsOnlyWhenGrowing)
{
    PEEKLIST<int> list;
    for (int i = 0; i < 10; i++)
        list.append(i);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(list.removeFirst(), i);
    EXPECT_EQ(list.entries(), 0);
    EXPECT_EQ(list.start(), 10);

    // No slot behind the end is free, so this grows although the front is empty.
    list.append(42);
    EXPECT_EQ(list.size(), 30);
    EXPECT_EQ(list.start(), 0);
    EXPECT_EQ(list(0), 42);

    // After a removal at the front, clear must put the start back to 0 but keep the 30 slots for
    // reuse.
    list.removeFirst();
    list.clear();
    EXPECT_EQ(list.start(), 0);
    EXPECT_EQ(list.size(), 30);
}

TEST(PtrList, RemoveFirstOfEmptyGivesEmptyValue)
{
    // With nothing to remove, the result is the element type's empty value: 0, a null pointer, or
    // a BUF that holds no string. The call must not assert.
    PTRLIST<int> ints;
    EXPECT_EQ(ints.removeFirst(), 0);
    PTRLIST<const char *> ptrs;
    EXPECT_EQ(ptrs.removeFirst(), nullptr);
    PTRLIST<BUF> bufs;
    EXPECT_FALSE(bufs.removeFirst().isstring());
}

TEST(PtrList, RemoveAtAndRemovePtr)
{
    struct CASE
    {
        const char *what;
        std::vector<int> before;
        // An index for removeAt but a value for removePtr; byValue tells which.
        int arg;
        bool byValue;
        std::vector<int> after;
    };
    const CASE cases[] = {
        {"removeAt front", {1, 2, 3}, 0, false, {2, 3}},
        {"removeAt middle", {1, 2, 3}, 1, false, {1, 3}},
        {"removeAt last", {1, 2, 3}, 2, false, {1, 2}},
        {"removePtr every copy", {7, 1, 7, 2, 7}, 7, true, {1, 2}},
        {"removePtr absent", {1, 2, 3}, 9, true, {1, 2, 3}},
        {"removePtr all", {4, 4}, 4, true, {}},
    };
    for (const CASE &c : cases) {
        PTRLIST<int> list;
        list.append(0);
        list.removeFirst();  // a live front offset must not matter
        for (int v : c.before)
            list.append(v);
        if (c.byValue)
            list.removePtr(c.arg);
        else
            list.removeAt(c.arg);
        EXPECT_EQ(contents(list), c.after) << c.what;
    }
}

TEST(PtrList, SetAndSwap)
{
    PTRLIST<int> list = listOf({1, 2, 3});
    // Step by step: {1, 2, 3} becomes {1, 2, 9}, then {9, 2, 1}; swapping entry 1 with itself
    // changes nothing.
    list.set(2, 9);
    list.swapEntries(0, 2);
    list.swapEntries(1, 1);
    EXPECT_EQ(contents(list), (std::vector<int>{9, 2, 1}));
}

TEST(PtrList, AssignmentCopiesExactly)
{
    PEEKLIST<int> list;
    for (int i = 0; i < 12; i++)
        list.append(i);
    list.removeFirst();

    // The source has 11 entries in 30 slots and starts at slot 1. The copy gets neither its spare
    // room nor its offset: exactly 11 slots from 0, with the earlier 99 gone.
    PEEKLIST<int> copy;
    copy.append(99);
    static_cast<PTRLIST<int> &>(copy) = list;
    EXPECT_EQ(contents(copy), contents(list));
    EXPECT_EQ(copy.size(), 11);
    EXPECT_EQ(copy.start(), 0);

    // Both names mean the same object, so an assignment that freed its storage before copying
    // would lose the 11 entries here.
    PTRLIST<int> &self = list;
    self = list;
    EXPECT_EQ(list.entries(), 11);
    EXPECT_EQ(list(0), 1);

    PEEKLIST<int> empty;
    static_cast<PTRLIST<int> &>(list) = empty;
    EXPECT_EQ(list.entries(), 0);
    EXPECT_EQ(list.size(), 0);
}

TEST(PtrList, CopiesShareBufsByCount)
{
    // The inner block destroys both lists before the second count, so a reference leaked or
    // dropped twice by a copy shows up as a different number of live buffers.
    int before = buf_numbufs();
    {
        PTRLIST<BUF> list;
        for (int i = 0; i < 20; i++) {
            BUF b;
            b.sprintf("item %d", i);
            list.append(b);
        }
        PTRLIST<BUF> copy(list);
        // Writing through one list must separate its buffer first, or the other list's text would
        // change too.
        copy(3).strcat("!");
        EXPECT_STREQ(list(3).buffer(), "item 3");
        EXPECT_STREQ(copy(3).buffer(), "item 3!");
    }
    EXPECT_EQ(buf_numbufs(), before);
}

TEST(PtrList, StableSortKeepsEqualsInOrder)
{
    struct PAIR
    {
        int key;
        char tag;
    };
    struct BYKEY
    {
        bool operator()(const PAIR &a, const PAIR &b) const { return a.key < b.key; }
    };
    PTRLIST<PAIR> list;
    // Sorted by key this is d(0), b(1), e(1), a(2), c(2), f(2); an unstable sort could swap tags
    // within a key.
    const PAIR input[] = {{2, 'a'}, {1, 'b'}, {2, 'c'}, {0, 'd'}, {1, 'e'}, {2, 'f'}};
    for (const PAIR &p : input)
        list.append(p);
    list.stableSort(BYKEY());
    std::string tags;
    for (int i = 0; i < list.entries(); i++)
        tags += list(i).tag;
    EXPECT_EQ(tags, "dbeacf");

    PTRLIST<int> ints = listOf({3, 1, 2});
    ints.stableSort();
    EXPECT_EQ(contents(ints), (std::vector<int>{1, 2, 3}));
}

TEST(PtrListDeath, IndexErrorsNameTheCondition)
{
    // In this style the child process runs the test binary afresh up to the death statement
    // instead of going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PTRLIST<int> list = listOf({1, 2});
    EXPECT_DEATH(list(2), "idx >= 0 && idx < myEntries");
    EXPECT_DEATH(list(-1), "idx >= 0 && idx < myEntries");
    // The newline pins the whole condition; without it the pattern would also match the longer
    // "idx >= 0 && idx < myEntries".
    EXPECT_DEATH(list.set(-1, 0), "Assertion failed: idx >= 0\n");
    EXPECT_DEATH(list.set(2, 0), "Assertion failed: idx < entries\\(\\)");
    EXPECT_DEATH(list.removeAt(2), "Assertion failed: idx < entries\\(\\)");
    EXPECT_DEATH(list.removeAt(-1), "Assertion failed: idx >= 0\n");
    EXPECT_DEATH(list.swapEntries(0, 5), "idx >= 0 && idx < myEntries");
}

namespace
{

// Empties the queue and returns its values in the order they left.
std::string drain(PQ<char, int> &pq)
{
    std::string order;
    while (pq.entries()) {
        order += pq(0).myValue;
        pq.pop();
    }
    return order;
}

}  // namespace

// In the first case B rises past A, while C stops below its equal, B; once B has left, C goes
// before A and D comes last. The second case shows that equal priorities need not leave in
// insertion order.
TEST(PriorityQueue, PopsSmallestFirstWithItsTieRules)
{
    struct CASE
    {
        std::vector<int> priorities;
        const char *order;
    };
    // Values are 'A', 'B', ... in insertion order; the order of equal priorities follows from
    // never passing an equal parent on the way up and sending ties right on the way down.
    const CASE cases[] = {
        {{5, 3, 3, 7}, "BCAD"},
        {{1, 1, 1}, "ACB"},
        {{4}, "A"},
    };
    for (const CASE &c : cases) {
        PQ<char, int> pq;
        char value = 'A';
        for (int p : c.priorities)
            pq.append(p, value++);
        EXPECT_EQ(drain(pq), c.order);
    }
}

TEST(PriorityQueue, LeavesInNonDecreasingOrder)
{
    PQ<char, int> pq;
    unsigned seed = 12345;
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i < 200; i++) {
            // Unsigned arithmetic wraps, so the sequence is well defined and the same on each run.
            // Priorities fall in 0 to 49, which makes many ties among 200 entries.
            seed = seed * 1103515245 + 12345;
            pq.append(static_cast<int>((seed >> 16) % 50), 'x');
        }
        // Starts again each round, because newly added entries may be smaller than the last one
        // popped. Each round leaves 50 entries behind, so later rounds add to a queue already in
        // use.
        int last = -1;
        for (int i = 0; i < 150; i++) {
            ASSERT_GE(pq(0).myPriority, last);
            last = pq(0).myPriority;
            pq.pop();
        }
    }
    // The 150 entries left over from the three rounds must come out in order as well.
    int last = -1;
    while (pq.entries()) {
        ASSERT_GE(pq(0).myPriority, last);
        last = pq(0).myPriority;
        pq.pop();
    }
}
