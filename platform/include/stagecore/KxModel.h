#pragma once
// Actor models: what an actor of a type code is made of. One file per type code in the
// models directory (data/models/<type code>), in the data-file format:
//
//   class unit                      # actor (default), unit or env
//   behaviour spinner_bike          # the behaviour an added actor of this type gets
//   node plunger - at 0 -20 5 rotate 0 0 1 1.5708 sphere 8
//   node seat plunger at 0 0 10 box 5 5 1 0 0 0
//   node face head texture 3        # a texture with 3 frames (NiTextureProperty), frame 0 shown
//   skill press 0.5 speed 0 turn 0  # name, seconds, optional: loop, speed V, turn T, rise U
//   key plunger 0.5 at 0 -20 0      # a key pose of a node in the skill above: at seconds into
//                                   # the clip, local "at X Y Z" and/or "rotate AX AY AZ ANGLE"
//   attr BeltSpeed i 0              # default attribute: name, type letter (i f s), value
//   support -10 0 0                 # a local point that must rest on another actor
//   lever grip                      # a piece that takes over an actor running into it:
//   slide chute                     #   lever NODE, slide NODE or carry NODE SECONDS (one a
//   carry drop 1.5                  #   model; KxTakeover.h tells the events they raise)
//   body 5                          # a heavy thing: a dynamic body of that mass while its
//                                   #   space runs and it hangs on nothing (KxStepDynamics)
//
// A node's parent is "-" (the actor) or a node defined above. A model has at most
// KxModel::kMaxNodes nodes, nested at most KxModel::kMaxNodeDepth deep (a node on the actor
// is at depth 1), so that every walk over an actor's nodes stays shallow.
//
// A skill moves its actor in the actor's own frame while its clip plays: speed units per
// second forward (-Y), turn radians per second about its up axis (+Z), rise units per second
// up (+Z). Its keys pose nodes defined above: between two keys of a node its translation
// runs straight and its rotation along the shortest arc; before the first key the first pose
// holds, after the last the last. A looping clip wraps (motion and poses start over); any
// other clip holds its end pose and moves its actor no further once its time is up. The
// clip's time runs at frame time x skillFactor. A pose stays on its node when the activity
// ends or is stopped, until another activity poses it.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ni/NiMatrix3.h"
#include "ni/NiNode.h"
#include "ni/NiPoint3.h"
#include "stagecore/KxAttribute.h"
#include "stagecore/KxSkill.h"

namespace kxdata {
class Document;
}

struct KxModelNode {
    std::string name;
    std::string parent;  // empty: the actor itself
    NiPoint3 translate;
    NiMatrix3 rotate;
    float scale = 1.0f;
    NiCollisionVolume volume;
    int textureFrames = 0;  // more than 0: the node carries a texture with that many frames
};

// A piece that takes over an actor running into it (the framework's 40, 66 and 86).
struct KxModelTakeover {
    enum Kind { NONE, LEVER, SLIDE, CARRIER };
    Kind kind = NONE;
    std::string node;     // a node of the model: the grip, the slide's entry, the drop point
    float seconds = 0.0f;  // a carrier's carry time
};

struct KxModel {
    static constexpr std::size_t kMaxNodes = 1024;
    static constexpr int kMaxNodeDepth = 32;

    std::string typeCode;
    std::string actorClass = "actor";
    std::string behaviour;
    std::vector<KxModelNode> nodes;
    std::vector<KxSkillInfo> skills;
    std::vector<std::pair<std::string, KxAttrValue>> attributes;
    std::vector<NiPoint3> supportPoints;
    // Its nodes make a cutting edge ("Blade" to "BladeTip"): its actors cut ropes.
    bool cutter = false;
    KxModelTakeover takeover;
    // More than 0: its actors are dynamic bodies of this mass while their space runs.
    float bodyMass = 0.0f;

    // Null for a name the model lacks.
    const KxSkillInfo* FindSkill(const char* name) const;
    // Fills a document's lines into a model; false with "file:line: what was expected".
    static bool FromDocument(const kxdata::Document& doc, const std::string& typeCode, KxModel& out,
                             std::string& error);
};

// The rotation of the data files' "rotate AX AY AZ ANGLE" (kind 5 about the vertical axis).
NiMatrix3 KxAxisAngleRotation(const NiPoint3& axis, float angle);

class KxModelLibrary {
public:
    // Where model files are read from.
    static void SetDirectory(const std::string& dir);
    static const std::string& Directory();
    // The model of a type code, read once and kept; null with a message when the file is
    // missing or bad. The type code must be a plain name (no path separators).
    // bad (when given) tells a model file that exists but is refused from a missing one; the
    // refused file's message keeps its own "file:line: what was expected".
    static const KxModel* Get(const std::string& typeCode, std::string& error, bool* bad = nullptr);
    // Forgets every model read.
    static void Clear();
};
