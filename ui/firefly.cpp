/*
 * Animates piles of falling coins and coloured bars as small RGB textures, normally on a thread of
 * the animator's own. mainLoop() calls stepFrame() with the elapsed time; for coins that adds or
 * removes one, moves and settles the pile, and hands a newly built texture to updateTex().
 * getTex() gives the drawing side a counted reference to the latest texture, and its calls also
 * tell the thread that somebody is looking. When the picture has come to rest or nobody takes it,
 * the thread sleeps until getTex() wakes it. One lock guards the texture pointer, another the
 * sleeping state.
 */
#include "ui/firefly.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "support/check.h"
#include "support/rand.h"
#include "ui/gfxengine.h"

// Particle ids are shared by all animators, so that no two coins anywhere share a colour seed.
static std::atomic<int> glbParticleUID{0};

// Gravity on falling coins, in cells per second squared.
static const float FIRE_GRAVITY = 20.0f;
// An animator draws at most one frame per this many milliseconds.
static const int FIRE_FRAME_MS = 20;
// An animator whose texture was not taken for this long is not drawn and goes to sleep.
static const int FIRE_UNDRAWN_MS = 500;

// The steady clock does not jump when the system time is set; its values mean something only as
// differences.
static long fire_now()
{
    using namespace std::chrono;
    return (long)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

PARTICLE::PARTICLE()
    : myX(0), myY(0), myZ(0), myVX(0), myVY(0), myVZ(0), myState(PARTICLE_FALLING), myUID(0)
{}

//
// FIRETEX
//

FIRETEX::FIRETEX(int width, int height)
    : myRefCount(0), myRGB(nullptr), myWidth(width < 0 ? 0 : width),
      myHeight(height < 0 ? 0 : height)
{
    // Three bytes a cell, row after row. The count of references starts at 0, so whoever keeps the
    // texture must call incRef() first.
    int bytes = myWidth * myHeight * 3;
    myRGB = new unsigned char[bytes > 0 ? bytes : 1];
    std::memset(myRGB, 0, bytes > 0 ? bytes : 1);
}

FIRETEX::~FIRETEX()
{
    delete[] myRGB;
}

void FIRETEX::incRef()
{
    myRefCount.fetch_add(1);
}

void FIRETEX::decRef()
{
    // fetch_sub() returns the count before the subtraction, so of several threads letting go at
    // once, the one that takes it from 1 to 0 deletes.
    if (myRefCount.fetch_sub(1) - 1 <= 0)
        delete this;
}

// The curves run well outside 0 to 255, so the value is limited before it is narrowed; otherwise
// it would wrap round to an unrelated shade.
static unsigned char clampChannel(float v)
{
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    return (unsigned char)(int)v;
}

// Each channel is a straight line in t, cut off by clampChannel(). For FIRECURVE_FIRE at t = 0.5,
// red is 382.5 and becomes 255, green is about 85, and blue is negative and becomes 0. Values of t
// above 1 are fine: the bars go up to nearly 1.5.
void FIRETEX::firecurve(FireCurve curve, float t, unsigned char *rgb)
{
    const float third = 1.0f / 3.0f, twoThirds = 2.0f / 3.0f;
    float r = 0, g = 0, b = 0;
    switch (curve) {
    case FIRECURVE_FIRE:
        r = 765 * t;
        g = 510 * (t - third);
        b = 255 * (t - twoThirds);
        break;
    case FIRECURVE_COLDFIRE:
        r = 255 * (t - twoThirds);
        g = 510 * (t - third);
        b = 765 * t;
        break;
    case FIRECURVE_GREY: r = g = b = 255 * t; break;
    case FIRECURVE_HEALTH:
        r = 256 * t + 128;
        g = 510 * (t - third);
        b = 255 * (t - twoThirds);
        break;
    case FIRECURVE_MANA:
        r = 255 * (t - twoThirds);
        g = 510 * (t - third);
        b = 256 * t + 128;
        break;
    case FIRECURVE_GOLD:
        r = 256 * t + 128;
        g = 256 * t + 128;
        b = 255 * (t - third);
        break;
    case FIRECURVE_POISON:
        r = 255 * (t - third);
        g = 256 * t + 128;
        b = 255 * (t - third);
        break;
    default: KB_ASSERT(curve >= 0 && curve < NUM_FIRECURVES);
    }
    // The curves lifted by 128 would glow even when cold; they go out instead.
    if (t <= 0 &&
        (curve == FIRECURVE_HEALTH || curve == FIRECURVE_MANA || curve == FIRECURVE_POISON)) {
        r = g = b = 0;
    }
    rgb[0] = clampChannel(r);
    rgb[1] = clampChannel(g);
    rgb[2] = clampChannel(b);
}

// Lights the right or bottom end of the texture. With 10 columns and a fraction of 0.5, columns 5
// to 9 are lit, with t from 0.75 to 1.35. The colour depends on the place and not on the fraction,
// so a changing bar uncovers or hides cells without recolouring the rest. A fraction above 1 fills
// everything.
void FIRETEX::buildFromConstant(bool horizontal, float fraction, FireCurve curve)
{
    std::memset(myRGB, 0, myWidth * myHeight * 3);
    unsigned char rgb[3];
    if (horizontal) {
        int n = (int)(myWidth - fraction * myWidth);
        for (int c = n < 0 ? 0 : n; c < myWidth; c++) {
            firecurve(curve, (float)c / myWidth * 1.5f, rgb);
            for (int r = 0; r < myHeight; r++)
                std::memcpy(&myRGB[(c + r * myWidth) * 3], rgb, 3);
        }
    } else {
        int n = (int)(myHeight - fraction * myHeight);
        for (int r = n < 0 ? 0 : n; r < myHeight; r++) {
            firecurve(curve, (float)r / myHeight * 1.5f, rgb);
            for (int c = 0; c < myWidth; c++)
                std::memcpy(&myRGB[(c + r * myWidth) * 3], rgb, 3);
        }
    }
}

// The first firstCount coins of the list take firstCurve, so the order of the list shows in the
// picture. Where coins share a cell, the later one is seen.
void FIRETEX::buildFromParticles(const PTRLIST<PARTICLE> &particles, FireCurve curve,
                                 FireCurve firstCurve, int firstCount)
{
    std::memset(myRGB, 0, myWidth * myHeight * 3);
    for (int i = 0; i < particles.entries(); i++) {
        const PARTICLE &p = particles(i);
        // Tested before the conversion, which cuts towards zero and would bring a coin at -0.5
        // into column 0.
        if (p.myX < 0 || p.myY < 0)
            continue;
        int c = (int)p.myX, r = (int)p.myY;
        if (c >= myWidth || r >= myHeight)
            continue;
        // Hashing the id gives a coin the same shade in every frame without storing it.
        float t = (rand_wanginthash((unsigned)p.myUID) & 0xff) / 255.0f;
        firecurve(i < firstCount ? firstCurve : curve, t, &myRGB[(c + r * myWidth) * 3]);
    }
}

void FIRETEX::redraw(int x, int y) const
{
    for (int r = 0; r < myHeight; r++) {
        for (int c = 0; c < myWidth; c++) {
            const unsigned char *rgb = &myRGB[(c + r * myWidth) * 3];
            gfx_printback(x + c, y + r, rgb[0], rgb[1], rgb[2]);
            // Bright cells get a black foreground, so that a character printed on them stays
            // readable.
            if ((rgb[0] | rgb[1] | rgb[2]) > 128)
                gfx_printfore(x + c, y + r, 0, 0, 0);
        }
    }
}

const unsigned char *FIRETEX::getRGB(int c, int r) const
{
    KB_ASSERT(c >= 0 && c < myWidth && r >= 0 && r < myHeight);
    return &myRGB[(c + r * myWidth) * 3];
}

//
// FIREFLY
//

FIREFLY::FIREFLY(int count, int width, int height, FireCurve curve, bool horizontal)
    : myThread(nullptr), myMoving(false), myLastTaken(-1), myResting(false), myParticleCount(0),
      myTex(nullptr)
{
    // Must be complete before the thread starts, as mainLoop() uses these fields straight away.
    init(count, width, height, curve, horizontal);
    myThread = THREAD::alloc();
    myThread->start(fire_threadstarter, this);
}

// Without a thread nothing moves until stepFrame() is called directly.
FIREFLY::FIREFLY(int count, int width, int height, FireCurve curve, bool horizontal, NOTHREAD)
    : myThread(nullptr), myMoving(false), myLastTaken(-1), myResting(false), myParticleCount(0),
      myTex(nullptr)
{
    init(count, width, height, curve, horizontal);
}

FIREFLY::~FIREFLY()
{
    // mainLoop() never returns, so an animator with a thread would be used after its destruction;
    // it has to live as long as the program.
    KB_ASSERT(!myThread);
    myTex->decRef();
}

void FIREFLY::init(int count, int width, int height, FireCurve curve, bool horizontal)
{
    // At least one cell, since settling and clampCell() need a valid column and row.
    myWidth = width < 1 ? 1 : width;
    myHeight = height < 1 ? 1 : height;
    myTex = new FIRETEX(myWidth, myHeight);
    myTex->incRef();
    myCurve = curve;
    myHorizontal = horizontal;
    myRatioLiving = 1.0f;
    // No real ratio is negative, so the first frame in bar mode always builds its texture.
    myLastRatio = -1.0f;
    myConstant = false;
    myRedCount = 0;
    myEmptyNow = false;
    myDesiredCount = count;
    myCountDirty = true;
}

void *fire_threadstarter(void *firefly)
{
    ((FIREFLY *)firefly)->mainLoop();
    return nullptr;
}

void FIREFLY::setRatioLiving(float ratio)
{
    // A sleeping thread is not woken here; the next getTex() notices the changed ratio and does
    // it.
    myRatioLiving = ratio;
}

FIRETEX *FIREFLY::getTex()
{
    // Reading the pointer and counting the reference happen under one lock; otherwise updateTex()
    // could free the texture between the two. The caller owes a decRef().
    myTexLock.lock();
    FIRETEX *tex = myTex;
    tex->incRef();
    myTexLock.unlock();

    long now = fire_now();
    long before = myLastTaken.exchange(now);
    // Wakes the thread if the picture went untaken for over 500 milliseconds, as it may have
    // stopped with coins in the air, or if an input differs from those it went to sleep with. A
    // finished picture that is merely redrawn leaves it asleep.
    bool wasUndrawn = before < 0 || now - before > FIRE_UNDRAWN_MS;
    myRestLock.lock();
    if (myResting && (wasUndrawn || !(currentInputs() == myRestInputs))) {
        myResting = false;
        myRestCondition.trigger();
    }
    myRestLock.unlock();
    return tex;
}

bool FIREFLY::INPUTS::operator==(const INPUTS &o) const
{
    return myConstant == o.myConstant && myCurve == o.myCurve && myRatio == o.myRatio &&
           myDesired == o.myDesired && myRed == o.myRed && myEmpty == o.myEmpty;
}

FIREFLY::INPUTS FIREFLY::currentInputs() const
{
    INPUTS in;
    in.myConstant = myConstant;
    in.myCurve = myCurve;
    // The bar is rebuilt when its ratio was reset to -1, whatever the ratio is.
    in.myRatio = myLastRatio < 0 ? -1.0f : myRatioLiving.load();
    in.myDesired = myDesiredCount;
    in.myRed = myRedCount;
    in.myEmpty = myEmptyNow;
    return in;
}

bool FIREFLY::atRest() const
{
    // Comes before the other tests, so an animator nobody draws rests in whatever state it is.
    long taken = myLastTaken;
    if (taken < 0 || fire_now() - taken > FIRE_UNDRAWN_MS)
        return true;
    if (myConstant)
        return myRatioLiving == myLastRatio;
    // Coins are still to be added or removed, one a frame, even if those present all lie still.
    if (myParticleCount != myDesiredCount)
        return false;
    for (int i = 0; i < myParticles.entries(); i++)
        if (myParticles(i).myState != PARTICLE_SETTLED)
            return false;
    return true;
}

void FIREFLY::updateTex(FIRETEX *tex)
{
    myTexLock.lock();
    // The new reference is counted before the old one goes, so passing the current texture again
    // would not destroy it. Readers keep the old texture alive through their own references.
    tex->incRef();
    myTex->decRef();
    myTex = tex;
    myTexLock.unlock();
}

void FIREFLY::addNewParticle()
{
    PARTICLE p;
    p.myX = (float)((myWidth - 1) * rand_double());
    p.myState = PARTICLE_FALLING;
    // The atomic step keeps ids distinct between animators running on different threads.
    p.myUID = glbParticleUID.fetch_add(1) + 1;
    myParticles.append(p);
}

// Takes a coin from the bottom, where y is largest. Coins within half a cell of the lowest are
// candidates, and the k-th one replaces the choice with a chance of 1 in k, so that with heights
// 19, 19 and 5 either of the first two may go but not the third.
void FIREFLY::removeParticle()
{
    int n = myParticles.entries();
    if (!n)
        return;
    int best = 0;
    float bestY = myParticles(0).myY;
    int candidates = 1;
    for (int i = 1; i < n; i++) {
        float y = myParticles(i).myY;
        if (y > bestY + 0.5f) {
            best = i;
            bestY = y;
            candidates = 1;
        } else if (y >= bestY - 0.5f) {
            candidates++;
            if (!rand_choice(candidates))
                best = i;
            if (y > bestY)
                bestY = y;
        }
    }
    myParticles.removeAt(best);
}

namespace
{
// A sortable copy of a settled coin's position with its index in myParticles. Sorting the copies
// leaves the coins in their own order, which decides which of them are drawn in the first curve.
struct SETTLED
{
    float myY, myX, myZ;
    int myIndex;

    bool operator<(const SETTLED &o) const
    {
        if (myY != o.myY)
            return myY < o.myY;
        if (myX != o.myX)
            return myX < o.myX;
        return myZ < o.myZ;
    }
};
}  // namespace

// Falling sand: from the lowest settled coin up, each is lifted out of a taken cell, then drops
// or slides diagonally down while there is room.
void FIREFLY::settle(PTRLIST<int> &grid)
{
    PTRLIST<SETTLED> snapshot;
    for (int i = 0; i < myParticles.entries(); i++) {
        const PARTICLE &p = myParticles(i);
        if (p.myState != PARTICLE_SETTLED)
            continue;
        SETTLED s;
        // The row plus at most 0.1: coins of one row are handled in changing order, but row 7
        // stays below 7.1 and never mixes with row 8.
        s.myY = (int)p.myY + 0.1f * (float)rand_double();
        s.myX = p.myX;
        s.myZ = p.myZ;
        s.myIndex = i;
        snapshot.append(s);
    }
    snapshot.stableSort();

    for (int i = 0; i < myWidth * myHeight; i++)
        grid(i) = 0;
    auto taken = [&](int c, int r) { return grid(c + r * myWidth) != 0; };

    // The sort puts the lowest coins at the end, so going backwards places the support before what
    // lies on it.
    for (int s = snapshot.entries() - 1; s >= 0; s--) {
        PARTICLE &p = myParticles(snapshot(s).myIndex);
        int cx = clampCell((int)p.myX, myWidth);
        int cy = clampCell((int)p.myY, myHeight);
        // The lift stops at row 0 even if that cell is taken, so a full column can hold several
        // coins in its top cell.
        while (cy > 0 && taken(cx, cy)) {
            p.myY -= 1;
            cy--;
        }
        while (cy < myHeight - 1) {
            if (!taken(cx, cy + 1)) {
                p.myY += 1;
                cy++;
                continue;
            }
            // With the cell below taken, a coin at column 4, row 8 moves to column 3, row 9 if
            // that is free. If both sides are free, chance decides, which keeps the pile from
            // leaning one way.
            bool left = cx > 0 && !taken(cx - 1, cy + 1);
            bool right = cx < myWidth - 1 && !taken(cx + 1, cy + 1);
            if (!left && !right)
                break;
            int step = (left && right) ? (rand_choice(2) ? 1 : -1) : (right ? 1 : -1);
            p.myX += step;
            p.myY += 1;
            cx += step;
            cy++;
        }
        grid(cx + cy * myWidth)++;
    }
}

int FIREFLY::clampCell(int v, int size)
{
    if (v < 0)
        return 0;
    if (v > size - 1)
        return size - 1;
    return v;
}

void FIREFLY::stepFrame(int dt)
{
    // Reads and clears the request in one step, so one made just afterwards is kept for the next
    // frame.
    if (myEmptyNow.exchange(false))
        myParticles.clear();
    // At most one coin a frame: at 20 milliseconds a frame, 100 new coins take at least two
    // seconds to appear. The flag stays up until the count is reached.
    if (myCountDirty) {
        int desired = myDesiredCount;
        if (myParticles.entries() > desired)
            removeParticle();
        else if (myParticles.entries() < desired)
            addNewParticle();
        if (myParticles.entries() == desired)
            myCountDirty = false;
    }

    myParticleCount = myParticles.entries();

    if (myConstant) {
        float ratio = myRatioLiving;
        myMoving = ratio != myLastRatio;
        // A bar is built again only when its ratio changed; the coins, in contrast, get a new
        // texture every frame.
        if (ratio != myLastRatio) {
            FIRETEX *tex = new FIRETEX(myWidth, myHeight);
            tex->buildFromConstant(myHorizontal, ratio, myCurve);
            updateTex(tex);
            myLastRatio = ratio;
        }
        return;
    }
    myMoving = true;

    float s = dt / 1000.0f;
    for (int i = 0; i < myParticles.entries(); i++) {
        PARTICLE &p = myParticles(i);
        if (p.myState == PARTICLE_SETTLED)
            continue;
        // Moves with the old speed before gravity adds to it: with frames of 20 milliseconds, a
        // coin at rest stays put in the first, reaches a speed of 0.4 and moves 0.008 cells in the
        // second.
        p.myX += p.myVX * s;
        p.myY += p.myVY * s;
        p.myZ += p.myVZ * s;
        if (p.myState == PARTICLE_FALLING)
            p.myVY += FIRE_GRAVITY * s;
    }

    PTRLIST<int> grid;
    for (int i = 0; i < myWidth * myHeight; i++)
        grid.append(0);
    // Runs before the landing test, so falling coins meet the pile as it lies now; the grid must
    // already have a number for each cell.
    settle(grid);

    for (int i = 0; i < myParticles.entries(); i++) {
        PARTICLE &p = myParticles(i);
        if (p.myState != PARTICLE_FALLING)
            continue;
        if ((int)p.myY >= myHeight - 1) {
            p.myState = PARTICLE_SETTLED;
            // A fast coin may have gone past the floor in one step, so it is put back on the last
            // row.
            p.myY = (float)(myHeight - 1);
        } else if (grid(clampCell((int)p.myX, myWidth) +
                        clampCell((int)p.myY, myHeight) * myWidth)) {
            // The coin stays inside the taken cell for now; the next settle() lifts it out.
            p.myState = PARTICLE_SETTLED;
        }
    }

    // Built afresh instead of changed in place, since a reader may still hold the previous
    // texture.
    FIRETEX *tex = new FIRETEX(myWidth, myHeight);
    tex->buildFromParticles(myParticles, myCurve, FIRECURVE_HEALTH, myRedCount);
    updateTex(tex);
}

void FIREFLY::mainLoop()
{
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    for (;;) {
        int elapsed =
            (int)std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - last).count();
        if (elapsed < FIRE_FRAME_MS) {
            std::this_thread::sleep_for(std::chrono::milliseconds(FIRE_FRAME_MS - elapsed));
            continue;
        }
        last = clock::now();
        // The real elapsed time is passed on, so coins fall equally fast when frames come late.
        stepFrame(elapsed);
        if (!atRest())
            continue;
        myMoving = false;
        myRestLock.lock();
        // Stored under the same lock as the flag, so getTex() never compares against inputs of an
        // earlier rest.
        myRestInputs = currentInputs();
        myResting = true;
        // Waits in a loop because a condition can wake without cause; getTex() is what clears the
        // flag.
        while (myResting)
            myRestCondition.wait(myRestLock);
        myRestLock.unlock();
        // Time asleep must not count as one step: after 10 seconds a falling coin would gain 200
        // cells per second at once.
        last = clock::now();
    }
}
