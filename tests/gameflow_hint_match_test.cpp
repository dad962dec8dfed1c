// The unit hint's match against the plain exhaustive search it stands for: on small random
// layouts both must give every unit the same record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <random>
#include <vector>

#include "interface/SolutionMatch.h"

namespace {

using gameflow::kNearRecord;

// The search as first written: records in order, each trying the free units near it in unit
// order (none only when no such unit is free); of equal totals the last found stands. Then
// the records left over take the units left over, the first least total standing.
class Exhaustive {
public:
    Exhaustive(int n, const std::vector<float>& d) : n_(n), d_(d), trial_(n, -1), first_(n, -1), second_(n, -1) {}

    // The record that unit gets, -1 none.
    std::vector<int> recordPerUnit() {
        best_ = FLT_MAX;
        searchFirst(0, 0.0f);
        std::vector<char> used(static_cast<std::size_t>(n_), 0);
        for (int r = 0; r < n_; ++r)
            if (first_[r] != -1) used[static_cast<std::size_t>(first_[r])] = 1;
        std::fill(trial_.begin(), trial_.end(), -1);
        best_ = FLT_MAX;
        searchSecond(0, 0.0f, used);
        std::vector<int> out(static_cast<std::size_t>(n_), -1);
        for (int k = 0; k < n_; ++k) {
            for (int r = 0; r < n_ && out[k] < 0; ++r)
                if (first_[r] == k) out[k] = r;
            for (int r = 0; r < n_ && out[k] < 0; ++r)
                if (second_[r] == k) out[k] = r;
        }
        return out;
    }

private:
    float d(int r, int k) const { return d_[static_cast<std::size_t>(r * n_ + k)]; }
    void searchFirst(int r, float total) {
        if (total > best_) return;
        if (r == n_) {
            best_ = total;
            first_ = trial_;
            return;
        }
        bool any = false;
        for (int k = 0; k < n_; ++k) {
            if (std::find(trial_.begin(), trial_.begin() + r, k) != trial_.begin() + r || d(r, k) > kNearRecord) continue;
            any = true;
            trial_[r] = k;
            searchFirst(r + 1, total + d(r, k));
        }
        trial_[r] = -1;
        if (!any) searchFirst(r + 1, total + kNearRecord);
    }
    void searchSecond(int r, float total, std::vector<char>& used) {
        if (total >= best_) return;
        if (r == n_) {
            best_ = total;
            second_ = trial_;
            return;
        }
        if (first_[r] != -1) {
            trial_[r] = first_[r];
            searchSecond(r + 1, total + d(r, first_[r]), used);
            return;
        }
        for (int k = 0; k < n_; ++k) {
            if (used[k]) continue;
            used[k] = 1;
            trial_[r] = k;
            searchSecond(r + 1, total + d(r, k), used);
            used[k] = 0;
        }
        trial_[r] = -1;
    }

    int n_;
    const std::vector<float>& d_;
    std::vector<int> trial_, first_, second_;
    float best_ = FLT_MAX;
};

std::vector<int> recordPerUnit(int n, const std::vector<float>& d) {
    const gameflow::SolutionMatch m = gameflow::matchSolution(n, d.data());
    EXPECT_FALSE(m.capped) << "a small layout is matched in full";
    std::vector<int> out(static_cast<std::size_t>(n), -1);
    for (int k = 0; k < n; ++k) {
        for (int r = 0; r < n && out[k] < 0; ++r)
            if (m.firstMatch[r] == k) out[k] = r;
        for (int r = 0; r < n && out[k] < 0; ++r)
            if (m.secondMatch[r] == k) out[k] = r;
    }
    return out;
}

// Squared distances between n records and n units at random points of a square field whose
// side puts near pairs (squared distance 5000 or less) anywhere from rare to everywhere.
std::vector<float> randomTable(std::mt19937& random, int n, float side) {
    std::uniform_real_distribution<float> at(0.0f, side);
    std::vector<float> rx(n), ry(n), ux(n), uy(n);
    for (int i = 0; i < n; ++i) {
        rx[i] = at(random), ry[i] = at(random), ux[i] = at(random), uy[i] = at(random);
    }
    std::vector<float> d(static_cast<std::size_t>(n * n));
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k) d[static_cast<std::size_t>(r * n + k)] = (rx[r] - ux[k]) * (rx[r] - ux[k]) + (ry[r] - uy[k]) * (ry[r] - uy[k]);
    return d;
}

TEST(HintMatch, GivesEveryUnitTheRecordTheExhaustiveSearchGives) {
    std::mt19937 random(17);
    const float sides[] = {60.0f, 120.0f, 200.0f, 300.0f, 500.0f};
    int compared = 0;
    for (int n = 1; n <= 8; ++n)
        for (float side : sides)
            for (int trial = 0; trial < 40; ++trial) {
                const std::vector<float> d = randomTable(random, n, side);
                SCOPED_TRACE(testing::Message() << n << " units in a field of " << side << ", layout " << trial);
                ASSERT_EQ(recordPerUnit(n, d), Exhaustive(n, d).recordPerUnit());
                ++compared;
            }
    EXPECT_EQ(compared, 8 * 5 * 40);
}

// Where the order rule decides: record 0 must take the one unit near it, though record 1
// stands nearer to that unit; record 1 then gets the far unit in the second pass.
TEST(HintMatch, ARecordTakesAFreeUnitNearItEvenWhenALaterRecordStandsNearer) {
    const float far = 90000.0f;
    const std::vector<float> d = {4000.0f, far, 100.0f, far + 1.0f};
    const gameflow::SolutionMatch m = gameflow::matchSolution(2, d.data());
    EXPECT_EQ(m.firstMatch, (std::vector<int>{0, -1}));
    EXPECT_EQ(m.secondMatch, (std::vector<int>{0, 1}));
    EXPECT_FALSE(m.capped);
}

TEST(HintMatch, SixtyFourUnitsAreMatchedWithinTheCap) {
    std::mt19937 random(64);
    for (float side : {100.0f, 400.0f, 800.0f, 1600.0f}) {
        const std::vector<float> d = randomTable(random, 64, side);
        const gameflow::SolutionMatch m = gameflow::matchSolution(64, d.data());
        EXPECT_FALSE(m.capped) << "field " << side;
        std::vector<int> units = m.secondMatch;
        std::sort(units.begin(), units.end());
        std::vector<int> all(64);
        for (int i = 0; i < 64; ++i) all[i] = i;
        EXPECT_EQ(units, all) << "every unit gets one record, field " << side;
    }
}

}  // namespace
