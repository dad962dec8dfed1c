/*
 * Holds the actors of a space, reads and writes levels, and advances the director's clock. A level
 * file goes line by line through readLevel into PuzInfo records; LoadPuzMisc applies the name,
 * options and cameras, and LoadPuzActor turns one record at a time into an actor, carriers before
 * what they carry. New actors all pass through InsertActor, which enters them in the ordered list,
 * the name index and the side lists that DelActor later clears. Failures leave their text in one
 * shared string that LastError returns.
 */
#include <algorithm>
#include <functional>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <sys/stat.h>

#include "CollisionIndex.h"
#include "Internal.h"
#include "data/DataFile.h"
#include "rootcore/KxMessage.h"
#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"
#include "statecore/Statecore.h"

const NiRTTI KxSpace::m_RTTI("KxSpace", &NiNode::m_RTTI);

namespace {
// Success does not clear this, so it means something only right after a call that reported
// failure.
std::string g_lastError;
std::string g_levelDirectory = "data/levels";
std::vector<std::string> g_spaceNames;  // the last FindAllSpaces
// While this is null, giveBehaviour fails for any actor that names a behaviour.
KxSpace::BehaviorFactory g_factory = nullptr;
void* g_factoryContext = nullptr;

// The name is joined into a path under the level directory, so whatever could lead out of it is
// refused: separators, a colon and ".." anywhere. "cave.2" passes, "cave..2" does not.
bool plainName(const std::string& n) {
    return !n.empty() && n.find('/') == std::string::npos && n.find('\\') == std::string::npos && n != "." &&
           n != ".." && n.find(':') == std::string::npos && n.find("..") == std::string::npos;
}

// Returns 1 so that the int functions can write "return fail(...)"; the functions that return a
// pointer call it and then return null.
int fail(const std::string& message) {
    g_lastError = message;
    return 1;
}
}  // namespace

// Writes each attribute as letter, name and value, each followed by a semicolon: an Int "hp" of 5
// gives "I;hp;5;". A type other than Int or Float gets the letter S.
std::string PuzActorRecord::AttributeString() const {
    std::string out;
    for (const auto& [name, v] : attributes) {
        out += v.type == KxAttrValue::Int ? 'I' : v.type == KxAttrValue::Float ? 'F' : 'S';
        out += ';' + name + ';' + v.AsText() + ';';
    }
    return out;
}

// ---------------------------------------------------------------- KxSpace
namespace {
std::uint64_t g_nextSpaceSerial = 1;
// The factor is odd, so different 64-bit serials give different products modulo 2^64. InsertActor
// adds the product and DelActor subtracts it, with wraparound, so actorsPrint_ depends on which
// actors are present and not on the order they came in.
constexpr std::uint64_t kPrintSpread = 0x9E3779B97F4A7C15ull;
}  // namespace

KxSpace::KxSpace() : serial_(g_nextSpaceSerial++) {}
KxSpace::~KxSpace() {
    // If leavers_ is set, the actors up to leaversUpTo_ are handed to it before the loop below
    // zeroes their orders, and its space pointer is cleared so that it does not point at a dead
    // space.
    if (leavers_) {
        for (auto& a : actors_)
            if (a->spaceOrder != 0 && a->spaceOrder <= leaversUpTo_) leavers_->held.emplace_back(a->spaceOrder, a);
        leavers_->space = nullptr;
    }
    // An actor may outlive the space through another reference, so its links back are cleared. The
    // space pointer is cleared only if it is still this one, since the actor may have moved to
    // another space.
    for (auto& a : actors_) {
        if (a->space == this) a->space = nullptr;
        a->spaceOrder = 0;
        a->listedCollidable = a->listedAnimated = a->listedSphereOwner = false;
    }
}

void KxSpace::Update() {
    // Only what changed since its last Update is computed again: the rest would come out the
    // same, and a level's actors were each updated as they came in.
    // A space that itself changed is computed whole (UpdateChanged comes back here for it).
    if (updatingChanged_) {
        NiNode::Update();
    } else {
        // The flag tells the call that comes back from UpdateChanged apart from the outer one;
        // without it the two would call each other endlessly.
        updatingChanged_ = true;
        UpdateChanged();
        updatingChanged_ = false;
    }
    levelNodesChanged_ = true;
}

// Searches only the actors that share the name, not the whole list. This works only while an
// actor's instance name is the one it was inserted under.
bool KxSpace::has(const KxActor* a) const {
    if (!a) return false;
    const auto it = byName_.find(a->GetInstanceName());
    return it != byName_.end() && std::find(it->second.begin(), it->second.end(), a) != it->second.end();
}

void KxSpace::unindex(const KxActor* a) {
    const auto it = byName_.find(a->GetInstanceName());
    if (it == byName_.end()) return;
    std::vector<KxActor*>& same = it->second;
    same.erase(std::remove(same.begin(), same.end(), a), same.end());
    // An entry left in the index therefore has at least one actor, which GetActorByInstanceName
    // relies on when it takes the front.
    if (same.empty()) byName_.erase(it);
}

// iterator is an index into actors_: start it at 0, and it is left one past the actor returned.
// Deleting that actor during the walk moves the next one into its place, so the index must then go
// back by one.
KxActor* KxSpace::GetNextActor(const NiRTTI* rtti, int& iterator) const {
    if (iterator < 0) return nullptr;
    while (iterator < static_cast<int>(actors_.size())) {
        KxActor* a = actors_[iterator++];
        if (!rtti || a->IsKindOf(*rtti)) return a;
    }
    return nullptr;
}

// With an instance name, both name and type must match and the index answers. Without one, the
// first actor of the type in insertion order is returned.
KxActor* KxSpace::GetActor(const char* typeCode, const char* instanceName) const {
    if (!typeCode) return nullptr;
    if (instanceName && *instanceName) {
        const auto it = byName_.find(instanceName);
        if (it == byName_.end()) return nullptr;
        for (KxActor* a : it->second)
            if (std::strcmp(a->GetTypeName(), typeCode) == 0) return a;
        return nullptr;
    }
    for (const auto& a : actors_)
        if (std::strcmp(a->GetTypeName(), typeCode) == 0 &&
            (!instanceName || !*instanceName || std::strcmp(a->GetInstanceName(), instanceName) == 0))
            return a;
    return nullptr;
}

// When several actors share the name, the one inserted first is returned.
KxActor* KxSpace::GetActorByInstanceName(const char* name) const {
    if (!name) return nullptr;
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.front();
}

namespace {
// A class other than "unit" or "env" becomes a plain KxActor. The returned NiPointer holds the
// actor until InsertActor stores it, so an actor given up on the way is released by itself.
NiPointer<KxActor> makeActor(const KxModel& model, const char* type, const char* instance) {
    NiPointer<KxActor> a;
    if (model.actorClass == "unit") a = new KxUnit(type, instance);
    else if (model.actorClass == "env") a = new KxEnv(type, instance);
    else a = new KxActor(type, instance);
    a->ApplyModel(model);
    return a;
}

// Gives the actor its behaviour; false when a behaviour is named that no plug-in has.
bool giveBehaviour(KxActor* a, const std::string& name) {
    // Save writes "-" for an actor without a behaviour. Since "-" is not empty, LoadPuzActor does
    // not fall back to the model's behaviour for it.
    if (name.empty() || name == "-") return true;
    KxBehavior* b = g_factory ? g_factory(name.c_str(), g_factoryContext) : nullptr;
    if (!b) return false;
    a->AddBehavior(b);
    return true;
}
}  // namespace

KxActor* KxSpace::AddActor(const char* typeCode, const char* instanceName) {
    std::string error;
    const KxModel* model = KxModelLibrary::Get(typeCode ? typeCode : "", error);
    if (!model) {
        g_lastError = error;
        return nullptr;
    }
    std::string name = instanceName ? instanceName : "";
    // A name already in use is replaced, not refused as in LoadPuzActor, so the caller must read
    // the name back from the actor. With "door_1" taken, a second "door" becomes "door_2".
    if (name.empty() || GetActorByInstanceName(name.c_str())) {
        // A fresh name: the type code and the first free number.
        for (int i = 1;; ++i) {
            name = std::string(typeCode) + "_" + std::to_string(i);
            if (!GetActorByInstanceName(name.c_str())) break;
        }
    }
    NiPointer<KxActor> a = makeActor(*model, typeCode, name.c_str());
    // Done before the insertion, so a missing behaviour leaves the space unchanged.
    if (!giveBehaviour(a, model->behaviour)) {
        g_lastError = "no plug-in has the behaviour \"" + model->behaviour + "\" of " + typeCode;
        return nullptr;
    }
    InsertActor(a);
    return a;
}

// Does nothing for null, for a removed actor or for one already in this space. The actor may have
// a parent by now, but must have its final instance name, because the index is keyed by it.
void KxSpace::InsertActor(KxActor* actor) {
    if (!actor || actor->IsRemoved()) return;
    std::vector<KxActor*>& same = byName_[actor->GetInstanceName()];  // one lookup: has() and the index
    if (std::find(same.begin(), same.end(), actor) != same.end()) return;
    same.push_back(actor);
    actors_.emplace_back(actor);
    ++actorsVersion_;
    actorsPrint_ += actor->GetSerial() * kPrintSpread;
    // The order, the cleared flags and the space pointer must be set before the Note calls below:
    // those refuse an actor with order 0, with another space or with its flag already set.
    actor->spaceOrder = nextOrder_++;
    actor->listedCollidable = actor->listedAnimated = actor->listedSphereOwner = false;
    if (actor->IsCutter()) ++cutters_;
    actor->space = this;
    if (actor->GetCollision() || actor->GetModelBodyMass() > 0.0f) NoteCollidable(actor);
    if (actor->GetCollision() && !actor->GetCollision()->spheres.empty()) NoteSphereOwner(actor);
    if (actor->GetNumActivities() > 0) NoteAnimated(actor);
    // A carried actor already hangs under its carrier, attached by LoadPuzActor, and must stay
    // there.
    if (!actor->GetParent()) AttachChild(actor);
    // The first environment actor becomes the level's; later ones are inserted like any other
    // actor.
    if (actor->IsKindOf(KxEnv::m_RTTI) && !envActor) {
        envActor = actor;
        // A level's backdrop and its second scenery object are nodes of its environment's
        // model, named "Backdrop" and "Scenery".
        if (!backdrop) backdrop = actor->GetObjectByName("Backdrop");
        if (!scenery) scenery = actor->GetObjectByName("Scenery");
    }
    // Comes before StartBehaviors, so that behaviours start on an actor that has been updated in
    // its place.
    actor->Update();
    actor->StartBehaviors();
    // Only the placed actor reacts to its placement, so it alone is told: a level of n actors
    // costs n deliveries, not n squared.
    kxinternal::SendAsFramework(actor, new (std::nothrow) KxActorNoticeEvent(actor, 17));
}

void KxSpace::DelActor(KxActor* actor) {
    if (!actor || !has(actor)) return;
    // Holds the actor to the end of the function, since detaching it and erasing it from actors_
    // may drop the last other references.
    NiPointer<KxActor> keep(actor);
    // Sent while the actor is still in the space, so receivers can look it up there. If the
    // allocation fails, the notice is skipped and the deletion goes on.
    if (KxEvent* e = new (std::nothrow) KxActorNoticeEvent(actor, 24)) KxEventManager::SendEvent(nullptr, e);
    if (actor->attachedTo) actor->attachedTo->DetachActor(actor);
    // Its carried actors leave with it.
    int it = 0;
    while (KxActor* sub = actor->GetNextSubActor(it)) sub->space = nullptr;
    if (NiNode* parent = actor->GetParent()) parent->DetachChild(actor);
    actors_.erase(std::remove(actors_.begin(), actors_.end(), actor), actors_.end());
    ++actorsVersion_;
    actorsPrint_ -= actor->GetSerial() * kPrintSpread;
    moved_.clear();  // it may go now; the index reads every actor again
    if (leavers_ && actor->spaceOrder != 0 && actor->spaceOrder <= leaversUpTo_)
        leavers_->held.emplace_back(actor->spaceOrder, actor);
    // The three unlist calls search by spaceOrder, so they must come before it is set to 0 below.
    if (actor->listedCollidable) unlist(collidable_, actor);
    if (actor->listedAnimated) unlist(animated_, actor);
    if (actor->listedSphereOwner) unlist(sphereOwners_, actor);
    actor->listedCollidable = actor->listedAnimated = actor->listedSphereOwner = false;
    actor->spaceOrder = 0;
    if (actor->IsCutter()) --cutters_;
    unindex(actor);
    deleted_.erase(std::remove(deleted_.begin(), deleted_.end(), actor), deleted_.end());
    if (envActor == actor) {
        envActor = nullptr;
        // Its scenery leaves with it.
        auto under = [actor](const NiAVObject* o) {
            for (; o; o = o->GetParent())
                if (o == actor) return true;
            return false;
        };
        if (under(backdrop)) backdrop = nullptr;
        if (under(scenery)) scenery = nullptr;
    }
    actor->space = nullptr;
}

namespace {
bool earlier(const KxActor* a, const KxActor* b) { return a->spaceOrder < b->spaceOrder; }
}  // namespace

// Keeps the list ascending by spaceOrder even when an actor is noted long after it came in: 5 put
// into 3, 9 gives 3, 5, 9.
void KxSpace::list(std::vector<KxActor*>& into, KxActor* actor) {
    into.insert(std::upper_bound(into.begin(), into.end(), actor, earlier), actor);
}

// A binary search by order; the pointer is compared as well, so an actor that is not in the list
// changes nothing.
void KxSpace::unlist(std::vector<KxActor*>& from, KxActor* actor) {
    const auto at = std::lower_bound(from.begin(), from.end(), actor, earlier);
    if (at != from.end() && *at == actor) from.erase(at);
}

// Only actors in the list of actors are listed (one the level is still building is listed
// when it comes in).
void KxSpace::NoteCollidable(KxActor* actor) {
    // The flag keeps the list free of duplicates and spares a search when the same actor is noted
    // again.
    if (!actor || actor->listedCollidable || actor->space != this || actor->spaceOrder == 0) return;
    actor->listedCollidable = true;
    list(collidable_, actor);
}

void KxSpace::NoteSphereOwner(KxActor* actor) {
    if (!actor || actor->listedSphereOwner || actor->space != this || actor->spaceOrder == 0) return;
    actor->listedSphereOwner = true;
    list(sphereOwners_, actor);
}

void KxSpace::NoteAnimated(KxActor* actor) {
    if (!actor || actor->listedAnimated || actor->space != this || actor->spaceOrder == 0) return;
    actor->listedAnimated = true;
    list(animated_, actor);
}

// Only queues the actor, once; it stays in the space and can still be found until DelActor is
// called for it.
void KxSpace::SetDeleted(KxActor* actor) {
    if (!actor || !has(actor)) return;
    for (auto& d : deleted_)
        if (d == actor) return;
    deleted_.emplace_back(actor);
}

// Hands out queued actors first in, first out, and passes over those that have left the space
// meanwhile. The returned actor is off the queue but still in the space; deleting it is up to the
// caller.
KxActor* KxSpace::GetDeletedActor() {
    while (!deleted_.empty()) {
        NiPointer<KxActor> a = deleted_.front();
        deleted_.erase(deleted_.begin());
        if (has(a)) return a;  // the space still holds it, so the pointer stays valid
    }
    return nullptr;
}

bool KxSpace::IsOption(const char* name) const {
    if (!name) return false;
    for (const auto& [k, v] : options_)
        if (k == name) return true;
    return false;
}

// value is left untouched when there is no such option, so a caller can preset a default.
bool KxSpace::GetOptionValue(const char* name, std::string& value) const {
    if (!name) return false;
    for (const auto& [k, v] : options_)
        if (k == name) {
            value = v;
            return true;
        }
    return false;
}

bool KxSpace::GetOptionValue(const char* name, char* value, std::size_t size) const {
    std::string v;
    if (!value || size == 0 || !GetOptionValue(name, v)) return false;
    // Cuts the text to fit and leaves room for the ending zero: "hello" into 4 bytes gives "hel".
    const std::size_t n = std::min(size - 1, v.size());
    std::memcpy(value, v.data(), n);
    value[n] = '\0';
    return true;
}

// A known name gets its new value in place, so options keep the order in which they were first
// set. A null value is stored as empty text.
void KxSpace::SetOption(const char* name, const char* value) {
    if (!name) return;
    for (auto& [k, v] : options_)
        if (k == name) {
            v = value ? value : "";
            return;
        }
    options_.emplace_back(name, value ? value : "");
}

void KxSpace::SendEvent(KxEvent* e) { KxEventManager::SendToSpace(this, e); }

// ---------------------------------------------------------------- levels
namespace {
// A level is read a line at a time (Document::Stream): one of a hundred thousand actors would
// otherwise hold every line of the file as well as every record.
bool readLevel(const std::string& path, PuzInfo& info, std::string& error) {
    info = PuzInfo();
    info.file = path;
    kxdata::Document doc;
    // Holds indices rather than pointers, because info.actors may move its records as it grows.
    std::unordered_map<std::string, std::size_t> names;  // instance name: its record
    // The record being filled, or null between actors. Pointing into info.actors is sound here,
    // since no record is added while one is open.
    PuzActorRecord* open = nullptr;
    auto need = [&](const kxdata::Line& l, std::size_t n, const char* form) {
        if (l.size() == n) return true;
        error = doc.Error(l, form);
        return false;
    };
    // Each line is judged by open: null accepts the lines of the level itself, otherwise those of
    // the actor. Returning false ends the read with error already set.
    const bool read = doc.Stream(path, error, [&](const kxdata::Line& l) {
        const std::string& key = l.key();
        if (!open) {
            if (key == "space") {
                if (!need(l, 2, "space NAME")) return false;
                info.spaceName = l.fields[1];
            } else if (key == "option") {
                if (l.size() != 2 && l.size() != 3) {
                    error = doc.Error(l, "option NAME [VALUE]");
                    return false;
                }
                info.options.emplace_back(l.fields[1], l.size() == 3 ? l.fields[2] : "");
            } else if (key == "actor") {
                if (l.size() != 3 && l.size() != 4) {
                    error = doc.Error(l, "actor TYPE INSTANCE [BEHAVIOUR]");
                    return false;
                }
                // The index stored is the size before the push below, which is where this record
                // will stand.
                if (!names.emplace(l.fields[2], info.actors.size()).second) {
                    error = doc.Error(l, "an instance name not used above (\"" + kxdata::Excerpt(l.fields[2]) + "\" is)");
                    return false;
                }
                PuzActorRecord r;
                r.typeCode = l.fields[1];
                r.instanceName = l.fields[2];
                if (l.size() == 4) r.behaviour = l.fields[3];
                r.line = l.number;
                info.actors.push_back(std::move(r));
                open = &info.actors.back();
            } else if (key == "camera") {
                PuzCameraRecord c;
                float v[6];
                // The key, six numbers and any name-value pairs make an odd count: 7, 9, 11 and so
                // on.
                bool ok = l.size() >= 7 && l.size() % 2 == 1;
                for (int i = 0; ok && i < 6; ++i) ok = kxdata::ReadFloat(l.fields[1 + i], v[i]);
                // Two equal points give no viewing direction, and LoadPuzMisc has to unitize the
                // difference.
                if (ok && NiPoint3(v[3] - v[0], v[4] - v[1], v[5] - v[2]).Length() == 0.0f) ok = false;
                if (!ok) {
                    error = doc.Error(l, "camera X Y Z AT_X AT_Y AT_Z [NAME VALUE ...] looking at another point");
                    return false;
                }
                c.position = NiPoint3(v[0], v[1], v[2]);
                c.lookAt = NiPoint3(v[3], v[4], v[5]);
                for (std::size_t i = 7; i + 1 < l.size(); i += 2) c.attributes.emplace_back(l.fields[i], l.fields[i + 1]);
                info.cameras.push_back(std::move(c));
            } else {
                error = doc.Error(l, "space, option, actor or camera (not \"" + kxdata::Excerpt(key) + "\")");
                return false;
            }
            return true;
        }
        if (key == "end") {
            if (!need(l, 1, "end alone")) return false;
            open = nullptr;
        } else if (key == "at") {
            if (l.size() != 4 || !kxdata::ReadFloat(l.fields[1], open->position.x) ||
                !kxdata::ReadFloat(l.fields[2], open->position.y) || !kxdata::ReadFloat(l.fields[3], open->position.z)) {
                error = doc.Error(l, "at X Y Z (three finite numbers)");
                return false;
            }
        } else if (key == "rotate") {
            if (l.size() != 5 || !kxdata::ReadFloat(l.fields[1], open->axis.x) ||
                !kxdata::ReadFloat(l.fields[2], open->axis.y) || !kxdata::ReadFloat(l.fields[3], open->axis.z) ||
                !kxdata::ReadFloat(l.fields[4], open->angle) || open->axis.SqrLength() == 0.0f) {
                error = doc.Error(l, "rotate AX AY AZ ANGLE (a non-zero axis and finite numbers)");
                return false;
            }
        } else if (key == "scale") {
            if (l.size() != 2 || !kxdata::ReadFloat(l.fields[1], open->scale) || open->scale <= 0.0f) {
                error = doc.Error(l, "scale S (a positive number)");
                return false;
            }
        } else if (key == "attr") {
            KxAttrValue v;
            if (l.size() != 4 || !KxAttrValue::FromField(l.fields[2], l.fields[3], v)) {
                error = doc.Error(l, "attr NAME i|f|s VALUE");
                return false;
            }
            open->attributes.emplace_back(l.fields[1], v);
        } else if (key == "carrier") {
            if (l.size() != 2 && l.size() != 3) {
                error = doc.Error(l, "carrier INSTANCE [NODE]");
                return false;
            }
            // Only names read so far are found, so carriers cannot form a ring and the records can
            // be loaded in file order. The open actor's own name is already in the map, hence the
            // second test below.
            const auto found = names.find(l.fields[1]);
            const PuzActorRecord* carrier = found == names.end() ? nullptr : &info.actors[found->second];
            if (!carrier || carrier == open) {
                error = doc.Error(l, "a carrier defined above (\"" + kxdata::Excerpt(l.fields[1]) + "\" is not)");
                return false;
            }
            // The carrier's record is closed, so its depth is final: one at depth 2 puts this
            // actor at 3.
            if (carrier->depth + 1 > KxSpace::kMaxCarrierDepth) {
                error = doc.Error(l, "carriers stacked at most " + std::to_string(KxSpace::kMaxCarrierDepth) + " deep");
                return false;
            }
            open->carrier = l.fields[1];
            open->carrierNode = l.size() == 3 ? l.fields[2] : "";
            open->depth = carrier->depth + 1;
        } else {
            error = doc.Error(l, "at, rotate, scale, attr, carrier or end (not \"" + kxdata::Excerpt(key) + "\")");
            return false;
        }
        return true;
    });
    if (!read) return false;
    // The file ended inside an actor; the message gives the line where that actor began.
    if (open) {
        error = info.file + ":" + std::to_string(open->line) + ": an end for this actor";
        return false;
    }
    return true;
}
}  // namespace

// Returns 0, or 1 with the text in LastError. After a failure info still holds what was read
// before the bad line, so it should not be loaded.
int KxSpace::ReadPuzInfoFile(const std::string& path, PuzInfo& info) {
    std::string error;
    if (!readLevel(path, info, error)) return fail(error);
    return 0;
}

int KxSpace::ReadPuzInfo(const char* name, PuzInfo& info) {
    if (!name || !plainName(name)) return fail(std::string("\"") + (name ? name : "") + "\" is not a level name");
    return ReadPuzInfoFile(g_levelDirectory + "/" + name + ".lvl", info);
}

// Builds one record's actor, or returns null and leaves the space as it was. Records must be
// loaded in file order, since a carrier has to be in the space before what it carries.
KxActor* KxSpace::LoadPuzActor(PuzInfo& info, int index) {
    if (index < 0 || index >= static_cast<int>(info.actors.size())) {
        fail("no actor record " + std::to_string(index));
        return nullptr;
    }
    const PuzActorRecord& r = info.actors[index];
    const std::string where = info.file + ":" + std::to_string(r.line) + ": ";
    // readLevel has checked names within the file, but the space may already hold actors from
    // elsewhere.
    if (GetActorByInstanceName(r.instanceName.c_str())) {
        fail(where + "an instance name not in the space (\"" + kxdata::Excerpt(r.instanceName) + "\" is)");
        return nullptr;
    }
    std::string error;
    bool badModel = false;
    const KxModel* model = KxModelLibrary::Get(r.typeCode, error, &badModel);
    if (!model) {
        fail(where + (badModel ? "a good model of " + kxdata::Excerpt(r.typeCode) + ": " : "a known type code: ") + error);
        return nullptr;
    }
    KxActor* carrier = nullptr;
    NiNode* carrierNode = nullptr;
    if (!r.carrier.empty()) {
        carrier = GetActorByInstanceName(r.carrier.c_str());
        if (!carrier) {
            fail(where + "the carrier \"" + kxdata::Excerpt(r.carrier) + "\" in the space");
            return nullptr;
        }
        carrierNode = carrier;
        if (!r.carrierNode.empty()) {
            NiAVObject* n = carrier->GetObjectByName(r.carrierNode.c_str());
            // The cast below depends on this test: a named object can be something other than a
            // NiNode.
            if (!n || !n->IsKindOf(NiNode::m_RTTI)) {
                fail(where + "a node \"" + kxdata::Excerpt(r.carrierNode) + "\" of " + r.carrier);
                return nullptr;
            }
            carrierNode = static_cast<NiNode*>(n);
        }
    }
    NiPointer<KxActor> a = makeActor(*model, r.typeCode.c_str(), r.instanceName.c_str());
    a->SetTranslate(r.position);
    NiMatrix3 rot = KxAxisAngleRotation(r.axis, r.angle);
    rot.CalcIsIdentity();
    a->SetRotate(rot);
    a->SetScale(r.scale);
    // Applied after makeActor has applied the model, so that the record's values come last.
    for (const auto& [name, value] : r.attributes) a->SetAttributeValue(name.c_str(), value, false);
    const std::string& behaviour = r.behaviour.empty() ? model->behaviour : r.behaviour;
    if (!giveBehaviour(a, behaviour)) {
        fail(where + "a behaviour that a plug-in has (\"" + kxdata::Excerpt(behaviour) + "\" is not)");
        return nullptr;
    }
    // Attaching comes before InsertActor, which puts an actor without a parent directly under the
    // space.
    if (carrier) {
        a->space = this;
        carrier->AttachActor(a, carrierNode, false);
    }
    InsertActor(a);
    return a;
}

int KxSpace::LoadPuzMisc(PuzInfo& info) {
    // A level without a name keeps the name the space already has.
    if (!info.spaceName.empty()) SetName(info.spaceName.c_str());
    // A space that plays one level after another holds only the latest level's options.
    options_.clear();
    for (const auto& [k, v] : info.options) SetOption(k.c_str(), v.c_str());
    elapsedTime = 0.0f;
    // Room for the whole level at once; calling this before the actors are loaded saves regrowing
    // the list and rehashing the index.
    actors_.reserve(actors_.size() + info.actors.size());
    byName_.reserve(byName_.size() + info.actors.size());
    // A level that names camera stations brings its own: the camera looks along the first
    // column of a station's rotation, up the second, right the third, and keeps level (up
    // toward +Z; a station looking straight down has +Y up on the screen). A level without
    // any leaves the stations as they are.
    KxDirector* d = KxDirector::instance();
    if (!info.cameras.empty()) d->cameraBases.clear();
    for (const PuzCameraRecord& c : info.cameras) {
        KxCameraBase base;
        base.position = c.position;
        NiPoint3 forward = c.lookAt - c.position;
        forward.Unitize();
        NiPoint3 right = forward.Cross(NiPoint3::UNIT_Z);
        // Unitize gives the length before scaling, which is near 0 when the view runs along Z.
        // Looking straight down, the cross product with +Y gives right = +X, and right cross
        // forward then gives up = +Y. For a level view along +X, right is -Y and up is +Z.
        if (right.Unitize() < 1e-4f) {
            right = forward.Cross(NiPoint3::UNIT_Y);
            right.Unitize();
        }
        base.rotation.SetCol(0, forward);
        base.rotation.SetCol(1, right.Cross(forward));
        base.rotation.SetCol(2, right);
        base.attributes = c.attributes;
        d->cameraBases.push_back(std::move(base));
    }
    // Where a run stands, for the person reading its trace: this space now plays that file
    // (named from the level directory when it lies there, so that traces agree across machines).
    std::string file = info.file.empty() ? "-" : info.file;
    // Turns "data/levels/cave.lvl" into "cave.lvl". The size test keeps the index in range, and
    // the slash test keeps "data/levels2/cave.lvl" whole.
    if (file.size() > g_levelDirectory.size() + 1 && file.compare(0, g_levelDirectory.size(), g_levelDirectory) == 0 &&
        file[g_levelDirectory.size()] == '/')
        file.erase(0, g_levelDirectory.size() + 1);
    kxinternal::NoteDevice("space", GetName(), "loaded", file);
    return 0;
}

// Gathers the whole level as text before anything is written. Returns 0, or 1 with the text in
// LastError; without overwrite, an existing file counts as a failure.
int KxSpace::Save(KxSpace* space, const char* name, bool overwrite) {
    if (!space) return fail("no space to save");
    if (!name || !plainName(name)) return fail(std::string("\"") + (name ? name : "") + "\" is not a plain level name");
    const std::string path = g_levelDirectory + "/" + name + ".lvl";
    struct stat st;
    if (!overwrite && ::stat(path.c_str(), &st) == 0) return fail(path + ": exists already");
    kxdata::Writer w;
    w.Add({"space", space->GetName()});
    for (const auto& [k, v] : space->options_) w.Add({"option", k, v});
    for (const KxCameraBase& c : KxDirector::instance()->cameraBases) {
        // The file wants a point to look at, so one 100 units along the viewing column is written.
        // Loading uses only its direction, so the distance does not matter.
        const NiPoint3 at = c.position + c.rotation.GetCol(0) * 100.0f;
        std::vector<std::string> f{"camera"};
        for (float v : {c.position.x, c.position.y, c.position.z, at.x, at.y, at.z}) f.push_back(kxdata::FormatFloat(v));
        for (const auto& [n, v] : c.attributes) f.insert(f.end(), {n, v});
        w.Add(f);
    }
    auto angleOf = [](const NiMatrix3& m, NiPoint3& axis) {
        // Axis and angle of a rotation in this engine's handedness (the transpose of the usual one).
        const float c = std::max(-1.0f, std::min(1.0f, (m.m[0][0] + m.m[1][1] + m.m[2][2] - 1.0f) * 0.5f));
        const float angle = std::acos(c);
        axis = NiPoint3(m.m[1][2] - m.m[2][1], m.m[2][0] - m.m[0][2], m.m[0][1] - m.m[1][0]);
        // These differences have length twice the sine of the angle, so they vanish both for no
        // turn and for a half turn; the angle tells the two apart.
        if (axis.Unitize() == 0.0f) {
            axis = NiPoint3::UNIT_Z;
            if (angle > 1.0f) {  // a half turn: the axis from the diagonal
                // In a half turn each diagonal entry is 2a² - 1 for its axis component a, so a is
                // the root of (m + 1) / 2. The diagonal -1, -1, 1 gives the Z axis. The max guards
                // the root against rounding below 0.
                axis = NiPoint3(std::sqrt(std::max(0.0f, (m.m[0][0] + 1) * 0.5f)),
                                std::sqrt(std::max(0.0f, (m.m[1][1] + 1) * 0.5f)),
                                std::sqrt(std::max(0.0f, (m.m[2][2] + 1) * 0.5f)));
                if (m.m[0][1] < 0) axis.y = -axis.y;
                if (m.m[0][2] < 0) axis.z = -axis.z;
                axis.Unitize();
            }
        }
        return angle;
    };
    std::function<void(KxActor*)> write = [&](KxActor* a) {
        std::string behaviour = a->GetNumBehaviors() > 0 ? a->GetBehavior(0)->getName() : "-";
        w.Add({"actor", a->GetTypeName(), a->GetInstanceName(), behaviour});
        const NiPoint3& t = a->GetTranslate();
        w.Add({"at", kxdata::FormatFloat(t.x), kxdata::FormatFloat(t.y), kxdata::FormatFloat(t.z)});
        NiPoint3 axis;
        const float angle = angleOf(a->GetRotate(), axis);
        if (angle != 0.0f)
            w.Add({"rotate", kxdata::FormatFloat(axis.x), kxdata::FormatFloat(axis.y), kxdata::FormatFloat(axis.z),
                   kxdata::FormatFloat(angle)});
        if (a->GetScale() != 1.0f) w.Add({"scale", kxdata::FormatFloat(a->GetScale())});
        for (int i = 0; i < a->GetNumAttributes(); ++i) {
            const char* n = a->GetAttributeName(i);
            const KxAttrValue* v = a->GetAttributeValue(n);
            w.Add({"attr", n, std::string(1, v->Letter()), v->AsText()});
        }
        if (a->attachedTo) {
            NiAVObject* parent = a->GetParent();
            // The node is written only when the actor hangs below the carrier itself; without it
            // LoadPuzActor attaches to the carrier.
            if (parent && parent != a->attachedTo) w.Add({"carrier", a->attachedTo->GetInstanceName(), parent->GetName()});
            else w.Add({"carrier", a->attachedTo->GetInstanceName()});
        }
        w.Add({"end"});
    };
    // Carriers before what they carry, so that the file loads back in one pass.
    std::unordered_set<const KxActor*> done;
    // Climbs to the carrier first and writes on the way back, with done keeping each actor to one
    // record. A lamp listed before the desk that carries it is still written after the desk, as
    // readLevel requires. A carrier in another space is not visited.
    std::function<void(KxActor*)> visit = [&](KxActor* a) {
        if (done.count(a)) return;
        if (a->attachedTo && a->attachedTo->space == space) visit(a->attachedTo);
        done.insert(a);
        write(a);
    };
    for (const auto& a : space->actors_) visit(a);
    const std::string clean = w.Text();
    std::string error;
    if (!kxdata::SaveAtomically(path, clean, error)) return fail(error);
    return 0;
}

// Keeps no state: it emits a trace record, and does nothing while tracing is off.
void KxSpace::SetActorShadow(KxActor* actor, bool on) {
    if (!actor || !kxtrace::On()) return;
    KxTraceRecord r{KxTraceKind::Message};
    r.actor = actor->GetInstanceName();
    r.text = on ? "shadow on" : "shadow off";
    kxtrace::Emit(r);
}

const std::string& KxSpace::LastError() { return g_lastError; }
void KxSpace::SetLevelDirectory(const std::string& dir) { g_levelDirectory = dir; }
const std::string& KxSpace::LevelDirectory() { return g_levelDirectory; }
int KxSpace::FindAllSpaces() {
    g_spaceNames.clear();
    std::error_code ec;
    // The error_code forms do not throw, so a missing directory gives an empty list and a count of
    // 0.
    for (std::filesystem::directory_iterator it(g_levelDirectory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        if (p.extension() == ".lvl" && it->is_regular_file(ec)) g_spaceNames.push_back(p.stem().string());
    }
    // Directory order is unspecified; sorting makes an index mean the same level on each scan of
    // the same files.
    std::sort(g_spaceNames.begin(), g_spaceNames.end());
    return static_cast<int>(g_spaceNames.size());
}
// The pointer is good until the next FindAllSpaces, which clears the names. An index out of range
// gives null.
const char* KxSpace::GetSpaceName(int i) {
    return i >= 0 && i < static_cast<int>(g_spaceNames.size()) ? g_spaceNames[i].c_str() : nullptr;
}
void KxSpace::SetBehaviorFactory(BehaviorFactory factory, void* context) {
    g_factory = factory;
    g_factoryContext = context;
}

// ---------------------------------------------------------------- KxDirector
KxDirector::KxDirector() { Reset(); }
KxDirector* KxDirector::instance() {
    static KxDirector d;
    return &d;
}
// The clock moves before the camera and the fade are advanced, so both work with the new time. A
// source's IsPlaying measures against this same clock.
void KxDirector::Tick(float dt) {
    frameTime = dt;
    clock += dt;
    KxIcam::Advance(dt);
    EndFinishedFade();
}
// Also runs from the constructor, while instance() is still building its static, so nothing called
// from here may go through instance() at that point.
void KxDirector::Reset() {
    KxIcam::CleanUp();
    clock = 0.0f;
    floorHeight = -1000.0f;
    // Gives code that reads the frame time before the first Tick a thirtieth of a second rather
    // than zero.
    frameTime = 1.0f / 30.0f;
    exitRequested = false;
    // A new game's camera starts where a first one does, not where the last game left it.
    cameraPosition = NiPoint3::ZERO;
    cameraRotation = NiMatrix3();
    cameraVelocity = NiPoint3::ZERO;
    sceneRoot_ = new NiNode("SceneRoot");
    ResetView();
}
