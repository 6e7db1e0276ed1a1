/*
 * Checks probability distributions over whole numbers: building them, shifting, adding two
 * together, weighting by a hit chance, making them from dice and drawing values. Most tests
 * flatten the result with cells() and compare it through expectCells(), so the range is tested
 * along with the weights. Drawing is tested first with chosen numbers, whose answers are exact,
 * then with seeded random ones, where only the bounds are.
 */
#include "creatures/dpdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "support/rand.h"

namespace
{

// The distribution as value -> probability, over its whole range (zeros included), so that a
// wrong range shows as well as a wrong probability.
std::map<int, double> cells(const DPDF &d)
{
    std::map<int, double> out;
    for (int v = d.getMin(); v <= d.getMax(); v++)
        out[v] = d.probability(v);
    return out;
}

// Equal sizes plus every expected value found means the two ranges are identical. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void expectCells(const DPDF &d, const std::map<int, double> &expected)
{
    std::map<int, double> got = cells(d);
    ASSERT_EQ(got.size(), expected.size()) << "range " << d.getMin() << ".." << d.getMax();
    for (const auto &cell : expected) {
        ASSERT_TRUE(got.count(cell.first)) << "value " << cell.first;
        EXPECT_NEAR(got[cell.first], cell.second, 1e-12) << "value " << cell.first;
    }
}

}  // namespace

TEST(Dpdf, Construction)
{
    expectCells(DPDF(), {{0, 1.0}});
    expectCells(DPDF(-7), {{-7, 1.0}});
    expectCells(DPDF(1, 3), {{1, 1 / 3.0}, {2, 1 / 3.0}, {3, 1 / 3.0}});
    // Bounds given in reverse describe the same range as 1 to 3.
    expectCells(DPDF(3, 1), {{1, 1 / 3.0}, {2, 1 / 3.0}, {3, 1 / 3.0}});
    expectCells(DPDF(4, 4), {{4, 1.0}});
    EXPECT_EQ(DPDF(5).probability(4), 0.0);
    EXPECT_EQ(DPDF(5).probability(6), 0.0);
}

TEST(Dpdf, CopiesAreDeep)
{
    DPDF a(1, 2);
    DPDF b(a);
    DPDF c(9);
    c = a;
    // Changes the source after both copies were made; a table shared with b or c would show the
    // shift or the halving there.
    a += 10;
    a *= 0.5;
    expectCells(b, {{1, 0.5}, {2, 0.5}});
    expectCells(c, {{1, 0.5}, {2, 0.5}});
    c = c;
    expectCells(c, {{1, 0.5}, {2, 0.5}});
}

TEST(Dpdf, ShiftMovesTheRange)
{
    DPDF d(1, 2);
    d += 3;
    expectCells(d, {{4, 0.5}, {5, 0.5}});
    d += -6;
    expectCells(d, {{-2, 0.5}, {-1, 0.5}});
}

TEST(Dpdf, Convolution)
{
    // The old minimum stays in the range, holding 0, when the other's minimum is positive.
    DPDF a(2);
    a += DPDF(1, 2);
    expectCells(a, {{2, 0.0}, {3, 0.5}, {4, 0.5}});

    DPDF b(1, 2);
    b += DPDF(1, 2);
    // Four equally likely pairs give the sums 2, 3, 3 and 4, hence 0.25, 0.5 and 0.25.
    expectCells(b, {{1, 0.0}, {2, 0.25}, {3, 0.5}, {4, 0.25}});

    DPDF c(0, 1);
    c += DPDF(-1);
    // A negative addend stretches the range downwards: 0 and 1 become -1 and 0.
    expectCells(c, {{-1, 0.5}, {0, 0.5}});
}

TEST(Dpdf, HitChance)
{
    DPDF sure(5);
    sure *= 1.0;
    // The range grows to reach 0, where a miss is counted, even though a chance of 1.0 leaves no
    // weight there.
    expectCells(sure, {{0, 0.0}, {1, 0.0}, {2, 0.0}, {3, 0.0}, {4, 0.0}, {5, 1.0}});

    DPDF negative(-2);
    negative *= 0.25;
    // A quarter of the weight stays on -2 and the missing 0.75 goes to 0.
    expectCells(negative, {{-2, 0.25}, {-1, 0.0}, {0, 0.75}});

    DPDF never(1, 2);
    never *= 0.0;
    EXPECT_DOUBLE_EQ(never.probability(0), 1.0);
}

TEST(Dpdf, DiceDistributions)
{
    // Ranges start at the bonus, not at the lowest possible roll, so 1d2+3 has a cell for 3
    // holding 0. For 2d3, three of the nine rolls make 4, hence 3/9.
    struct
    {
        DICE dice;
        std::map<int, double> expected;
    } cases[] = {
        {{1, 5, 0}, {{0, 0.0}, {1, 0.2}, {2, 0.2}, {3, 0.2}, {4, 0.2}, {5, 0.2}}},
        {{2, 3, 0},
         {{0, 0.0},
          {1, 0.0},
          {2, 1 / 9.0},
          {3, 2 / 9.0},
          {4, 3 / 9.0},
          {5, 2 / 9.0},
          {6, 1 / 9.0}}},
        {{0, 0, 100}, {{100, 1.0}}},
        {{0, 0, 1}, {{1, 1.0}}},
        {{1, 2, 3}, {{3, 0.0}, {4, 0.5}, {5, 0.5}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.dice.myNumDie << "d" << c.dice.mySides << "+" << c.dice.myBonus);
        expectCells(c.dice.buildDPDF(), c.expected);
    }
}

TEST(Dpdf, AttackDistributionsOfTheShippedCreatures)
{
    DPDF avatar = DICE{1, 5, 0}.buildDPDF();
    // Each face keeps 0.2 * 0.5 = 0.1, and the misses put 0.5 on 0.
    avatar *= 50 / 100.0;
    expectCells(avatar, {{0, 0.5}, {1, 0.1}, {2, 0.1}, {3, 0.1}, {4, 0.1}, {5, 0.1}});

    DPDF orc = DICE{0, 0, 100}.buildDPDF();
    orc *= 75 / 100.0;
    EXPECT_DOUBLE_EQ(orc.probability(0), 0.25);
    EXPECT_DOUBLE_EQ(orc.probability(100), 0.75);
    EXPECT_DOUBLE_EQ(orc.probability(50), 0.0);
}

TEST(Dpdf, EvaluatePicksByRunningSum)
{
    DPDF avatar = DICE{1, 5, 0}.buildDPDF();
    avatar *= 0.5;
    struct
    {
        double r;
        // The running sums are 0.5, 0.6, 0.7 and so on up to 1.0: 0.55 is past the first but not
        // the second, which gives 1. The draws avoid the sums themselves, where rounding would
        // decide.
        int value;
    } draws[] = {
        {0.0, 0}, {0.49, 0}, {0.55, 1}, {0.65, 2}, {0.95, 5}, {0.999999, 5},
    };
    for (const auto &d : draws)
        EXPECT_EQ(avatar.evaluate(d.r), d.value) << "r = " << d.r;

    // A draw the rounded sums never pass gives the largest value.
    EXPECT_EQ(DPDF(1, 3).evaluate(1.0), 3);

    DPDF sure(7);
    rand_setseed(11);
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(sure.evaluate(), 7);
    for (int i = 0; i < 200; i++) {
        int v = avatar.evaluate();
        EXPECT_TRUE(v >= 0 && v <= 5) << v;
    }
}

TEST(DpdfDeathTest, BrokenSumStopsTheGame)
{
    DPDF d(1, 3);
    // The statement runs in a child process, so d is still intact for the infinity check below.
    EXPECT_DEATH(d *= std::numeric_limits<double>::quiet_NaN(), "Assertion failed: false");
    EXPECT_DEATH(d *= std::numeric_limits<double>::infinity(), "Assertion failed: false");
}
