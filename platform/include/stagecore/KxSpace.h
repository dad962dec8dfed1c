#pragma once
// Stagecore spaces: a scene node holding a level's actors, options and run state, with the
// puzzle operations that read and write levels in the data-file format:
//
//   space MainSpace
//   option Training 1
//   actor W7175 bike1 spinner_bike        # type code, instance name, behaviour ("-": none,
//     at 10 0 0                           #   omitted: the model's)
//     rotate 0 0 1 1.5708                 # axis and angle (radians)
//     scale 1
//     attr BeltSpeed i 0                  # name, type letter (i f s), value
//     carrier env1 shelf                  # attached to a node of an actor defined above
//   end
//   camera 250 -450 300 20 -60 20         # a camera station: where it stands, the point it
//                                         #   looks at (up is +Z), then NAME VALUE pairs
//
// Carriers stack at most KxSpace::kMaxCarrierDepth deep (an actor on an actor on ...), so that
// with the models' own limit every walk down the scene stays shallow.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ni/NiColor.h"
#include "ni/NiMatrix3.h"
#include "ni/NiNode.h"
#include "ni/NiPoint3.h"
#include "stagecore/KxAttribute.h"

class KxActor;
class KxBehavior;
class KxEvent;

// One actor of a level, in file order (a carried actor follows its carrier).
struct PuzActorRecord {
    std::string typeCode;
    std::string instanceName;
    std::string behaviour;  // empty: the model's; "-": none
    int depth = 0;          // carriers above it
    NiPoint3 position;
    NiPoint3 axis{0.0f, 0.0f, 1.0f};
    float angle = 0.0f;
    float scale = 1.0f;
    std::vector<std::pair<std::string, KxAttrValue>> attributes;
    std::string carrier, carrierNode;  // empty: not carried
    int line = 0;                      // where it stands in its file
    // The attributes as entries "T;name;value;" (T is I, F or S).
    std::string AttributeString() const;
};

// A camera station of a level, as written: it stands at position and looks at lookAt.
struct PuzCameraRecord {
    NiPoint3 position, lookAt;
    std::vector<std::pair<std::string, std::string>> attributes;
};

struct PuzInfo {
    std::string file;
    std::string spaceName;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<PuzActorRecord> actors;
    std::vector<PuzCameraRecord> cameras;
};

class KxSpace : public NiNode {
public:
    static const NiRTTI m_RTTI;
    const NiRTTI* GetRTTI() const override { return &m_RTTI; }
    static constexpr int kMaxCarrierDepth = 32;

    KxSpace();
    ~KxSpace() override;

    // --- actors, in a stable order (the order they were added)
    // The next actor of class rtti (null: any) from iterator (start at 0); null at the end.
    KxActor* GetNextActor(const NiRTTI* rtti, int& iterator) const;
    // By type code and instance name; an empty instance name matches any of the type.
    KxActor* GetActor(const char* typeCode, const char* instanceName) const;
    KxActor* GetActorByInstanceName(const char* name) const;
    int GetNumActors() const { return static_cast<int>(actors_.size()); }
    // A new actor of the type, built from its model with the model's behaviour, started and
    // placed in the space; null (with LastError) for an unknown type or behaviour.
    KxActor* AddActor(const char* typeCode, const char* instanceName);
    // Puts an existing actor into the space (its behaviours start if they have not), then
    // queues 17 naming it to it. Every way into a space (AddActor, LoadPuzActor) comes here.
    void InsertActor(KxActor* actor);
    // How many of its actors cut ropes (their model's "cutter"): the cut test walks nothing
    // in a space without one.
    int GetNumCutters() const { return cutters_; }
    // Takes the actor out of the space now; 24 naming it is queued to every actor. The actor
    // lives on while someone holds it.
    void DelActor(KxActor* actor);
    // Marks an actor for removal; GetDeletedActor hands the marked ones out (each once).
    void SetDeleted(KxActor* actor);
    KxActor* GetDeletedActor();

    // --- options (level options, texts)
    bool IsOption(const char* name) const;
    // False and the value untouched when the option is missing.
    bool GetOptionValue(const char* name, std::string& value) const;
    bool GetOptionValue(const char* name, char* value, std::size_t size) const;
    void SetOption(const char* name, const char* value);

    // Queues e for every actor of this space.
    void SendEvent(KxEvent* e);

    // A sphere of radius swept from start to end (world) against the solid volumes of the
    // space, skipping ignore's subtree, hidden, switched-off and "nonsolid..." nodes. True on
    // a hit: the first touch's fraction (0 when touching at the start), the point on the
    // surface, the unit normal toward the sphere and the owning actor (null: no actor).
    // False: fraction 1, actorHit null (also for input that is not finite).
    bool CollideSegment(const NiPoint3& start, const NiPoint3& end, float radius, float& fraction, NiPoint3& normal,
                        NiPoint3& point, KxActor*& actorHit, KxActor* ignore);

    // --- puzzle operations
    // Reads a level by name (a plain name: <level directory>/<name>.lvl); 0 on success.
    static int ReadPuzInfo(const char* name, PuzInfo& info);
    // The same for a file path (the host's command line); 0 on success.
    static int ReadPuzInfoFile(const std::string& path, PuzInfo& info);
    static void ClearPuzInfo(PuzInfo& info) { info = PuzInfo(); }
    // Builds actor index of info into this space; null (with LastError) when it cannot.
    KxActor* LoadPuzActor(PuzInfo& info, int index);
    // The space takes the level's name and options (its earlier options go); when the level
    // names camera stations, they replace the director's. 0 on success.
    int LoadPuzMisc(PuzInfo& info);
    // Writes the space's options, actors and the director's camera stations as a level named
    // name (a plain name only);
    // 0 on success; with overwrite false an existing file is an error. Atomic.
    static int Save(KxSpace* space, const char* name, bool overwrite);
    // The message of the last failed operation above.
    static const std::string& LastError();
    static void SetLevelDirectory(const std::string& dir);
    static const std::string& LevelDirectory();
    // Lists the levels of the level directory (their names, in byte order) and answers how
    // many; GetSpaceName(i) reads that list: null past its end or before the first listing.
    static int FindAllSpaces();
    static const char* GetSpaceName(int i);

    // How actors get their behaviour objects by name (the host sets it).
    using BehaviorFactory = KxBehavior* (*)(const char* name, void* context);
    static void SetBehaviorFactory(BehaviorFactory factory, void* context);

    float frameTime = 1.0f / 30.0f;  // seconds of the current update
    float elapsedTime = 0.0f;        // seconds since the space started
    bool holdFlag = false;
    bool running = false;  // Go is on
    // The replay marks the game sets when a run ends. A replay that ended holds the space from
    // the next update on (the replay stands where it was stopped) until the hold flag is
    // cleared; the space takes each end of a replay once.
    bool replayEnded = false;
    int replayWord = 0;
    bool replayEndHeld = false;  // the update loop's own: this end of a replay is held
    KxActor* envActor = nullptr;
    // The level's backdrop scenery; null when the level has none. The game hides it (culled)
    // while the player has the backdrop switched off.
    NiPointer<NiAVObject> backdrop;
    // The second scenery object the space keeps beside its backdrop; null when it has none.
    NiPointer<NiAVObject> scenery;
    // The background colour the space keeps for its level (black unless the level sets one).
    NiColor backgroundColor;

    // The level's lighting switches, both on for a new space; kept, never drawn.
    void SetEnvUseShadows(bool on) { envUseShadows_ = on; }
    bool GetEnvUseShadows() const { return envUseShadows_; }
    void SetEnvUseLightmaps(bool on) { envUseLightmaps_ = on; }
    bool GetEnvUseLightmaps() const { return envUseLightmaps_; }
    void SetEnvUseTextures(bool on) { envUseTextures_ = on; }
    bool GetEnvUseTextures() const { return envUseTextures_; }
    // The actor's shadow on or off; the stand-in draws none, so the switch is recorded
    // ("shadow on" / "shadow off" on the actor's line). Null is ignored.
    void SetActorShadow(KxActor* actor, bool on);

    // A number no other space of the process has had, even one at the same address: what
    // the update loop keys the timer's phase by.
    std::uint64_t GetSerial() const { return serial_; }

    // --- framework side: what the collision index reads instead of walking the actors
    // Changes each time an actor comes into the list or leaves it.
    std::uint64_t GetActorsVersion() const { return actorsVersion_; }
    // The actors' serials, each spread by a constant factor and summed: who is in, cheaply.
    std::uint64_t GetActorsPrint() const { return actorsPrint_; }
    // Actors of this space whose volumes changed since the collision index last read them,
    // each listed once until then (KxActor::collisionMoved). An actor leaving the list of
    // actors empties it: the index reads every actor again after that.
    void NoteActorMoved(KxActor* actor) { moved_.push_back(actor); }
    std::vector<KxActor*>& MovedActors() { return moved_; }
    // Its actors that hold a collision record (spheres, a body, actors they ignore) or whose
    // model makes them a body while the space runs, and those that have held activities since
    // they came in, each in the space's order: the update's passes walk these rather than
    // every actor. The actor's side tells the space (Note...).
    const std::vector<KxActor*>& GetCollidableActors() const { return collidable_; }
    const std::vector<KxActor*>& GetAnimatedActors() const { return animated_; }
    // Those that own trigger spheres (a sphere stays while its actor lives), in its order.
    const std::vector<KxActor*>& GetSphereOwners() const { return sphereOwners_; }
    void NoteCollidable(KxActor* actor);
    void NoteAnimated(KxActor* actor);
    void NoteSphereOwner(KxActor* actor);
    // A node of the space that no actor owns (or the space itself) moved, got a volume, or
    // gained or lost a child since the last call.
    bool TakeLevelNodesChanged() {
        const bool changed = levelNodesChanged_;
        levelNodesChanged_ = false;
        return changed;
    }
    // Its world transform and its subtree's, as NiNode's; the collision index hears of it.
    void Update() override;
    // While the update loop walks its own list of the space's actors (raw, not counted), the
    // actors up to lastOrder (KxActor::spaceOrder) that leave the space are held in the
    // leavers, with their place, until the loop lets them go; a space that ends meanwhile puts
    // all of its actors there and clears the leavers' space. Null stops it.
    struct Leavers {
        std::vector<std::pair<std::uint64_t, NiPointer<KxActor>>> held;
        KxSpace* space = nullptr;
    };
    void HoldLeavers(Leavers* into, std::uint64_t lastOrder) {
        leavers_ = into;
        leaversUpTo_ = lastOrder;
        if (into) into->space = this;
    }
    std::uint64_t GetLastOrder() const { return nextOrder_ - 1; }

protected:
    bool TakeVolumeChange(bool /*structure*/) override {
        levelNodesChanged_ = true;
        return true;
    }

private:
    std::uint64_t serial_;
    std::uint64_t actorsVersion_ = 0;
    std::uint64_t actorsPrint_ = 0;
    std::vector<KxActor*> moved_;
    std::uint64_t nextOrder_ = 1;
    Leavers* leavers_ = nullptr;
    std::uint64_t leaversUpTo_ = 0;
    bool levelNodesChanged_ = true;
    bool updatingChanged_ = false;
    std::vector<KxActor*> collidable_, animated_, sphereOwners_;
    void list(std::vector<KxActor*>& into, KxActor* actor);
    void unlist(std::vector<KxActor*>& from, KxActor* actor);
    bool envUseShadows_ = true;
    bool envUseLightmaps_ = true;
    bool envUseTextures_ = true;
    bool has(const KxActor* a) const;
    int cutters_ = 0;
    void unindex(const KxActor* a);
    std::vector<NiPointer<KxActor>> actors_;
    // Instance name: the space's actors of that name in the order they came (names are
    // unique but for actors put in by hand), so that lookups stay constant as levels grow.
    std::unordered_map<std::string, std::vector<KxActor*>> byName_;
    std::vector<NiPointer<KxActor>> deleted_;
    std::vector<std::pair<std::string, std::string>> options_;
};
