#pragma once
// The unit hint's match of the units of one type to the solved layout's records of that type.
// Two passes over a table of squared distances, [record][unit]:
//  - the first pass lets a record take only a unit near it (squared distance at most
//    kNearRecord); records are served in order, and a record goes without a unit (costing
//    kNearRecord) only when every unit near it is taken by an earlier record; of these
//    assignments the one of least total is kept;
//  - the second pass gives the records left over the units left over, at the least total,
//    with no distance limit.
// Each pass is an assignment problem solved with the Hungarian method; the first pass's order
// rule is met by a branch and bound over the records of each group of units and records that
// lie near each other, bounded below by the same method without the rule. The work is capped:
// past the cap the best assignment found so far stands.
#include <vector>

namespace gameflow {

// Records further away than this (squared distance) are left to the second pass.
inline constexpr float kNearRecord = 5000.0f;

struct SolutionMatch {
    // Per record: the unit the first pass gave it, -1 when none; the unit of the full match.
    std::vector<int> firstMatch;
    std::vector<int> secondMatch;
    // The first pass stopped at its cap of work (its answer is then the best found so far).
    bool capped = false;
};

// n records and n units; distances holds the squared distances, record r's row at r * stride
// (stride n when 0 or less).
SolutionMatch matchSolution(int n, const float* distances, int stride = 0);

}  // namespace gameflow
