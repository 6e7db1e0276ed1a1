/*
 * Keeps the probability of each integer in a range as an array indexed from the lowest value, and
 * combines such arrays exactly instead of rolling dice. Dice are built by starting from the bonus
 * and adding one uniform distribution per die; scaling then moves the lost probability to 0.
 * Drawing walks the running sum. Each object owns its array, so operations that change the range
 * replace it.
 */
#include "creatures/dpdf.h"

#include <cmath>

#include "support/check.h"
#include "support/rand.h"

DPDF::DPDF() : DPDF(0) {}

DPDF::DPDF(int v) : myMin(v), myMax(v), myProb(new double[1])
{
    myProb[0] = 1.0;
}

DPDF::DPDF(int a, int b)
{
    if (b < a) {
        int t = a;
        a = b;
        b = t;
    }
    myMin = a;
    myMax = b;
    int n = b - a + 1;
    myProb = new double[n];
    for (int i = 0; i < n; i++)
        myProb[i] = 1.0 / n;
    checkValid();
}

DPDF::DPDF(const DPDF &other)
    : myMin(other.myMin), myMax(other.myMax), myProb(new double[other.myMax - other.myMin + 1])
{
    for (int i = 0; i <= myMax - myMin; i++)
        myProb[i] = other.myProb[i];
}

DPDF &DPDF::operator=(const DPDF &other)
{
    if (this == &other)
        return *this;
    double *prob = new double[other.myMax - other.myMin + 1];
    for (int i = 0; i <= other.myMax - other.myMin; i++)
        prob[i] = other.myProb[i];
    delete[] myProb;
    myProb = prob;
    myMin = other.myMin;
    myMax = other.myMax;
    return *this;
}

DPDF::~DPDF()
{
    delete[] myProb;
}

DPDF &DPDF::operator+=(int n)
{
    myMin += n;
    myMax += n;
    checkValid();
    return *this;
}

// Adds a copy of this distribution for every value of the other, shifted by that value and
// weighted by its probability. Two uniform 1 to 2 distributions give 2, 3 and 4 with 0.25, 0.5 and
// 0.25.
DPDF &DPDF::operator+=(const DPDF &other)
{
    DPDF total(myMin);
    // The starting cell is only a place to grow from, so it must hold nothing. It stays in the
    // range, so getMin can report a value of probability 0.
    total.myProb[0] = 0.0;

    for (int i = other.myMin; i <= other.myMax; i++) {
        DPDF shifted(*this);
        shifted += i;
        double p = other.myProb[i - other.myMin];
        for (int v = 0; v <= shifted.myMax - shifted.myMin; v++)
            shifted.myProb[v] *= p;
        total.expandRange(shifted.myMin);
        total.expandRange(shifted.myMax);
        for (int v = shifted.myMin; v <= shifted.myMax; v++)
            total.myProb[v - total.myMin] += shifted.myProb[v - shifted.myMin];
    }

    delete[] myProb;
    myProb = total.myProb;
    myMin = total.myMin;
    myMax = total.myMax;
    // The array now belongs to this object; otherwise total's destructor would free it.
    total.myProb = nullptr;
    checkValid();
    return *this;
}

DPDF &DPDF::operator*=(double p)
{
    // Guarantees a cell for 0 to receive the remainder.
    expandRange(0);
    for (int v = 0; v <= myMax - myMin; v++)
        myProb[v] *= p;
    myProb[0 - myMin] += 1.0 - p;
    checkValid();
    return *this;
}

int DPDF::evaluate() const
{
    return evaluate(rand_double());
}

int DPDF::evaluate(double r) const
{
    double sum = 0.0;
    for (int v = myMin; v <= myMax; v++) {
        sum += myProb[v - myMin];
        if (r < sum)
            return v;
    }
    // Rounding can leave the full sum just below r.
    return myMax;
}

double DPDF::probability(int v) const
{
    if (v < myMin || v > myMax)
        return 0.0;
    return myProb[v - myMin];
}

void DPDF::expandRange(int v)
{
    if (v < myMin) {
        int n = myMax - v + 1;
        double *prob = new double[n];
        for (int i = 0; i < n; i++)
            prob[i] = 0.0;
        for (int i = myMin; i <= myMax; i++)
            prob[i - v] = myProb[i - myMin];
        delete[] myProb;
        myProb = prob;
        myMin = v;
    }
    if (v > myMax) {
        int n = v - myMin + 1;
        double *prob = new double[n];
        for (int i = 0; i < n; i++)
            prob[i] = 0.0;
        for (int i = myMin; i <= myMax; i++)
            prob[i - myMin] = myProb[i - myMin];
        delete[] myProb;
        myProb = prob;
        myMax = v;
    }
}

void DPDF::checkValid() const
{
    // The tolerance is the single-precision 0.0001.  Written so that a sum of NaN fails too.
    const float tolerance = 0.0001f;
    double sum = 0.0;
    for (int v = 0; v <= myMax - myMin; v++)
        sum += myProb[v];
    if (!(std::fabs(sum - 1.0) <= tolerance))
        KB_ASSERT(false);
}

DPDF DICE::buildDPDF() const
{
    DPDF total(myBonus);
    for (int i = 0; i < myNumDie; i++)
        total += DPDF(1, mySides);
    return total;
}
