/*
 * Helps units and the connections between them recognise each other, attach and pass changes on.
 * Type codes and node names are matched as plain text. A connection end travels as the text
 * "instance-node": connectionEndValue builds it, parseConnectionEnd splits it, and
 * findConnectionEnd and attachNamedEnd look the unit up in the space. Power goes through
 * attributes: the write functions set a value on the belt or cord, and the read functions take it
 * from the actor an event names. These functions keep no state of their own between calls, so what
 * lasts sits in the actors' attributes and in KxConnLogic.
 */
#include "units/UnitProtocol.h"

#include <climits>
#include <cstring>
#include <new>

#include "gadgetcore/KxConnLogic.h"
#include "ni/NiPick.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "statecore/Statecore.h"

namespace units {

namespace {
// Null text matches no prefix, and text shorter than the prefix fails at its terminator. The
// prefix itself must not be null.
bool startsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The length limit leaves room for one character after the prefix: "Plunger" and "Plunger2" pass,
// "Plunger12" (9 characters) does not. The node's name goes straight into strncmp, so it must not
// be null.
bool passesPlungerTest(const NiAVObject* node) {
    const char* name = node->GetName();
    return std::strncmp(name, "Plunger", 7) == 0 && std::strlen(name) <= 8;
}

// Clamps rather than truncates: where long is wider than int, a plain cast of 4294967296 would
// typically give 0 and read as no power.
int readPower(const KxEvent* e, const char* key) {
    const KxActor* a = eventActor(e);
    long value = 0;
    if (!a || !a->GetAttribute(key, value)) return 0;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}
}  // namespace

bool isCrewType(const char* typeCode) { return startsWith(typeCode, "R44"); }
bool isCrewMember(const KxActor* actor) { return actor && isCrewType(actor->GetTypeName()); }
bool isUnitType(const char* typeCode) { return startsWith(typeCode, "W"); }
bool isConnectionType(const char* typeCode) { return startsWith(typeCode, "CN"); }
bool isRopeCutterType(const char* typeCode) {
    return typeCode && (std::strcmp(typeCode, "W7120") == 0 || std::strcmp(typeCode, "W7122") == 0);
}

bool isPropelledObject(const KxActor* actor) {
    static constexpr const char* kObjectTypes[] = {"W7124", "W7031b", "W7148", "W7123", "W7196", "W7075", "Z0001"};
    if (!actor) return false;
    if (isCrewMember(actor)) return true;
    for (const char* type : kObjectTypes)
        if (std::strcmp(actor->GetTypeName(), type) == 0) return true;
    return false;
}

NiAVObject* isPlungerNode(NiAVObject* node) {
    for (NiAVObject* n = node; n; n = n->GetParent())
        if (passesPlungerTest(n)) return n;
    return nullptr;
}

void declareRoles(KxActor* unit, std::initializer_list<Role> roles) {
    if (!unit) return;
    for (const Role& r : roles)
        if (r.key && *r.key && r.nodes) unit->SetAttribute(r.key, r.nodes, true);
}

// Empty stretches between commas are skipped: "A,,B" gives the stretches 0-1, 2-2 and 3-4, of
// which two count. A trailing comma adds nothing either.
int countRoleEntries(const KxActor* unit, const char* key) {
    std::string list;
    if (!unit || !key || !unit->GetAttribute(key, list)) return 0;
    int count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::size_t end = comma == std::string::npos ? list.size() : comma;
        if (end > start) ++count;
        if (comma == std::string::npos) return count;
        start = comma + 1;
    }
}

bool parseConnectionEnd(const char* value, ConnectionEnd& out) {
    if (!value) return false;
    const char* dash = std::strchr(value, '-');
    if (!dash) return false;
    // Only the first dash separates, so "U7-Plunger-1" gives instance "U7" and node "Plunger-1".
    // An instance name that holds a dash itself would be cut short.
    out.instance.assign(value, dash);
    out.node.assign(dash + 1);
    return true;
}

KxActor* findConnectionEnd(KxSpace* space, const char* value, std::string& node) {
    ConnectionEnd end;
    if (!space || !parseConnectionEnd(value, end) || end.instance.empty()) return nullptr;
    KxActor* unit = space->GetActorByInstanceName(end.instance.c_str());
    // The caller's node is written only when the unit was found; on each failure it keeps its old
    // text.
    if (unit) node = std::move(end.node);
    return unit;
}

std::string connectionEndValue(const KxActor* unit, const NiAVObject* node) {
    if (!unit) return "";
    return std::string(unit->GetInstanceName()) + "-" + (node ? node->GetName() : "");
}

KxActor* eventActor(const KxEvent* e) {
    if (!e) return nullptr;
    // The class tag decides which static_cast is valid, so a new event class needs its own case
    // here before its actor can be read.
    switch (e->GetClass()) {
    case KxEventClass::Actor:
    case KxEventClass::ActorNotice: return static_cast<const KxActorEvent*>(e)->GetActor();
    case KxEventClass::Hit: return static_cast<const KxHitEvent*>(e)->GetActor();
    case KxEventClass::Logical: return static_cast<const KxLogicalEvent*>(e)->GetActor();
    default: return nullptr;
    }
}

bool sendActorEvent(KxActor* to, KxActor* actor, EventEnum code) {
    if (!to) return false;
    KxEvent* e = new (std::nothrow) KxActorEvent(actor, code);
    if (!e) return false;
    KxEventManager::SendEvent(to, e);
    return true;
}

int sendToEach(KxActor* actor, EventEnum code, std::initializer_list<KxActor*> receivers) {
    return sendToEach(actor, code, std::span<KxActor* const>(receivers.begin(), receivers.size()));
}

int sendToEach(KxActor* actor, EventEnum code, std::span<KxActor* const> receivers) {
    KxEvent* e = nullptr;
    int sent = 0;
    for (KxActor* to : receivers) {
        if (!to) continue;
        // The event is made at the first non-null receiver and then shared by the later ones.
        // Creation can fail only before the first send, so returning 0 is still the true count.
        if (!e && !(e = new (std::nothrow) KxActorEvent(actor, code))) return 0;
        KxEventManager::SendEvent(to, e);
        ++sent;
    }
    return sent;
}

KxActor* presentActor(KxActor* actor) { return actor && actor->space ? actor : nullptr; }

// The -1 for other codes is what connectionRelay tests for, so relayed codes must stay
// non-negative.
EventEnum relayCode(EventEnum code) {
    switch (code) {
    case kx::EV_PLACED: return kx::EV_CONN_END_PLACED;
    case kx::EV_ROTATED: return kx::EV_CONN_END_ROTATED;
    case kx::EV_MOVED: return kx::EV_CONN_END_MOVED;
    default: return -1;
    }
}

int connectionRelay(KxActor* self, EventEnum code, std::initializer_list<KxActor*> connections) {
    const EventEnum relayed = relayCode(code);
    if (!self || relayed < 0) return 0;
    int sent = 0;
    for (KxActor* c : connections)
        if (sendActorEvent(c, self, relayed)) ++sent;
    return sent;
}

int readBeltSpeed(const KxEvent* e) { return readPower(e, kBeltSpeedKey); }
int readCordPower(const KxEvent* e) { return readPower(e, kCordPowerKey); }

// The new speed is not compared with the current one, so writing the same value again still calls
// SetAttribute.
bool writeBeltSpeed(KxActor* belt, long speed) {
    if (!belt) return false;
    belt->SetAttribute(kBeltSpeedKey, speed, true);
    return true;
}

bool writeCordPower(KxActor* cord, long on) {
    if (!cord) return false;
    cord->SetAttribute(kCordPowerKey, on, true);
    return true;
}

KxTransition* setupBranchTransition(KxChoicePoint* choice, const char* branchName) {
    if (!choice || !branchName) return nullptr;
    if (std::strcmp(branchName, kToNoObjects) == 0) return choice->getTrans(0);
    if (std::strcmp(branchName, kToOff) == 0) return choice->getTrans(1);
    return nullptr;
}

NiPoint3 seatFacing(const KxActor* unit) {
    if (!unit) return NiPoint3::UNIT_Y;
    const NiMatrix3& r = unit->GetWorldRotate();
    return r.IsIdentity() ? NiPoint3::UNIT_Y : r * NiPoint3::UNIT_Y;
}

NiPick* makeDownPick() {
    NiPick* pick = new (std::nothrow) NiPick;
    if (!pick) return nullptr;
    // The settings in the engine's order: the three modes, the front flag, the result flags.
    pick->pickType = NiPick::FIND_ALL;
    pick->sortType = NiPick::SORT;
    pick->intersectType = NiPick::TRIANGLE_INTERSECT;
    pick->frontOnly = true;
    pick->returnTexture = false;
    pick->returnNormal = true;
    pick->returnColor = false;
    return pick;
}

const char* changedAttributeName(KxBehavior* b) {
    const auto* e = b ? KxEventCast<KxAttributeEvent>(b->getEvent()) : nullptr;
    return e && e->GetAttributeName() ? e->GetAttributeName() : "";
}

bool attachNamedEnd(KxConnLogic& logic, KxBehavior* b, EventEnum attachedCode) {
    KxActor* self = b ? b->getActor() : nullptr;
    // Copies the name, since changedAttributeName returns a pointer that belongs to the event.
    const std::string name = changedAttributeName(b);
    if (!self || !self->space || (name != kEnd1Key && name != kEnd2Key)) return false;
    std::string value;
    self->GetAttribute(name.c_str(), value);
    ConnectionEnd end;
    if (!parseConnectionEnd(value.c_str(), end)) return false;
    // An end with an empty instance, such as "-Node", still reaches Attach, with a null unit;
    // sendActorEvent then has no receiver and sends nothing.
    KxActor* unit = end.instance.empty() ? nullptr : self->space->GetActorByInstanceName(end.instance.c_str());
    if (logic.Attach(unit, end.node.c_str(), self->space)) sendActorEvent(unit, self, attachedCode);
    // The answer depends on ActorsValid alone; the result of Attach only decides whether the unit
    // is told.
    return logic.ActorsValid();
}

void chooseSourceDriver(const KxConnLogic& logic, KxActor* self) {
    if (!self) return;
    for (int i = 0; i < 2; ++i) {
        const unsigned char flags = logic.GetRoleFlags(i);
        // A unit flagged as both source and sink is passed over, because it can be driven itself.
        const bool sourceOnly = (flags & KxConnLogic::ROLE_SOURCE) && !(flags & KxConnLogic::ROLE_SINK);
        if (KxActor* unit = logic.GetActor(i); sourceOnly && unit) self->SetAttribute(kDriveActorKey, unit->GetInstanceName(), true);
    }
}

}  // namespace units
