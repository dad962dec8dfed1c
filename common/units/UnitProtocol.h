#pragma once
// The unit protocol: how units and connections, each in a plug-in of its own, cooperate
// through type codes, attributes and events, and the few functions that several unit
// plug-ins share. Compiled into each plug-in (hidden there).
#include <initializer_list>
#include <span>
#include <string>

#include "EventCodes.h"
#include "ni/NiPoint3.h"

class KxActor;
class KxChoicePoint;
class KxEvent;
class KxSpace;
class KxTransition;
class NiAVObject;
class NiPick;

class KxBehavior;
class KxConnLogic;

namespace units {

// ---------------------------------------------------------------- type codes
// Compared byte for byte, case included.
inline constexpr const char* kBeltType = "CN6901";
inline constexpr const char* kCordType = "CN6902";
inline constexpr const char* kRopeType = "CN6903";

// A crew member: the code begins with "R44".
bool isCrewType(const char* typeCode);
bool isCrewMember(const KxActor* actor);
// The play interface's sorting: a unit begins with "W", a connection with "CN".
bool isUnitType(const char* typeCode);
bool isConnectionType(const char* typeCode);
// The two units that cut a rope (whole code).
bool isRopeCutterType(const char* typeCode);
// What the turbo tube and the anti-gravity device move: a crew member, or an object of one of
// seven types (whole code); false for null.
bool isPropelledObject(const KxActor* actor);

// ---------------------------------------------------------------- plungers
// The node itself when its name begins with "Plunger" and is at most 8 characters long, else
// the nearest ancestor that passes the same test; null when none does or node is null.
NiAVObject* isPlungerNode(NiAVObject* node);

// ---------------------------------------------------------------- role attributes
// A unit declares where a connection may attach: the key names the role, the value the node
// (or a comma list of nodes) of its model. The literal keys; the through role and the seat
// list have no literal key (KxRopeLogic::THROUGH_NAME, KxCompoundLogic::COMPOUND_NAME).
inline constexpr const char* kBeltSource = "BeltSource";
inline constexpr const char* kBeltSink = "BeltSink";
inline constexpr const char* kBeltSinkSource = "BeltSinkSource";
inline constexpr const char* kElectricSource = "ElectricSource";
inline constexpr const char* kElectricSink = "ElectricSink";
inline constexpr const char* kRopeSource = "RopeSource";
inline constexpr const char* kRopeSink = "RopeSink";
inline constexpr const char* kRopeEnd = "RopeEnd";
// The eight literal keys in the order of the unit menu's connection-point buttons.
inline constexpr const char* kConnectionRoleNames[8] = {kBeltSink,       kBeltSinkSource, kBeltSource, kElectricSink,
                                                         kElectricSource, kRopeEnd,        kRopeSink,   kRopeSource};

struct Role {
    const char* key;
    const char* nodes;
};
// Writes each role on the unit, with notification, in table order; a null unit, key or value
// is skipped.
void declareRoles(KxActor* unit, std::initializer_list<Role> roles);
// The free points a role lists: its non-empty entries; 0 when the unit lacks the role.
int countRoleEntries(const KxActor* unit, const char* key);

// ---------------------------------------------------------------- connection attributes
// "Actor1", "Actor2" (belt, cord), "Act" (rope), and what the rope publishes.
inline constexpr const char* kEnd1Key = "Actor1";
inline constexpr const char* kEnd2Key = "Actor2";
inline constexpr const char* kRopeUnitsKey = "Act";
inline constexpr const char* kRopeFirstKey = "Actor0";
inline constexpr const char* kRopeFirstNodeKey = "Conn0";
inline constexpr const char* kRopeLastKey = "Actor1";
inline constexpr const char* kRopeLastNodeKey = "Conn1";
inline constexpr const char* kDriveActorKey = "DriveActor";
inline constexpr const char* kBeltSpeedKey = "BeltSpeed";
inline constexpr const char* kCordPowerKey = "On";

// A connection end value: the unit's instance name, "-", the name of its connection node.
struct ConnectionEnd {
    std::string instance;
    std::string node;  // may itself hold "-"
};
// Splits at the first "-"; false (out untouched) for null or a value without "-". The
// instance may come out empty: such an end names no unit.
bool parseConnectionEnd(const char* value, ConnectionEnd& out);
// The unit a value names in space, with its node name; null for a value without "-", an empty
// instance name, no space, or an instance the space does not know.
KxActor* findConnectionEnd(KxSpace* space, const char* value, std::string& node);
// "instance-node"; a missing node gives an empty node name, a missing unit an empty text.
std::string connectionEndValue(const KxActor* unit, const NiAVObject* node);
// The name the attribute event being delivered names; empty for any other event.
const char* changedAttributeName(KxBehavior* b);
// A two-ended connection's attach step, on an attribute change: when the change names one of
// its end attributes, the unit that end names is attached (and told with attachedCode). True
// when it did and both ends now hold: the caller lays the connection and chooses its driver.
bool attachNamedEnd(KxConnLogic& logic, KxBehavior* b, EventEnum attachedCode);
// The connection's driver: each end whose unit only drives is written in turn to "DriveActor"
// with notification (so the second end wins when both do); nothing when neither only drives.
void chooseSourceDriver(const KxConnLogic& logic, KxActor* self);

// ---------------------------------------------------------------- events
// The actor an event names: actor, actor-notice, hit and logical events; null otherwise.
KxActor* eventActor(const KxEvent* e);
// A new KxActorEvent (actor, code) to one receiver; false, sending nothing, when the receiver
// is null (never a broadcast) or the event cannot be made.
bool sendActorEvent(KxActor* to, KxActor* actor, EventEnum code);
// One KxActorEvent (actor, code) sent to each receiver in order, null ones skipped; made only
// when there is a receiver. Answers the sends.
int sendToEach(KxActor* actor, EventEnum code, std::initializer_list<KxActor*> receivers);
// The same over receivers gathered at run time (a rope's units).
int sendToEach(KxActor* actor, EventEnum code, std::span<KxActor* const> receivers);
// The actor while it is in a space; null for null and for one that has left its space (it is
// being removed, and an event queued for it now would outlive it).
KxActor* presentActor(KxActor* actor);

// ---------------------------------------------------------------- relay
// What a unit passes on to its connections: 63 -> 83, 48 -> 84, 47 -> 82; -1 for other codes.
EventEnum relayCode(EventEnum code);
// For each connection held (null ones skipped), in order, a new KxActorEvent (self, the relay
// code of code): one event per connection. Answers the sends; none for another code or
// without self.
int connectionRelay(KxActor* self, EventEnum code, std::initializer_list<KxActor*> connections);

// ---------------------------------------------------------------- power
// "BeltSpeed" of the event's actor (the belt that sent 31); 0 when missing or no actor.
int readBeltSpeed(const KxEvent* e);
// "On" of the event's actor (the cord that sent 34); 0 when missing or no actor.
int readCordPower(const KxEvent* e);
// A driving unit's write of "BeltSpeed" on its belt, or of "On" on its cord, always with
// notification; false, writing nothing, without a connection.
bool writeBeltSpeed(KxActor* belt, long speed);
bool writeCordPower(KxActor* cord, long on);

// ---------------------------------------------------------------- set-up choice
inline constexpr const char* kToNoObjects = "ToNoObjects";
inline constexpr const char* kToOff = "ToOff";
// The set-up choice point's branch: "ToNoObjects" its first branch transition, "ToOff" its
// second (names compared exactly, case included); null for any other name, a null name or
// choice, or a branch the choice point lacks.
KxTransition* setupBranchTransition(KxChoicePoint* choice, const char* branchName);

// ---------------------------------------------------------------- seats
// A seat unit's facing: its Y axis turned by its world rotation (the bare Y axis when that
// rotation is the identity, or for a null unit).
NiPoint3 seatFacing(const KxActor* unit);

// ---------------------------------------------------------------- ground picks
// A new picker for ground tests below an actor, owned by the caller: every hit, nearest
// first, entries only, with normals. Its root is unset: set it before each pick. Null when it
// cannot be made.
NiPick* makeDownPick();

}  // namespace units
