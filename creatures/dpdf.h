#pragma once

// A discrete probability distribution over integer damage.  Attacks are never rolled straight
// from dice: the dice and the hit chance become a DPDF and one value is drawn from it, so a miss
// is simply the probability of 0.
//
// Every operation that builds or changes a distribution checks that its probabilities still
// add up to 1; a sum off by more than 0.0001 is a programming error and stops the game.

class DPDF
{
public:
    // The certain value 0.
    DPDF();
    // The certain value v.
    explicit DPDF(int v);
    // Uniform over the integers from a to b inclusive, in either order.
    DPDF(int a, int b);
    DPDF(const DPDF &other);
    DPDF &operator=(const DPDF &other);
    virtual ~DPDF();

    // Shifts every value by n.
    DPDF &operator+=(int n);
    // Becomes the distribution of the sum of one value from each (independent) distribution.
    DPDF &operator+=(const DPDF &other);
    // The distribution happens only with probability p; otherwise the value is 0.
    DPDF &operator*=(double p);

    // One value drawn with rand_double().
    int evaluate() const;
    // The value that the draw r (in [0, 1)) selects: the first whose running sum exceeds r.
    int evaluate(double r) const;

    int getMin() const { return myMin; }
    int getMax() const { return myMax; }
    // 0 outside the range.
    double probability(int v) const;
    // Widens the range to include v; the new cells hold 0.
    void expandRange(int v);

private:
    void checkValid() const;

    int myMin;
    int myMax;
    double *myProb;  // myMax - myMin + 1 cells, myProb[v - myMin]
};
