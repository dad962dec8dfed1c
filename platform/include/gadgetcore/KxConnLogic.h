#pragma once
// Gadgetcore connection logics: what joins units by a belt, an electric cord or a rope.
//
// A logic keeps its ends in course order, each an actor held by counted reference, the
// connection node on that actor and a role-flag byte (ROLE_SOURCE 2, ROLE_SINK 1). A unit
// offers a node to a kind of connection by listing it in one of that kind's role attributes
// (a comma list of node names); Attach accepts only such nodes.
//
// Two ways to attach:
// - Attach(actor, nodeName, space): a connection actor reading its end attributes; each call
//   appends a fixed end.
// - Attach(actor, point, space): the connection tool, once per click and hover. The first end
//   is fixed at once; every later call fills the open end after the fixed ones, replacing what
//   an earlier hover put there, until PushActor fixes it (a rope's further unit) or Complete
//   says the connection is whole.
//
// Geometry: BuildGeom lays one child node (a KxConnGeom) under the connection actor; the
// geometry calls are counted both in the logic and on that node, which is how tests watch a
// connection plug-in from outside.
#include <cstdint>
#include <string>
#include <vector>

#include "ni/NiNode.h"
#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"

class KxActor;
class KxSpace;

// The laid geometry of one connection: a child of the connection actor.
class KxConnGeom : public NiNode {
    NI_DECLARE_RTTI;
    explicit KxConnGeom(const char* name) : NiNode(name) {}
    ~KxConnGeom() override;

    // The geometry child of a connection actor, or null.
    static KxConnGeom* Of(const NiNode* connection);

    std::vector<NiPoint3> course;  // world positions of the ends' nodes, in course order
    int builds = 0;                // BuildGeom calls that laid this node
    int rebuilds = 0;              // of those, the ones with the rebuild flag
    int moves = 0;                 // belt MoveNodes steps
    int lastDirection = 0;         // direction of the latest MoveNodes
    float phase = 0.0f;            // belt nodes' travel, in [0, 1)
    int pulleyTurns = 0;           // rope OrientPulleys calls
    std::string look = "plain";    // "plain", or a rope's "taut" / "slack"
    // A rope's course: no volume, yet beams strike it and cutters cut it (belts and cords
    // they pass).
    bool rope = false;
    // How near a beam's axis must come to the course to strike it.
    static constexpr float ROPE_RADIUS = 1.0f;
    // Serials of the cutters whose edges crossed the course at the latest cut test.
    std::vector<std::uint64_t> crossedBy;
};

class KxConnLogic {
public:
    static constexpr unsigned char ROLE_SINK = 1;
    static constexpr unsigned char ROLE_SOURCE = 2;
    // Spans shorter than this are degenerate (two ends on one point).
    static constexpr float MIN_SPAN = 1.0f;

    // Gives back the role entries it still holds; laid geometry stays on its connection.
    virtual ~KxConnLogic();
    KxConnLogic(const KxConnLogic&) = delete;
    KxConnLogic& operator=(const KxConnLogic&) = delete;

    // --- in the order the connection plug-ins know them
    // Lays (rebuild false: re-lays) the geometry under connection from the ends' nodes;
    // counted even when there is nothing to lay. Null connection: only counted.
    virtual void BuildGeom(KxActor* connection, bool rebuild);
    // Appends actor's node nodeName as a fixed end. False, changing nothing, for a null actor,
    // an actor outside space (or in no space), an actor already held, a full logic, a node the
    // actor lacks, a node no role attribute of this kind lists, or roles that cannot pair
    // (two pure sources or two pure sinks; a rope that would start at a through point).
    virtual bool Attach(KxActor* actor, const char* nodeName, KxSpace* space);
    // Drops every end (a belt gives back the role entries it took); geometry stays.
    virtual void Clear();
    // Belt and cord: both ends held. Rope: at least two units, the last one an end unit.
    virtual bool Complete() const;
    // The ends held form a connection whose actors and nodes still exist: belt and cord two
    // ends, rope at least two units; every actor still in a space, every node still its own.
    virtual bool ActorsValid() const;
    // ActorsValid, every span between consecutive nodes from MIN_SPAN to GetMaxSpan(), and
    // not forced false by the test hook for this connection actor.
    virtual bool ConnectionValid(KxActor* connection) const;
    // True when actor is one of the ends (a rope's through units included); false for null.
    virtual bool IsAttached(const KxActor* actor) const;
    // End index in course order; null out of range.
    virtual KxActor* GetActor(int index) const;
    virtual NiAVObject* GetConnNode(int index) const;
    virtual int GetNumActors() const;

    // --- the connection tool
    // The open end becomes actor at its free node of this kind nearest to point (world), after
    // the same checks as the other Attach and a span from the previous end of at most
    // GetMaxSpan(). A refusal drops what an earlier hover left in the open end.
    bool Attach(KxActor* actor, const NiPoint3& point, KxSpace* space);
    // Fixes the open end, so that the next point Attach opens a further one.
    void PushActor();
    // A localisation key saying why the latest Attach refused; null after a success.
    const char* GetStatusTag() const { return status_; }
    // Gives back the role entry that attaching end index took out (belt only); once.
    void RestoreActorAttribute(int index);

    // The role flags of end index (ROLE_SOURCE, ROLE_SINK or both); 0 out of range and for a
    // rope's through points.
    unsigned char GetRoleFlags(int index) const;
    // Whether end index is a rope's through point.
    bool IsThroughPoint(int index) const;
    // The longest span this kind allows.
    float GetMaxSpan() const;

    // --- geometry, as the logic saw it
    struct GeomCalls {
        int build = 0, rebuild = 0, clear = 0, moveNodes = 0, slack = 0, taut = 0, orientPulleys = 0;
    };
    const GeomCalls& GetGeomCalls() const { return calls_; }
    // The geometry node laid last (null before the first BuildGeom and after ClearGeom).
    KxConnGeom* GetGeom() const { return geom_; }

    // --- test hook: ConnectionValid answers false for this connection actor (null: for every
    // connection) until cleared.
    static void ForceConnectionInvalid(const KxActor* connection, bool forced);
    static void ClearForcedInvalid();

    // The status tags GetStatusTag answers.
    static constexpr const char* TAG_NO_UNIT = "ConnNoUnit";
    static constexpr const char* TAG_FULL = "ConnFull";
    static constexpr const char* TAG_SAME_UNIT = "ConnSameUnit";
    static constexpr const char* TAG_NO_NODE = "ConnNoNode";
    static constexpr const char* TAG_NO_POINT = "ConnNoPoint";
    static constexpr const char* TAG_ROLES = "ConnRoles";
    static constexpr const char* TAG_TOO_LONG = "ConnTooLong";

protected:
    // One role attribute of a kind: its key and what a node listed there may do.
    struct Role {
        const char* key;
        unsigned char flags;
        bool through;
    };
    struct Kind {
        const char* geomName;
        std::vector<Role> roles;
        float maxSpan;
        int maxActors;
        bool rope;           // ends close it; through points between them
        bool takesEntries;   // attaching takes the node's entry out of its role attribute
    };
    explicit KxConnLogic(const Kind& kind);

    void clearGeometry(KxActor* connection);
    void noteSlack(bool slack);
    void noteMove(int direction);
    void notePulleys();
    const std::string& currentLook() const { return look_; }

private:
    struct End {
        NiPointer<KxActor> actor;
        NiPointer<NiAVObject> node;
        std::string nodeName;
        unsigned char flags = 0;
        bool through = false;
        std::string takenFrom;  // the role attribute the entry was taken from; empty: none
        int takenIndex = 0;
    };
    // A candidate end for actor at nodeName; null status on success.
    const char* judge(KxActor* actor, const char* nodeName, KxSpace* space, std::size_t position,
                      End& out) const;
    bool isFull(std::size_t fixed) const;
    void adopt(End& end);
    void giveBack(End& end);
    void dropOpenEnd();
    static bool endValid(const End& e);

    const Kind& kind_;
    std::vector<End> ends_;
    std::size_t fixed_ = 0;  // ends before this index are fixed; the rest is the open end
    const char* status_ = nullptr;
    GeomCalls calls_;
    NiPointer<KxConnGeom> geom_;
    std::string look_ = "plain";
};
