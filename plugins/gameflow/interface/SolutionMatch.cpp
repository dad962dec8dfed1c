#include "interface/SolutionMatch.h"

#include <algorithm>
#include <cfloat>
#include <limits>
#include <numeric>

namespace gameflow {
namespace {

// Branch-and-bound nodes one group of the first pass may visit; each re-solves a few rows.
constexpr int kNodeCap = 20000;
// A cell that may not be taken. Finite, so that reduced costs stay numbers.
constexpr double kForbidden = 1e15;
// Bounds are exact sums; floats add them up in another order, so a bound must beat the best
// by this much (relative) before it cuts a branch that might tie.
constexpr double kBoundSlack = 1e-6;

// A square assignment problem solved by the Hungarian method with potentials, kept solved
// while cells are forbidden: forbidding only raises costs, so the potentials stay feasible
// and only the rows that lose their cell are matched again (one shortest path each).
class Assignment {
public:
    // costs: size * size, row-major, kept by the caller while the assignment lives; a copy
    // shares them and forbids cells of its own.
    Assignment(int size, const std::vector<double>& costs)
        : n_(size),
          cost_(&costs),
          forbidden_(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0),
          u_(static_cast<std::size_t>(size) + 1, 0.0),
          v_(static_cast<std::size_t>(size) + 1, 0.0),
          p_(static_cast<std::size_t>(size) + 1, 0) {}

    double at(int row, int column) const {
        const std::size_t i = index(row, column);
        return forbidden_[i] ? kForbidden : (*cost_)[i];
    }
    // The cell may not be taken; its row loses it when it held it.
    void forbid(int row, int column) {
        forbidden_[index(row, column)] = 1;
        if (p_[static_cast<std::size_t>(column) + 1] == row + 1) p_[static_cast<std::size_t>(column) + 1] = 0;
    }
    // Every row without a column gets one; the least total stands after.
    void solve() {
        std::vector<char> matched(static_cast<std::size_t>(n_) + 1, 0);
        for (int j = 1; j <= n_; ++j) matched[static_cast<std::size_t>(p_[static_cast<std::size_t>(j)])] = 1;
        for (int i = 1; i <= n_; ++i)
            if (!matched[static_cast<std::size_t>(i)]) augment(i);
    }
    // The column of each row.
    std::vector<int> columns() const {
        std::vector<int> out(static_cast<std::size_t>(n_), -1);
        for (int j = 1; j <= n_; ++j)
            if (p_[static_cast<std::size_t>(j)] > 0) out[static_cast<std::size_t>(p_[static_cast<std::size_t>(j)] - 1)] = j - 1;
        return out;
    }
    // The total; at or above kForbidden when a forbidden cell had to be taken.
    double total() const {
        double t = 0.0;
        for (int j = 1; j <= n_; ++j)
            if (p_[static_cast<std::size_t>(j)] > 0) t += at(p_[static_cast<std::size_t>(j)] - 1, j - 1);
        return t;
    }

private:
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(column);
    }
    void augment(int i) {
        const double inf = std::numeric_limits<double>::infinity();
        const std::size_t size = static_cast<std::size_t>(n_) + 1;
        // Scratch for one shortest path, kept between calls.
        thread_local std::vector<double> minv;
        thread_local std::vector<char> used;
        thread_local std::vector<int> way;
        minv.assign(size, inf);
        used.assign(size, 0);
        way.assign(size, 0);
        p_[0] = i;
        int j0 = 0;
        do {
            used[static_cast<std::size_t>(j0)] = 1;
            const int i0 = p_[static_cast<std::size_t>(j0)];
            double delta = inf;
            int j1 = 0;
            for (int j = 1; j <= n_; ++j) {
                if (used[static_cast<std::size_t>(j)]) continue;
                const double cur = at(i0 - 1, j - 1) - u_[static_cast<std::size_t>(i0)] - v_[static_cast<std::size_t>(j)];
                if (cur < minv[static_cast<std::size_t>(j)]) {
                    minv[static_cast<std::size_t>(j)] = cur;
                    way[static_cast<std::size_t>(j)] = j0;
                }
                if (minv[static_cast<std::size_t>(j)] < delta) {
                    delta = minv[static_cast<std::size_t>(j)];
                    j1 = j;
                }
            }
            for (int j = 0; j <= n_; ++j) {
                if (used[static_cast<std::size_t>(j)]) {
                    u_[static_cast<std::size_t>(p_[static_cast<std::size_t>(j)])] += delta;
                    v_[static_cast<std::size_t>(j)] -= delta;
                } else {
                    minv[static_cast<std::size_t>(j)] -= delta;
                }
            }
            j0 = j1;
        } while (p_[static_cast<std::size_t>(j0)] != 0);
        do {
            const int j1 = way[static_cast<std::size_t>(j0)];
            p_[static_cast<std::size_t>(j0)] = p_[static_cast<std::size_t>(j1)];
            j0 = j1;
        } while (j0);
    }

    int n_;
    const std::vector<double>* cost_;
    std::vector<unsigned char> forbidden_;
    std::vector<double> u_, v_;
    std::vector<int> p_;  // the row (1-based) of each column (1-based), 0 none
};

// The first pass over one group: its records (in record order) and units, which are near
// only each other. As an assignment: the group's records and one "unused" row per unit
// against its units and one "none" column per record; a record takes a unit near it or a
// none column (kNearRecord), a unit left over takes an unused row (0). The order rule (a
// record goes without a unit only when every unit near it is taken by an earlier record) is
// met by branching on the first record that breaks it in the assignment: either it takes a
// unit, or it takes none and each unit near it goes to an earlier record.
class FirstPass {
public:
    FirstPass(std::size_t stride, const float* d, const std::vector<int>& records, const std::vector<int>& units)
        : stride_(stride), d_(d), records_(records), units_(units) {}

    // Global unit per record of the group (-1 none) into match; true when capped.
    bool solve(std::vector<int>& match) {
        const int r = static_cast<int>(records_.size()), u = static_cast<int>(units_.size());
        const std::size_t size = static_cast<std::size_t>(r + u);
        costs_.assign(size * size, 0.0);  // the unused rows take anything at 0
        for (int i = 0; i < r; ++i) {
            for (int k = 0; k < u; ++k) costs_[static_cast<std::size_t>(i) * size + static_cast<std::size_t>(k)] = near(i, k) ? dist(i, k) : kForbidden;
            for (int c = 0; c < r; ++c) costs_[static_cast<std::size_t>(i) * size + static_cast<std::size_t>(u + c)] = kNearRecord;
        }
        Assignment root(r + u, costs_);
        root.solve();
        visit(root);
        for (std::size_t i = 0; i < records_.size(); ++i) {
            const int k = best_.empty() ? -1 : best_[i];
            match[static_cast<std::size_t>(records_[i])] = k < 0 ? -1 : units_[static_cast<std::size_t>(k)];
        }
        return capped_;
    }

private:
    float dist(int i, int k) const {
        return d_[static_cast<std::size_t>(records_[static_cast<std::size_t>(i)]) * stride_ +
                  static_cast<std::size_t>(units_[static_cast<std::size_t>(k)])];
    }
    bool near(int i, int k) const { return dist(i, k) <= kNearRecord; }

    void visit(const Assignment& node) {
        const double bound = node.total();
        if (bound >= kForbidden) return;  // the branch's conditions cannot all hold
        if (!best_.empty() && bound > static_cast<double>(bestTotal_) * (1.0 + kBoundSlack)) return;
        if (++nodes_ > kNodeCap && !best_.empty()) {
            capped_ = true;
            return;
        }
        const int r = static_cast<int>(records_.size()), u = static_cast<int>(units_.size());
        const std::vector<int> column = node.columns();
        // The unit of each record (-1 none) and the record of each unit (-1 none).
        std::vector<int> unitOf(static_cast<std::size_t>(r), -1), recordOf(static_cast<std::size_t>(u), -1);
        for (int i = 0; i < r; ++i)
            if (column[static_cast<std::size_t>(i)] < u) {
                unitOf[static_cast<std::size_t>(i)] = column[static_cast<std::size_t>(i)];
                recordOf[static_cast<std::size_t>(column[static_cast<std::size_t>(i)])] = i;
            }
        int broken = -1;
        for (int i = 0; i < r && broken < 0; ++i) {
            if (unitOf[static_cast<std::size_t>(i)] >= 0) continue;
            for (int k = 0; k < u; ++k)
                if (near(i, k) && !(recordOf[static_cast<std::size_t>(k)] >= 0 && recordOf[static_cast<std::size_t>(k)] < i)) {
                    broken = i;
                    break;
                }
        }
        if (broken < 0) {
            float sum = 0.0f;  // added up in record order, as the search adds
            for (int i = 0; i < r; ++i) sum += unitOf[static_cast<std::size_t>(i)] < 0 ? kNearRecord : dist(i, unitOf[static_cast<std::size_t>(i)]);
            if (best_.empty() || sum <= bestTotal_) {  // of equal totals the later one stands
                bestTotal_ = sum;
                best_ = unitOf;
            }
            return;
        }
        // Either the record takes a unit ...
        Assignment takes = node;
        for (int c = 0; c < r; ++c) takes.forbid(broken, u + c);
        takes.solve();
        // ... or it takes none, and every unit near it goes to an earlier record.
        Assignment without = node;
        for (int k = 0; k < u; ++k) {
            without.forbid(broken, k);
            if (!near(broken, k)) continue;
            for (int s = 0; s < u; ++s) without.forbid(r + s, k);
            for (int i = broken + 1; i < r; ++i) without.forbid(i, k);
        }
        without.solve();
        if (without.total() < takes.total()) {
            visit(without);
            visit(takes);
        } else {
            visit(takes);
            visit(without);
        }
    }

    std::size_t stride_;
    const float* d_;
    const std::vector<int>& records_;
    const std::vector<int>& units_;
    std::vector<double> costs_;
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
    std::vector<double> costs(static_cast<std::size_t>(m) * static_cast<std::size_t>(m));
    for (int r = 0; r < m; ++r)
        for (int k = 0; k < m; ++k)
            costs[static_cast<std::size_t>(r) * static_cast<std::size_t>(m) + static_cast<std::size_t>(k)] =
                d[static_cast<std::size_t>(leftRecords[static_cast<std::size_t>(r)]) * row + static_cast<std::size_t>(leftUnits[static_cast<std::size_t>(k)])];
    Assignment rest(m, costs);
    rest.solve();
    const std::vector<int> column = rest.columns();
    for (int r = 0; r < m; ++r)
        out.secondMatch[static_cast<std::size_t>(leftRecords[static_cast<std::size_t>(r)])] = leftUnits[static_cast<std::size_t>(column[static_cast<std::size_t>(r)])];
    return out;
}

}  // namespace gameflow
