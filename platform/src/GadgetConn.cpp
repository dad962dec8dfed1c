// Connection logics: ends, roles, validity and the counted geometry.
#include <algorithm>
#include <cmath>
#include <set>

#include "gadgetcore/KxBeltLogic.h"
#include "gadgetcore/KxCompoundLogic.h"
#include "gadgetcore/KxElectricCordLogic.h"
#include "gadgetcore/KxRopeLogic.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSpace.h"

NI_IMPLEMENT_RTTI(KxConnGeom, NiNode)

namespace {

// The belt nodes' travel per MoveNodes step, as a fraction of one loop.
constexpr float kMoveStep = 1.0f / 32.0f;

// Empty fields are kept, so "a,,b" gives three entries and the index of each name matches its
// place in the text. Taking an entry and putting it back relies on these positions.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;  // an empty text lists nothing
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

std::string joinList(const std::vector<std::string>& entries) {
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) out += ',';
        out += entries[i];
    }
    return out;
}

// The index of name among the entries of actor's attribute key; -1 when not listed.
int entryIndex(const KxActor* actor, const char* key, const std::string& name) {
    std::string text;
    if (!actor->GetAttribute(key, text)) return -1;
    const std::vector<std::string> entries = splitList(text);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].empty() && entries[i] == name) return static_cast<int>(i);
    return -1;
}

// Depth first below actor, without entering the actors it carries: their nodes are theirs.
NiAVObject* ownNode(KxActor* actor, const std::string& name) {
    // Children are pushed last to first, so the first child is popped first and the first match in
    // tree order wins.
    std::vector<NiAVObject*> stack{actor};
    while (!stack.empty()) {
        NiAVObject* o = stack.back();
        stack.pop_back();
        // The starting actor is itself an actor, so it is exempted from the test that skips
        // carried ones.
        if (o != actor && o->IsKindOf(KxActor::m_RTTI)) continue;
        if (name == o->GetName()) return o;
        if (auto* n = NiDynamicCast<NiNode>(o))
            for (unsigned i = n->GetArrayCount(); i-- > 0;)
                if (NiAVObject* c = n->GetAt(i)) stack.push_back(c);
    }
    return nullptr;
}

// True when node still hangs under actor with no other actor between them.
bool ownedBy(const NiAVObject* node, const KxActor* actor) {
    for (const NiAVObject* o = node; o; o = o->GetParent()) {
        if (o == actor) return true;
        if (o->IsKindOf(KxActor::m_RTTI)) return false;
    }
    return false;
}

// The world position from the local transforms up the tree, so that it is current even
// before the next Update.
NiPoint3 worldPosition(const NiAVObject* node) {
    // Each ancestor scales, then rotates, then translates. A node at (1,0,0) under an unrotated
    // parent with scale 2 at (5,0,0) ends up at (7,0,0).
    NiPoint3 p = node->GetTranslate();
    for (const NiAVObject* a = node->GetParent(); a; a = a->GetParent())
        p = a->GetRotate() * (p * a->GetScale()) + a->GetTranslate();
    return p;
}

std::set<std::uint64_t>& forcedSerials() {
    static std::set<std::uint64_t> serials;
    return serials;
}
bool forcedAll = false;

}  // namespace

// ---------------------------------------------------------------- geometry node
KxConnGeom::~KxConnGeom() = default;

KxConnGeom* KxConnGeom::Of(const NiNode* connection) {
    if (!connection) return nullptr;
    for (unsigned i = 0; i < connection->GetArrayCount(); ++i)
        if (auto* g = NiDynamicCast<KxConnGeom>(connection->GetAt(i))) return g;
    return nullptr;
}

// ---------------------------------------------------------------- logic
KxConnLogic::KxConnLogic(const Kind& kind) : kind_(kind) {}

KxConnLogic::~KxConnLogic() {
    // Units outlive the connection, so role entries taken from them are written back before the
    // ends go.
    for (End& e : ends_) giveBack(e);
}

// Returns null when the node may become the end at position, otherwise the tag of the first rule
// it breaks. The unit is checked before the node, and out is filled only on success, so a refusal
// changes nothing.
const char* KxConnLogic::judge(KxActor* actor, const char* nodeName, KxSpace* space, std::size_t position,
                               End& out) const {
    // A null space accepts a unit from any space, but the unit must be in one.
    if (!actor || !actor->space || (space && actor->space != space)) return TAG_NO_UNIT;
    for (std::size_t i = 0; i < position && i < ends_.size(); ++i)
        if (ends_[i].actor == actor) return TAG_SAME_UNIT;
    if (isFull(position)) return TAG_FULL;
    if (!nodeName || !*nodeName) return TAG_NO_NODE;
    NiAVObject* node = ownNode(actor, nodeName);
    if (!node) return TAG_NO_NODE;
    unsigned char flags = 0;
    bool through = false;
    // A node may be listed under several roles, so their flags are merged.
    for (const Role& r : kind_.roles)
        if (entryIndex(actor, r.key, nodeName) >= 0) {
            flags |= r.flags;
            through = through || r.through;
        }
    if (!flags && !through) return TAG_NO_POINT;
    if (flags) through = false;  // a node that may end the rope ends it
    if (position == 0 && !flags) return TAG_ROLES;  // a rope starts at an end unit
    // Together with the first end this one must cover both source and sink. Two pure sources are
    // refused, while a first end that has both flags pairs with any end.
    if (position > 0 && flags && (ends_[0].flags | flags) != (ROLE_SOURCE | ROLE_SINK)) return TAG_ROLES;
    out.actor = actor;
    out.node = node;
    out.nodeName = nodeName;
    out.flags = flags;
    out.through = through;
    return nullptr;
}

// A rope is finished once its last end is not a through point, even below maxActors. The test
// starts at two ends because the first is an end unit by rule and must not close the rope by
// itself.
bool KxConnLogic::isFull(std::size_t fixed) const {
    if (fixed >= static_cast<std::size_t>(kind_.maxActors)) return true;
    return kind_.rope && fixed >= 2 && !ends_[fixed - 1].through;
}

// Removes the node's name from the first role that lists it, so that the unit no longer offers it,
// and records where it stood. With "a,b,c", taking b leaves "a,c" and index 1, from which giveBack
// restores "a,b,c".
void KxConnLogic::adopt(End& end) {
    if (!kind_.takesEntries) return;
    for (const Role& r : kind_.roles) {
        const int index = entryIndex(end.actor, r.key, end.nodeName);
        if (index < 0) continue;
        std::string text;
        end.actor->GetAttribute(r.key, text);
        std::vector<std::string> entries = splitList(text);
        entries.erase(entries.begin() + index);
        end.actor->SetAttribute(r.key, joinList(entries).c_str(), false);
        end.takenFrom = r.key;
        end.takenIndex = index;
        return;
    }
}

void KxConnLogic::giveBack(End& end) {
    // An empty takenFrom means nothing is owed, which makes repeated calls harmless.
    if (end.takenFrom.empty() || !end.actor) return;
    const std::string key = std::move(end.takenFrom);
    // A moved-from string has no specified content, so it is cleared explicitly to mark the entry
    // as returned.
    end.takenFrom.clear();
    // The unit may have written its role again meanwhile; never list a node twice.
    if (entryIndex(end.actor, key.c_str(), end.nodeName) >= 0) return;
    std::string text;
    end.actor->GetAttribute(key.c_str(), text);
    std::vector<std::string> entries = splitList(text);
    // The list may have become shorter meanwhile: index 2 with one entry left is inserted at 1,
    // the end of the list.
    const std::size_t at = std::min(static_cast<std::size_t>(end.takenIndex), entries.size());
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), end.nodeName);
    end.actor->SetAttribute(key.c_str(), joinList(entries).c_str(), false);
}

// Ends from fixed_ onwards are provisional, and their role entries go back before they are
// dropped.
void KxConnLogic::dropOpenEnd() {
    while (ends_.size() > fixed_) {
        giveBack(ends_.back());
        ends_.pop_back();
    }
}

// Attaches a named node and fixes it at once, along with any end that was still open. On success
// judge returns null, so status_ doubles as the success flag.
bool KxConnLogic::Attach(KxActor* actor, const char* nodeName, KxSpace* space) {
    End end;
    status_ = judge(actor, nodeName, space, ends_.size(), end);
    if (status_) return false;
    adopt(end);
    ends_.push_back(std::move(end));
    fixed_ = ends_.size();
    return true;
}

// Picks the acceptable node nearest to point. The open end is dropped first, so repeated calls
// while pointing move one provisional end instead of adding more; PushActor makes it permanent.
bool KxConnLogic::Attach(KxActor* actor, const NiPoint3& point, KxSpace* space) {
    dropOpenEnd();
    const std::size_t position = ends_.size();
    End best;
    float bestDistance = 0.0f;
    const char* firstRefusal = nullptr;
    std::set<std::string> seen;
    if (actor)
        for (const Role& r : kind_.roles) {
            std::string text;
            if (!actor->GetAttribute(r.key, text)) continue;
            for (const std::string& name : splitList(text)) {
                // judge already looks at all roles of a node, so a name listed under two of them
                // needs only one try.
                if (name.empty() || !seen.insert(name).second) continue;
                End candidate;
                if (const char* why = judge(actor, name.c_str(), space, position, candidate)) {
                    if (!firstRefusal) firstRefusal = why;
                    continue;
                }
                const float d = (worldPosition(candidate.node) - point).Length();
                // The strict comparison keeps the earlier listed node when two are equally far
                // away.
                if (!best.actor || d < bestDistance) {
                    best = std::move(candidate);
                    bestDistance = d;
                }
            }
        }
    if (!best.actor) {
        End unused;
        // No offered node at all: say why the unit itself is refused, or that it offers none.
        status_ = firstRefusal ? firstRefusal : judge(actor, nullptr, space, position, unused);
        if (status_ == TAG_NO_NODE) status_ = TAG_NO_POINT;
        return false;
    }
    if (position > 0 &&
        (worldPosition(best.node) - worldPosition(ends_[position - 1].node)).Length() > kind_.maxSpan) {
        status_ = TAG_TOO_LONG;
        return false;
    }
    // Adopting comes after the last refusal, so a rejected attempt leaves the unit's attributes as
    // they were.
    adopt(best);
    ends_.push_back(std::move(best));
    if (ends_.size() == 1) fixed_ = 1;  // the first click fixes the first end
    status_ = nullptr;
    return true;
}

void KxConnLogic::PushActor() { fixed_ = ends_.size(); }

void KxConnLogic::Clear() {
    for (End& e : ends_) giveBack(e);
    ends_.clear();
    fixed_ = 0;
    status_ = nullptr;
}

// Only the role entry is returned; the end itself stays attached.
void KxConnLogic::RestoreActorAttribute(int index) {
    if (index >= 0 && index < GetNumActors()) giveBack(ends_[index]);
}

// A rope whose last node is a through point is still open, whatever its length.
bool KxConnLogic::Complete() const {
    if (kind_.rope) return ends_.size() >= 2 && !ends_.back().through;
    return ends_.size() == 2;
}

// The node must still hang under its own actor, because a unit can lose or hand over a node while
// it is connected.
bool KxConnLogic::endValid(const End& e) {
    return e.actor && e.actor->space && !e.actor->IsRemoved() && e.node && ownedBy(e.node, e.actor);
}

bool KxConnLogic::ActorsValid() const {
    // Unlike Complete, this does not ask whether a rope's last node is a through point.
    if (kind_.rope ? ends_.size() < 2 : ends_.size() != 2) return false;
    return std::all_of(ends_.begin(), ends_.end(), endValid);
}

bool KxConnLogic::ConnectionValid(KxActor* connection) const {
    // A forced result comes before the real checks, so it also applies to a connection whose ends
    // are fine.
    if (forcedAll || (connection && forcedSerials().count(connection->GetSerial()))) return false;
    if (!ActorsValid()) return false;
    for (std::size_t i = 1; i < ends_.size(); ++i) {
        const float span = (worldPosition(ends_[i].node) - worldPosition(ends_[i - 1].node)).Length();
        // Written as a negated range so that a NaN span, which fails both comparisons, counts as
        // invalid.
        if (!(span >= MIN_SPAN && span <= kind_.maxSpan)) return false;
    }
    return true;
}

bool KxConnLogic::IsAttached(const KxActor* actor) const {
    if (!actor) return false;
    return std::any_of(ends_.begin(), ends_.end(), [&](const End& e) { return e.actor == actor; });
}

KxActor* KxConnLogic::GetActor(int index) const {
    return index >= 0 && index < GetNumActors() ? ends_[index].actor.get() : nullptr;
}

NiAVObject* KxConnLogic::GetConnNode(int index) const {
    return index >= 0 && index < GetNumActors() ? ends_[index].node.get() : nullptr;
}

int KxConnLogic::GetNumActors() const { return static_cast<int>(ends_.size()); }

unsigned char KxConnLogic::GetRoleFlags(int index) const {
    return index >= 0 && index < GetNumActors() ? ends_[index].flags : 0;
}

bool KxConnLogic::IsThroughPoint(int index) const {
    return index >= 0 && index < GetNumActors() && ends_[index].through;
}

float KxConnLogic::GetMaxSpan() const { return kind_.maxSpan; }

// Refreshes the geometry node from the current end positions, creating or moving it under
// connection as needed. The call counters rise even when connection is null, while the node's own
// counters rise only when it is really built.
void KxConnLogic::BuildGeom(KxActor* connection, bool rebuild) {
    ++calls_.build;
    if (rebuild) ++calls_.rebuild;
    if (!connection) return;
    if (!geom_) geom_ = KxConnGeom::Of(connection);  // left by an earlier logic of this actor
    if (!geom_) geom_ = new KxConnGeom(kind_.geomName);
    // The node is moved only when it hangs elsewhere, so a normal refresh leaves the scene tree
    // alone.
    if (geom_->GetParent() != connection) {
        NiPointer<KxConnGeom> keep = geom_;
        if (NiNode* old = geom_->GetParent()) old->DetachChild(geom_);
        // One geometry child per connection.
        while (KxConnGeom* other = KxConnGeom::Of(connection)) connection->DetachChild(other);
        connection->AttachChild(geom_);
    }
    // The course is rebuilt from nothing each time, one point per end in attach order; strikes and
    // cuts against ropes read these points.
    geom_->course.clear();
    geom_->rope = kind_.rope;
    for (const End& e : ends_)
        if (e.node) geom_->course.push_back(worldPosition(e.node));
    ++geom_->builds;
    if (rebuild) ++geom_->rebuilds;
    // Slack or taut may have been noted before there was a node, so the stored look is copied over
    // here.
    geom_->look = look_;
}

// Besides its own node it detaches any other geometry child of connection, such as one left by an
// earlier logic.
void KxConnLogic::clearGeometry(KxActor* connection) {
    ++calls_.clear;
    if (geom_) {
        if (NiNode* parent = geom_->GetParent()) parent->DetachChild(geom_);
        geom_ = nullptr;
    }
    if (connection)
        while (KxConnGeom* g = KxConnGeom::Of(connection)) connection->DetachChild(g);
}

void KxConnLogic::noteMove(int direction) {
    ++calls_.moveNodes;
    if (!geom_) return;
    ++geom_->moves;
    geom_->lastDirection = direction;
    // Direction 0 moves forwards, any other value backwards.
    const float step = direction == 0 ? kMoveStep : -kMoveStep;
    // Adding 1 keeps the argument of fmod from going negative: phase 0 stepped back becomes 31/32,
    // and 31/32 stepped forwards becomes 0.
    geom_->phase = std::fmod(geom_->phase + step + 1.0f, 1.0f);
}

void KxConnLogic::noteSlack(bool slack) {
    ++(slack ? calls_.slack : calls_.taut);
    // The look is remembered even without a node, for the next BuildGeom.
    look_ = slack ? "slack" : "taut";
    if (geom_) geom_->look = look_;
}

void KxConnLogic::notePulleys() {
    ++calls_.orientPulleys;
    if (geom_) ++geom_->pulleyTurns;
}

// A null connection switches the flag for all connections. Lifting that flag leaves serials forced
// one by one in place; ClearForcedInvalid removes both.
void KxConnLogic::ForceConnectionInvalid(const KxActor* connection, bool forced) {
    if (!connection) {
        forcedAll = forced;
        return;
    }
    if (forced) forcedSerials().insert(connection->GetSerial());
    else forcedSerials().erase(connection->GetSerial());
}

void KxConnLogic::ClearForcedInvalid() {
    forcedAll = false;
    forcedSerials().clear();
}

// ---------------------------------------------------------------- the three kinds
// Each kind's table is built on first use, inside the class so that it may name Kind.
KxBeltLogic::KxBeltLogic()
    : KxConnLogic([]() -> const Kind& {
          // The belt is the kind that takes role entries, so a node in use disappears from its
          // unit's list until it is given back. A node listed as both sink and source can pair
          // with either.
          static const Kind k{"nonsolid_belt",
                              {{SOURCE_NAME, ROLE_SOURCE, false},
                               {SINK_NAME, ROLE_SINK, false},
                               {SINK_SOURCE_NAME, ROLE_SOURCE | ROLE_SINK, false}},
                              MAX_SPAN,
                              2,
                              false,
                              true};
          return k;
      }()) {}
KxBeltLogic::~KxBeltLogic() = default;
void KxBeltLogic::MoveNodes(int direction) { noteMove(direction); }
void KxBeltLogic::ClearGeom(KxActor* connection) { clearGeometry(connection); }

KxElectricCordLogic::KxElectricCordLogic()
    : KxConnLogic([]() -> const Kind& {
          // No role here carries both flags, so a node must be listed under both names to serve at
          // either end.
          static const Kind k{"nonsolid_cord",
                              {{SOURCE_NAME, ROLE_SOURCE, false}, {SINK_NAME, ROLE_SINK, false}},
                              MAX_SPAN,
                              2,
                              false,
                              false};
          return k;
      }()) {}
KxElectricCordLogic::~KxElectricCordLogic() = default;
void KxElectricCordLogic::CleanGeom(KxActor* connection) { clearGeometry(connection); }

// The rope takes no role entries: the connection tool gives back only a belt's, so a rope
// or cord that took them would find its nodes gone when its own actor attaches.
KxRopeLogic::KxRopeLogic()
    : KxConnLogic([]() -> const Kind& {
          // The through role has no flags, so such a node can neither start nor end the rope. A
          // node listed under END_NAME may be at either end.
          static const Kind k{"nonsolid_rope",
                              {{SOURCE_NAME, ROLE_SOURCE, false},
                               {SINK_NAME, ROLE_SINK, false},
                               {END_NAME, ROLE_SOURCE | ROLE_SINK, false},
                               {THROUGH_NAME, 0, true}},
                              MAX_SPAN,
                              MAX_UNITS,
                              true,
                              false};
          return k;
      }()) {}
KxRopeLogic::~KxRopeLogic() = default;

// Points come in rope order, from the first end to the last.
std::vector<KxRopeLogic::ThroughPoint> KxRopeLogic::GetThroughPoints() const {
    std::vector<ThroughPoint> out;
    for (int i = 0; i < GetNumActors(); ++i)
        if (IsThroughPoint(i)) out.push_back({GetActor(i), GetConnNode(i)});
    return out;
}

int KxRopeLogic::GetNumThroughPoints() const {
    int n = 0;
    for (int i = 0; i < GetNumActors(); ++i) n += IsThroughPoint(i) ? 1 : 0;
    return n;
}

void KxRopeLogic::OrientPulleys() { notePulleys(); }
void KxRopeLogic::SwapTexturesSlack(NiAVObject*) { noteSlack(true); }
void KxRopeLogic::SwapTexturesTaut(NiAVObject*) { noteSlack(false); }
void KxRopeLogic::ClearGeom(KxActor* connection) { clearGeometry(connection); }
const std::string& KxRopeLogic::GetLook() const { return currentLook(); }

// ---------------------------------------------------------------- seats
bool KxCompoundLogic::CanAttach(const KxActor* unit, const KxActor* target) {
    if (!unit || !target || unit == target) return false;
    // Walks up from target through its carriers. If A is attached to B and B to C, putting C on A
    // is refused because C is found above A.
    for (const KxActor* a = target; a; a = a->attachedTo)
        if (a == unit) return false;  // it would carry itself
    std::string list;
    if (!target->GetAttribute(COMPOUND_NAME, list)) return false;
    // The target lists the type names it accepts; one exact match is enough, and empty entries are
    // skipped so that they cannot match an empty type name.
    for (const std::string& code : splitList(list))
        if (!code.empty() && code == unit->GetTypeName()) return true;
    return false;
}
