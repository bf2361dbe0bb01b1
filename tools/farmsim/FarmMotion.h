#pragma once
// A farm whose users and administrators keep changing it, beside the work
// that moves on by itself: jobs submitted and removed, priorities changed,
// jobs suspended and resumed, workers going down and coming back. Clients'
// lists must follow every one of these, so a farm that only progresses
// leaves most of what they do untried.
#include <random>
#include <string>

class FarmState;

struct FarmMotionCounts {
    long submitted = 0;
    long removed = 0;
    long priorities = 0;
    long suspended = 0;
    long resumed = 0;
    long workersDown = 0;
    long workersUp = 0;
};

class FarmMotion {
public:
    // The kinds, one bit each; kAll is every kind.
    enum Kind {
        kSubmit = 1,
        kRemove = 2,
        kPriority = 4,
        kStatus = 8,
        kWorkers = 16,
        kAll = 31,
    };

    FarmMotion(double perSecond, int kinds, unsigned seed)
        : perSecond_(perSecond), kinds_(kinds), random_(seed) {}

    // The kind bits of a comma list ("submit,remove,priority,status,workers"
    // or "all"); 0 when a word is none of them.
    static int kindsOf(const std::string& list);

    // The changes due after `seconds` more (at perSecond a second; the
    // fraction is carried), made on the farm. The caller holds its lock.
    int step(FarmState& state, double seconds);
    // One change of a kind drawn from the chosen ones.
    void change(FarmState& state);

    const FarmMotionCounts& counts() const { return counts_; }
    std::string countsText() const;

private:
    int draw(int below) {
        return below <= 1 ? 0 : std::uniform_int_distribution<int>(0, below - 1)(random_);
    }

    double perSecond_;
    int kinds_;
    std::mt19937 random_;
    double carry_ = 0;
    FarmMotionCounts counts_;
};
