#include "interface/SolutionMatch.h"

#include <algorithm>
#include <cfloat>
#include <limits>
#include <numeric>

namespace gameflow {
namespace {

// Branch-and-bound nodes one group of the first pass may visit; each costs one assignment.
constexpr int kNodeCap = 2000;
// Bounds are exact sums; floats add them up in another order, so a bound must beat the best
// by this much (relative) before it cuts a branch that might tie.
constexpr double kBoundSlack = 1e-6;

// The least-cost assignment of rows to distinct columns (rows <= columns), by the Hungarian
// method with potentials; cost is row-major. The column of each row lands in rowColumn.
double assign(int rows, int columns, const std::vector<double>& cost, std::vector<int>& rowColumn) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> u(static_cast<std::size_t>(rows) + 1, 0.0), v(static_cast<std::size_t>(columns) + 1, 0.0);
    std::vector<int> p(static_cast<std::size_t>(columns) + 1, 0), way(static_cast<std::size_t>(columns) + 1, 0);
    std::vector<double> minv(static_cast<std::size_t>(columns) + 1);
    std::vector<char> used(static_cast<std::size_t>(columns) + 1);
    for (int i = 1; i <= rows; ++i) {
        p[0] = i;
        int j0 = 0;
        std::fill(minv.begin(), minv.end(), inf);
        std::fill(used.begin(), used.end(), 0);
        do {
            used[j0] = 1;
            const int i0 = p[j0];
            double delta = inf;
            int j1 = 0;
            for (int j = 1; j <= columns; ++j) {
                if (used[j]) continue;
                const double cur = cost[static_cast<std::size_t>(i0 - 1) * columns + (j - 1)] - u[i0] - v[j];
                if (cur < minv[j]) {
                    minv[j] = cur;
                    way[j] = j0;
                }
                if (minv[j] < delta) {
                    delta = minv[j];
                    j1 = j;
                }
            }
            for (int j = 0; j <= columns; ++j) {
                if (used[j]) {
                    u[p[j]] += delta;
                    v[j] -= delta;
                } else {
                    minv[j] -= delta;
                }
            }
            j0 = j1;
        } while (p[j0] != 0);
        do {
            const int j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0);
    }
    rowColumn.assign(static_cast<std::size_t>(rows), -1);
    double total = 0.0;
    for (int j = 1; j <= columns; ++j)
        if (p[j] != 0) {
            rowColumn[p[j] - 1] = j - 1;
            total += cost[static_cast<std::size_t>(p[j] - 1) * columns + (j - 1)];
        }
    return total;
}

// The first pass over one group: its records (in record order) and units, which are near
// only each other. Depth-first over the records as the order rule serves them, each node
// bounded by the assignment without the rule; a bound whose assignment keeps the rule is that
// branch's best and ends it.
class FirstPass {
public:
    FirstPass(std::size_t stride, const float* d, const std::vector<int>& records, const std::vector<int>& units)
        : stride_(stride), d_(d), records_(records), units_(units), used_(units.size(), 0), trial_(records.size(), -1) {}

    // Global unit per record of the group (-1 none) into match; true when capped.
    bool solve(std::vector<int>& match) {
        visit(0, 0.0f);
        for (std::size_t i = 0; i < records_.size(); ++i)
            match[static_cast<std::size_t>(records_[i])] = best_[i] < 0 ? -1 : units_[static_cast<std::size_t>(best_[i])];
        return capped_;
    }

private:
    float dist(std::size_t i, std::size_t k) const {
        return d_[static_cast<std::size_t>(records_[i]) * stride_ + static_cast<std::size_t>(units_[k])];
    }
    bool near(std::size_t i, std::size_t k) const { return dist(i, k) <= kNearRecord; }

    void keep(const std::vector<int>& trial, float total) {
        if (total > bestTotal_) return;  // of equal totals the later one stands
        bestTotal_ = total;
        best_ = trial;
    }

    void visit(std::size_t i, float total) {
        if (total > bestTotal_) return;
        if (i == records_.size()) {
            keep(trial_, total);
            return;
        }
        if (++nodes_ > kNodeCap && !best_.empty()) {
            capped_ = true;
            return;
        }
        // The bound: the records from i on take free units at their distance, far ones and
        // none alike at kNearRecord, in any order.
        std::vector<std::size_t> free;
        for (std::size_t k = 0; k < units_.size(); ++k)
            if (!used_[k]) free.push_back(k);
        const int rows = static_cast<int>(records_.size() - i);
        const int columns = static_cast<int>(free.size()) + rows;  // the last rows columns are "none"
        std::vector<double> cost(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), kNearRecord);
        for (int r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < free.size(); ++c)
                cost[static_cast<std::size_t>(r) * columns + c] = std::min(dist(i + r, free[c]), kNearRecord);
        std::vector<int> column;
        const double bound = assign(rows, columns, cost, column);
        if (bestTotal_ < FLT_MAX && total + bound > bestTotal_ * (1.0 + kBoundSlack)) return;

        // The bound's assignment as units (-1 none), and whether it keeps the order rule: a
        // record without a unit has every unit near it taken by an earlier record.
        std::vector<int> relaxed(static_cast<std::size_t>(rows), -1);
        std::vector<int> takenBy(units_.size(), -1);
        for (std::size_t k = 0; k < units_.size(); ++k)
            if (used_[k]) takenBy[k] = -2;  // by a record before i
        for (int r = 0; r < rows; ++r) {
            const int c = column[static_cast<std::size_t>(r)];
            if (c >= 0 && c < static_cast<int>(free.size()) && near(i + r, free[static_cast<std::size_t>(c)])) {
                relaxed[static_cast<std::size_t>(r)] = static_cast<int>(free[static_cast<std::size_t>(c)]);
                takenBy[free[static_cast<std::size_t>(c)]] = r;
            }
        }
        bool keepsRule = true;
        for (int r = 0; r < rows && keepsRule; ++r) {
            if (relaxed[static_cast<std::size_t>(r)] >= 0) continue;
            for (std::size_t k = 0; k < units_.size() && keepsRule; ++k)
                if (near(i + r, k) && (takenBy[k] == -1 || takenBy[k] > r)) keepsRule = false;
        }
        if (keepsRule) {
            std::vector<int> trial = trial_;
            float sum = total;  // added up in record order, as the branches add
            for (int r = 0; r < rows; ++r) {
                const int k = relaxed[static_cast<std::size_t>(r)];
                trial[i + r] = k;
                sum += k < 0 ? kNearRecord : dist(i + r, static_cast<std::size_t>(k));
            }
            keep(trial, sum);
            return;
        }

        // Branch on record i: the unit the bound gave it first, then the nearer ones first.
        std::vector<std::size_t> choices;
        for (std::size_t k : free)
            if (near(i, k)) choices.push_back(k);
        if (choices.empty()) {
            trial_[i] = -1;
            visit(i + 1, total + kNearRecord);
            return;
        }
        const int preferred = relaxed[0];
        std::sort(choices.begin(), choices.end(), [&](std::size_t a, std::size_t b) {
            if ((static_cast<int>(a) == preferred) != (static_cast<int>(b) == preferred)) return static_cast<int>(a) == preferred;
            return dist(i, a) < dist(i, b);
        });
        for (std::size_t k : choices) {
            used_[k] = 1;
            trial_[i] = static_cast<int>(k);
            visit(i + 1, total + dist(i, k));
            used_[k] = 0;
        }
        trial_[i] = -1;
    }

    std::size_t stride_;
    const float* d_;
    const std::vector<int>& records_;
    const std::vector<int>& units_;
    std::vector<char> used_;
    std::vector<int> trial_;
    std::vector<int> best_;
    float bestTotal_ = FLT_MAX;
    int nodes_ = 0;
    bool capped_ = false;
};

int findRoot(std::vector<int>& parent, int x) {
    while (parent[static_cast<std::size_t>(x)] != x) x = parent[static_cast<std::size_t>(x)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
    return x;
}

}  // namespace

SolutionMatch matchSolution(int n, const float* d, int stride) {
    SolutionMatch out;
    if (n <= 0 || !d) return out;
    const std::size_t count = static_cast<std::size_t>(n);
    const std::size_t row = static_cast<std::size_t>(stride > 0 ? stride : n);
    out.firstMatch.assign(count, -1);

    // Groups: records and units joined by near pairs (records 0..n-1, units n..2n-1). The
    // order rule only looks at near units, so each group is matched on its own.
    std::vector<int> parent(2 * count);
    std::iota(parent.begin(), parent.end(), 0);
    for (std::size_t r = 0; r < count; ++r)
        for (std::size_t k = 0; k < count; ++k)
            if (d[r * row + k] <= kNearRecord) parent[static_cast<std::size_t>(findRoot(parent, static_cast<int>(r)))] = findRoot(parent, static_cast<int>(count + k));
    std::vector<std::vector<int>> groupRecords(2 * count), groupUnits(2 * count);
    for (std::size_t r = 0; r < count; ++r) groupRecords[static_cast<std::size_t>(findRoot(parent, static_cast<int>(r)))].push_back(static_cast<int>(r));
    for (std::size_t k = 0; k < count; ++k)
        groupUnits[static_cast<std::size_t>(findRoot(parent, static_cast<int>(count + k)))].push_back(static_cast<int>(k));
    for (std::size_t g = 0; g < 2 * count; ++g) {
        if (groupRecords[g].empty() || groupUnits[g].empty()) continue;  // nothing near: no unit
        FirstPass pass(row, d, groupRecords[g], groupUnits[g]);
        if (pass.solve(out.firstMatch)) out.capped = true;
    }

    // The second pass: the records left over take the units left over.
    out.secondMatch = out.firstMatch;
    std::vector<int> leftRecords, leftUnits;
    std::vector<char> taken(count, 0);
    for (std::size_t r = 0; r < count; ++r) {
        if (out.firstMatch[r] < 0)
            leftRecords.push_back(static_cast<int>(r));
        else
            taken[static_cast<std::size_t>(out.firstMatch[r])] = 1;
    }
    for (std::size_t k = 0; k < count; ++k)
        if (!taken[k]) leftUnits.push_back(static_cast<int>(k));
    if (leftRecords.empty() || leftRecords.size() != leftUnits.size()) return out;
    const int m = static_cast<int>(leftRecords.size());
    std::vector<double> cost(static_cast<std::size_t>(m) * static_cast<std::size_t>(m));
    for (int r = 0; r < m; ++r)
        for (int k = 0; k < m; ++k)
            cost[static_cast<std::size_t>(r) * m + k] = d[static_cast<std::size_t>(leftRecords[r]) * row + static_cast<std::size_t>(leftUnits[k])];
    std::vector<int> column;
    assign(m, m, cost, column);
    for (int r = 0; r < m; ++r) out.secondMatch[static_cast<std::size_t>(leftRecords[r])] = leftUnits[static_cast<std::size_t>(column[static_cast<std::size_t>(r)])];
    return out;
}

}  // namespace gameflow
