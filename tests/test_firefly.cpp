// Fire textures and their animators.  Frames are stepped by hand on an animator without a
// thread; one test runs a real animator thread against the interface thread's drawing.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <vector>
#include <thread>

#include <libtcod.hpp>

#include "support/rand.h"
#include "ui/firefly.h"
#include "ui/gfxengine.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{

// The channels are ints rather than unsigned char, so a failed comparison prints them as numbers
// and not as characters.
struct RGB
{
    int r, g, b;
    bool operator==(const RGB &o) const { return r == o.r && g == o.g && b == o.b; }
};

// googletest finds this operator through the argument's type and uses it to print both colours
// when an EXPECT_EQ on them fails.
std::ostream &operator<<(std::ostream &os, const RGB &c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

RGB curve(FireCurve c, float t)
{
    unsigned char rgb[3];
    FIRETEX::firecurve(c, t, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

// Copies the three bytes out of the texture, so the result stays valid after the texture is given
// back.
RGB cell(const FIRETEX *tex, int c, int r)
{
    const unsigned char *rgb = tex->getRGB(c, r);
    return {rgb[0], rgb[1], rgb[2]};
}

// Tells an unlit cell from a lit one. This works for gold coins because the gold curve starts at
// (128, 128, 0), so even a coin at t = 0 is not black.
bool black(const FIRETEX *tex, int c, int r)
{
    return cell(tex, c, r) == RGB{0, 0, 0};
}

// A texture held for the test and given back at the end of the scope.
class HELDTEX
{
public:
    // Takes over a reference the caller already has and adds none. A texture from getTex() is
    // passed in as it is, while one made with new gets an incRef() right after.
    explicit HELDTEX(FIRETEX *tex) : myTex(tex) {}
    ~HELDTEX() { myTex->decRef(); }
    FIRETEX *operator->() const { return myTex; }
    FIRETEX *get() const { return myTex; }

private:
    FIRETEX *myTex;
};

// Without a thread the stack changes only when the test calls stepFrame(), so the checks between
// frames are repeatable.
std::unique_ptr<FIREFLY> coinStack()
{
    return std::make_unique<FIREFLY>(0, 20, 50, FIRECURVE_GOLD, false, FIREFLY::NOTHREAD());
}

// Every coin rests on its own cell, on the bottom row or on a coin below with no free cell to
// slide to.
void expectRestingPile(const FIREFLY &fire, int width, int height)
{
    // One counter per cell, row by row: cell (c, r) is at c + r * width.
    std::vector<int> grid(width * height, 0);
    for (int i = 0; i < fire.particles().entries(); i++) {
        const PARTICLE &p = fire.particles()(i);
        ASSERT_EQ(p.myState, PARTICLE_SETTLED);
        int c = (int)p.myX, r = (int)p.myY;
        // Checked before the grid is indexed. A failed ASSERT leaves only this helper; the calling
        // test goes on.
        ASSERT_TRUE(c >= 0 && c < width && r >= 0 && r < height) << c << "," << r;
        EXPECT_EQ(++grid[c + r * width], 1) << "two coins in " << c << "," << r;
    }
    // The bottom row is left out: its coins rest on the floor, and r + 1 would lie outside the
    // grid.
    for (int r = 0; r < height - 1; r++) {
        for (int c = 0; c < width; c++) {
            if (!grid[c + r * width])
                continue;
            // The side walls count as taken, so a coin in column 0 needs only the cells below it
            // and below right of it to be filled.
            auto taken = [&](int x, int y) {
                return x < 0 || x >= width || grid[x + y * width] != 0;
            };
            EXPECT_TRUE(taken(c, r + 1) && taken(c - 1, r + 1) && taken(c + 1, r + 1))
                << "coin at " << c << "," << r << " could still fall";
        }
    }
}

}  // namespace

TEST(FireCurve, RampsAndColdEnds)
{
    struct CASE
    {
        FireCurve curve;
        float t;
        RGB rgb;
    };
    // The rows include both ends of the gold ramp and a t below zero, which must give black just
    // as zero does. Halves are cut, not rounded: grey at 0.5 is 127, from 127.5.
    const CASE cases[] = {
        {FIRECURVE_FIRE, 0.0f, {0, 0, 0}},        {FIRECURVE_FIRE, 1.0f, {255, 255, 84}},
        {FIRECURVE_COLDFIRE, 0.5f, {0, 84, 255}}, {FIRECURVE_GREY, 0.5f, {127, 127, 127}},
        {FIRECURVE_HEALTH, 0.0f, {0, 0, 0}},      {FIRECURVE_HEALTH, 0.5f, {255, 84, 0}},
        {FIRECURVE_MANA, -0.2f, {0, 0, 0}},       {FIRECURVE_MANA, 0.25f, {0, 0, 192}},
        {FIRECURVE_GOLD, 0.0f, {128, 128, 0}},    {FIRECURVE_GOLD, 1.0f, {255, 255, 169}},
        {FIRECURVE_POISON, 0.0f, {0, 0, 0}},      {FIRECURVE_POISON, 0.5f, {42, 255, 42}},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(curve(c.curve, c.t), c.rgb) << "curve " << (int)c.curve << " at " << c.t;
}

TEST(FireTex, ConstantBarFillsFromTheHotEnd)
{
    HELDTEX bar(new FIRETEX(80, 1));
    bar->incRef();
    bar->buildFromConstant(true, 1.0f, FIRECURVE_HEALTH);
    EXPECT_TRUE(black(bar.get(), 0, 0)) << "t = 0 at the cold end is black";
    for (int c = 1; c < 80; c++)
        EXPECT_FALSE(black(bar.get(), c, 0)) << c;
    // The ramp runs to 1.5 over the whole width, so t passes 1 near the hot end: cell 79 has 79 /
    // 80 * 1.5 = 1.48.
    EXPECT_EQ(cell(bar.get(), 79, 0), curve(FIRECURVE_HEALTH, 79 / 80.0f * 1.5f));

    // A lower ratio blanks cells from the cold end and does not squeeze the ramp: at 0.5 the first
    // 80 * 0.5 = 40 cells go black and cell 40 is the first one lit.
    bar->buildFromConstant(true, 0.5f, FIRECURVE_HEALTH);
    for (int c = 0; c < 40; c++)
        EXPECT_TRUE(black(bar.get(), c, 0)) << c;
    EXPECT_FALSE(black(bar.get(), 40, 0));

    bar->buildFromConstant(true, 0.0f, FIRECURVE_HEALTH);
    for (int c = 0; c < 80; c++)
        EXPECT_TRUE(black(bar.get(), c, 0)) << c;

    HELDTEX stack(new FIRETEX(20, 48));
    stack->incRef();
    // Upright, the fill grows from the bottom row: a quarter of 48 rows is 12, so rows 36 to 47
    // are lit and row 35 is not. Gold has no black of its own, so black there means the cell was
    // left unfilled.
    stack->buildFromConstant(false, 0.25f, FIRECURVE_GOLD);
    EXPECT_TRUE(black(stack.get(), 5, 35));
    EXPECT_EQ(cell(stack.get(), 5, 36), curve(FIRECURVE_GOLD, 36 / 48.0f * 1.5f));
    EXPECT_EQ(cell(stack.get(), 19, 47), cell(stack.get(), 0, 47));
}

TEST(FireTex, ParticlesColourTheirCells)
{
    PTRLIST<PARTICLE> coins;
    PARTICLE p;
    p.myUID = 7;
    p.myX = 2.5f;
    p.myY = 3.9f;
    coins.append(p);
    p.myUID = 8;
    // Only the changed fields are set again; myY is still 3.9, so this particle belongs in cell
    // (4, 3).
    p.myX = 4.0f;
    coins.append(p);
    p.myX = 30.0f;  // off the texture
    coins.append(p);
    HELDTEX tex(new FIRETEX(10, 5));
    tex->incRef();
    // The last argument is how many particles, counted from the front of the list, take the second
    // curve. Here that is UID 7 alone.
    tex->buildFromParticles(coins, FIRECURVE_GOLD, FIRECURVE_HEALTH, 1);
    // The shade comes from the low byte of the hashed UID, scaled to 0..1, so a particle keeps its
    // shade wherever it moves.
    float t7 = (rand_wanginthash(7) & 0xff) / 255.0f;
    float t8 = (rand_wanginthash(8) & 0xff) / 255.0f;
    // Positions are cut to whole cells: (2.5, 3.9) colours (2, 3), where rounding would give row
    // 4.
    EXPECT_EQ(cell(tex.get(), 2, 3), curve(FIRECURVE_HEALTH, t7)) << "the first count burn red";
    EXPECT_EQ(cell(tex.get(), 4, 3), curve(FIRECURVE_GOLD, t8));
    EXPECT_TRUE(black(tex.get(), 3, 3));
}

TEST(FireTex, BrightCellsTurnTheTextBlack)
{
    TCODConsole::initRoot(80, 50, "Korbalund", false);
    HELDTEX tex(new FIRETEX(2, 1));
    tex->incRef();
    PTRLIST<PARTICLE> none;
    // An empty list gives an all black texture, so the two bytes written below are the only colour
    // in it.
    tex->buildFromParticles(none, FIRECURVE_GOLD, FIRECURVE_GOLD, 0);
    unsigned char *c0 = const_cast<unsigned char *>(tex->getRGB(0, 0));
    unsigned char *c1 = const_cast<unsigned char *>(tex->getRGB(1, 0));
    c0[0] = 200;
    c1[0] = 128;
    gfx_printchar(5, 5, 'A', ATTR_WHITE);
    gfx_printchar(6, 5, 'B', ATTR_WHITE);
    // Texture cell (0, 0) lands on console cell (5, 5) and (1, 0) on (6, 5), over the letters
    // printed just before. Only the colours change; the letter must survive.
    tex->redraw(5, 5);
    TCODColor b0 = TCODConsole::root->getCharBackground(5, 5);
    TCODColor f0 = TCODConsole::root->getCharForeground(5, 5);
    TCODColor f1 = TCODConsole::root->getCharForeground(6, 5);
    EXPECT_EQ(b0.r, 200);
    EXPECT_EQ(f0.r, 0) << "(200, 0, 0) is bright";
    EXPECT_EQ(f1.r, 255) << "(128, 0, 0) is not";
    EXPECT_EQ(TCODConsole::root->getChar(5, 5), 'A');
}

TEST(FireFly, CoinsFallAndPileUp)
{
    std::unique_ptr<FIREFLY> fire = coinStack();
    fire->myDesiredCount = 10;
    fire->myCountDirty = true;
    for (int frame = 1; frame <= 10; frame++) {
        fire->stepFrame(20);
        EXPECT_EQ(fire->particles().entries(), frame) << "one new coin per frame";
    }
    EXPECT_FALSE(fire->myCountDirty);
    // Coins are appended, so index 0 has been falling longest and index 9 has only just appeared.
    const PARTICLE &first = fire->particles()(0);
    EXPECT_GT(first.myVY, fire->particles()(9).myVY) << "coins fall faster and faster";
    EXPECT_GT(first.myY, fire->particles()(9).myY);

    for (int frame = 0; frame < 200; frame++)
        fire->stepFrame(20);
    expectRestingPile(*fire, 20, 50);

    // Shrinking is gradual as well: one coin goes per frame, from 10 down to 5.
    fire->myDesiredCount = 5;
    fire->myCountDirty = true;
    for (int frame = 1; frame <= 5; frame++) {
        fire->stepFrame(20);
        EXPECT_EQ(fire->particles().entries(), 10 - frame);
    }
    // One more frame has to be enough for the coins left to come to rest again.
    fire->stepFrame(20);
    expectRestingPile(*fire, 20, 50);

    HELDTEX tex(fire->getTex());
    int lit = 0;
    for (int r = 0; r < 50; r++)
        for (int c = 0; c < 20; c++)
            lit += !black(tex.get(), c, r);
    EXPECT_EQ(lit, 5) << "one cell per coin";
}

TEST(FireFly, PileSlidesSideways)
{
    // Six coins in a space three wide make exactly two full rows. With a gap in the bottom row at
    // most three coins could rest, two below and one in the corner above.
    auto fire = std::make_unique<FIREFLY>(0, 3, 4, FIRECURVE_GOLD, false, FIREFLY::NOTHREAD());
    fire->myDesiredCount = 6;
    fire->myCountDirty = true;
    for (int frame = 0; frame < 300; frame++)
        fire->stepFrame(20);
    ASSERT_EQ(fire->particles().entries(), 6);
    expectRestingPile(*fire, 3, 4);
    int bottom = 0;
    // The comparison binds tighter than the addition, so each coin in row 3, the lowest of four,
    // adds one.
    for (int i = 0; i < 6; i++)
        bottom += (int)fire->particles()(i).myY == 3;
    EXPECT_EQ(bottom, 3) << "the bottom row fills before anything rests above it";
}

TEST(FireFly, DeadAdventurersRedden)
{
    std::unique_ptr<FIREFLY> fire = coinStack();
    fire->myDesiredCount = 12;
    fire->myCountDirty = true;
    fire->myRedCount = 10;
    for (int frame = 0; frame < 300; frame++)
        fire->stepFrame(20);
    HELDTEX tex(fire->getTex());
    for (int i = 0; i < 12; i++) {
        const PARTICLE &p = fire->particles()(i);
        float t = (rand_wanginthash((unsigned)p.myUID) & 0xff) / 255.0f;
        // By now each coin has a cell to itself, so the cell's colour is that of one coin. Red
        // goes by place in the list: the first ten of twelve.
        EXPECT_EQ(cell(tex.get(), (int)p.myX, (int)p.myY),
                  curve(i < 10 ? FIRECURVE_HEALTH : FIRECURVE_GOLD, t))
            << "coin " << i;
    }
}

TEST(FireFly, ConstantModeRebuildsOnChangeOnly)
{
    auto health = std::make_unique<FIREFLY>(0, 80, 1, FIRECURVE_HEALTH, true, FIREFLY::NOTHREAD());
    health->myConstant = true;
    health->setRatioLiving(0.5f);
    health->stepFrame(20);
    // Held by hand up to the end of the test, because the checks below compare later textures with
    // it.
    FIRETEX *first = health->getTex();
    EXPECT_TRUE(black(first, 39, 0));
    EXPECT_EQ(cell(first, 60, 0), curve(FIRECURVE_HEALTH, 60 / 80.0f * 1.5f));

    health->stepFrame(20);
    FIRETEX *same = health->getTex();
    EXPECT_EQ(same, first) << "no change, no new texture";
    // The second getTex() added a reference of its own to the same texture, which is given back
    // separately.
    same->decRef();

    // Becoming poisoned: the curve changes and the last ratio is forgotten.
    health->myCurve = FIRECURVE_POISON;
    // No real ratio is -1, so the next frame sees a change and rebuilds although the ratio is
    // still 0.5.
    health->myLastRatio = -1;
    health->stepFrame(20);
    HELDTEX poisoned(health->getTex());
    // Comparing addresses means something only while the first texture is held; once freed, its
    // address could be used again.
    EXPECT_NE(poisoned.get(), first);
    EXPECT_EQ(cell(poisoned.get(), 60, 0), curve(FIRECURVE_POISON, 60 / 80.0f * 1.5f));
    EXPECT_EQ(cell(first, 60, 0), curve(FIRECURVE_HEALTH, 60 / 80.0f * 1.5f))
        << "a drawer keeps its old texture intact";
    first->decRef();
}

// The animator's own thread against the interface thread: settings written every frame,
// textures taken, drawn from and given back.
TEST(FireFly, ThreadExchangesTexturesSafely)
{
    // Without the NOTHREAD argument the animator runs on its own thread, so from here on frames
    // are not stepped by the test.
    FIREFLY *coins = new FIREFLY(0, 20, 50, FIRECURVE_GOLD, false);
    FIREFLY *bar = new FIREFLY(0, 80, 1, FIRECURVE_HEALTH, true);
    bar->myConstant = true;
    bar->myLastRatio = -1;
    for (int i = 0; i < 300; i++) {
        // Halfway through, the target drops from 40 to 20, so the thread has to both add and
        // remove coins while textures are being read.
        coins->myDesiredCount = i < 150 ? 40 : 20;
        coins->myCountDirty = true;
        coins->myRedCount = 5;
        bar->setRatioLiving(i < 150 ? 1.0f : 0.5f);
        FIRETEX *a = coins->getTex();
        FIRETEX *b = bar->getTex();
        int lit = 0;
        for (int r = 0; r < a->getHeight(); r++)
            for (int c = 0; c < a->getWidth(); c++)
                lit += !black(a, c, r);
        // The count asked for is at most 40 and a coin lights one cell at most. The exact number
        // depends on how far the thread has got.
        EXPECT_LE(lit, 40);
        EXPECT_EQ(b->getWidth(), 80);
        a->decRef();
        b->decRef();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Let the bar catch up with the last setting, however slow the machine.
    bool halfLit = false;
    // Polls up to 5000 times with a millisecond's sleep between tries, so a slow machine has at
    // least five seconds before the test fails.
    for (int wait = 0; wait < 5000 && !halfLit; wait++) {
        HELDTEX b(bar->getTex());
        // This edge belongs to ratio 0.5 alone: on the full bar shown earlier, cell 39 would be
        // lit too.
        halfLit = black(b.get(), 39, 0) && !black(b.get(), 40, 0);
        if (!halfLit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(halfLit);
}

#pragma GCC diagnostic pop
