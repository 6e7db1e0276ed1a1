#pragma once

// Animated colour fields.  A FIRETEX is a grid of background colours; a FIREFLY animates one
// on a thread of its own, either as a bar filled to a fraction (constant mode) or as coins
// that fall and pile up like sand (particle mode).  The animator threads never draw: the
// interface thread takes the latest texture with getTex(), draws it and gives it back.

#include <atomic>

#include "support/ptrlist.h"
#include "support/thread.h"

enum FireCurve
{
    FIRECURVE_FIRE,
    FIRECURVE_COLDFIRE,
    FIRECURVE_GREY,
    FIRECURVE_HEALTH,
    FIRECURVE_MANA,
    FIRECURVE_GOLD,
    FIRECURVE_POISON,
    NUM_FIRECURVES
};

struct PARTICLE
{
    PARTICLE();

    float myX, myY, myZ;     // cells; y grows downwards
    float myVX, myVY, myVZ;  // cells per second
    int myState;
    int myUID;  // fixes the particle's colour for its life
};

enum PARTICLE_STATE
{
    PARTICLE_FALLING = 1,
    PARTICLE_SETTLED = 2
};

// Reference counted: the animator holds one count on its current texture, every drawer that
// took it with FIREFLY::getTex() holds another until it calls decRef().
class FIRETEX
{
public:
    FIRETEX(int width, int height);

    FIRETEX(const FIRETEX &) = delete;
    FIRETEX &operator=(const FIRETEX &) = delete;

    void incRef();
    // The call that drops the count to 0 or below deletes the texture.
    void decRef();

    static void firecurve(FireCurve curve, float t, unsigned char *rgb);

    void buildFromConstant(bool horizontal, float fraction, FireCurve curve);
    void buildFromParticles(const PTRLIST<PARTICLE> &particles, FireCurve curve,
                            FireCurve firstCurve, int firstCount);

    // Interface thread: sets the backgrounds of the covered cells, and black foregrounds over
    // bright cells so that text stays readable.
    void redraw(int x, int y) const;

    int getWidth() const { return myWidth; }
    int getHeight() const { return myHeight; }
    // The three colour bytes of a cell.
    const unsigned char *getRGB(int c, int r) const;

private:
    ~FIRETEX();

    std::atomic<int> myRefCount;
    unsigned char *myRGB;
    int myWidth, myHeight;
};

class FIREFLY
{
public:
    // Starts the animator's thread at once; it runs for the rest of the program.
    FIREFLY(int count, int width, int height, FireCurve curve, bool horizontal);

    FIREFLY(const FIREFLY &) = delete;
    FIREFLY &operator=(const FIREFLY &) = delete;

    void setRatioLiving(float ratio);

    // The latest texture with a count added for the caller, who must decRef() it.  Taking it
    // is what keeps the animator awake: one whose texture nobody takes, or whose picture is
    // at rest, sleeps until a drawer takes the texture while something it shows has changed.
    FIRETEX *getTex();
    // The last frames changed the picture (falling coins, a bar being rebuilt).
    bool isMoving() const { return myMoving; }
    void updateTex(FIRETEX *tex);

    // The animator's work, also callable by hand on a FIREFLY whose thread has not been
    // started (see the testing constructor below).
    void addNewParticle();
    void removeParticle();
    // One frame of dt milliseconds.
    void stepFrame(int dt);
    const PTRLIST<PARTICLE> &particles() const { return myParticles; }

    // The animator's loop; never returns.
    void mainLoop();
    // Whether stepping on would change nothing the texture shows, or nobody draws it.
    bool atRest() const;

    // Settings written by the world screen every frame and read by the animator each frame.
    std::atomic<FireCurve> myCurve;
    std::atomic<float> myRatioLiving;
    std::atomic<float> myLastRatio;  // fraction of the last bar; -1 forces a rebuild
    std::atomic<bool> myCountDirty;
    std::atomic<int> myDesiredCount;
    std::atomic<bool> myConstant;
    std::atomic<int> myRedCount;  // this many first particles burn in the health red
    // Set by the drawer when a new game begins: the animator drops every particle at its next
    // frame, so the pile starts empty instead of draining coin by coin.
    std::atomic<bool> myEmptyNow;

    // For tests: an animator whose thread is not started, driven by stepFrame().
    struct NOTHREAD
    {
    };
    FIREFLY(int count, int width, int height, FireCurve curve, bool horizontal, NOTHREAD);
    // Only an animator without a thread can go; the others live as long as the program.
    ~FIREFLY();

private:
    void init(int count, int width, int height, FireCurve curve, bool horizontal);
    // Settles the pile and leaves in grid the number of coins resting in each cell.
    void settle(PTRLIST<int> &grid);
    static int clampCell(int v, int size);

    // What the picture at rest was made from; a drawer that sees other inputs wakes the
    // animator.
    struct INPUTS
    {
        bool myConstant;
        FireCurve myCurve;
        float myRatio;
        int myDesired;
        int myRed;
        bool myEmpty;
        bool operator==(const INPUTS &o) const;
    };
    INPUTS currentInputs() const;

    THREAD *myThread;
    std::atomic<bool> myMoving;
    std::atomic<long> myLastTaken;  // ms of the last getTex, -1 never
    LOCK myRestLock;
    CONDITION myRestCondition;
    bool myResting;       // guarded by myRestLock
    INPUTS myRestInputs;  // guarded by myRestLock
    std::atomic<int> myParticleCount;
    PTRLIST<PARTICLE> myParticles;
    FIRETEX *myTex;
    LOCK myTexLock;
    int myWidth, myHeight;
    bool myHorizontal;
};

void *fire_threadstarter(void *firefly);
