/*
 * Reads model descriptions, one text file per type code, into KxModel objects and caches them for
 * the life of the library. KxModelLibrary::Get answers from the cache or loads the file and hands
 * it to KxModel::FromDocument, which goes by the first word of each line and leaves key poses to
 * readKey and lever, slide and carry lines to readTakeover. The order of lines matters, since a
 * line may refer only to nodes and skills above it. The first bad line ends the parse with a
 * message in error, and a failed model is not cached, so the next Get reads its file again.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "data/DataFile.h"
#include "gadgetcore/KxRopeLogic.h"
#include "stagecore/KxModel.h"

namespace {
struct Library {
    std::string directory = "data/models";
    // Owns the models. Get hands out plain pointers into this map, which hold until SetDirectory
    // or Clear empties it.
    std::map<std::string, std::unique_ptr<KxModel>> models;
};
Library& library() {
    static Library l;
    return l;
}

// Reads "x y z" from fields[i..i+2].
bool readPoint(const kxdata::Line& l, std::size_t i, NiPoint3& p) {
    // The bound is tested first, so a line that ends early fails without reading past its fields.
    // On failure p may already hold some of the numbers.
    return i + 2 < l.size() && kxdata::ReadFloat(l.fields[i], p.x) && kxdata::ReadFloat(l.fields[i + 1], p.y) &&
           kxdata::ReadFloat(l.fields[i + 2], p.z);
}

// The axis comes by value because Unitize changes it in place, and it need not have length 1: 0 0
// 2 turns like 0 0 1. A zero axis has no direction, so it gives a default-constructed matrix.
NiMatrix3 axisAngle(NiPoint3 axis, float angle) {
    if (axis.Unitize() == 0.0f) return NiMatrix3();
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    // The same handedness as the engine's rotation about Z: R(axis=z, a) equals kind 5 (a).
    const float x = axis.x, y = axis.y, z = axis.z;
    // For the axis (0, 0, 1) the nine arguments come to c, s, 0, -s, c, 0, 0, 0, 1. Swapping the
    // signs of the s terms would turn every rotated node the other way.
    return NiMatrix3(t * x * x + c, t * x * y + s * z, t * x * z - s * y,
                     t * x * y - s * z, t * y * y + c, t * y * z + s * x,
                     t * x * z + s * y, t * y * z - s * x, t * z * z + c);
}

// "lever NODE", "slide NODE", "carry NODE SECONDS": the piece a model makes (KxTakeover.h);
// the node must be defined above.
bool readTakeover(const kxdata::Document& doc, const kxdata::Line& l, KxModel& m, std::string& error) {
    const std::string& key = l.key();
    KxModelTakeover t;
    // Whatever is neither lever nor slide becomes a carrier, which holds because FromDocument
    // calls this for those three words alone.
    t.kind = key == "lever" ? KxModelTakeover::LEVER
             : key == "slide" ? KxModelTakeover::SLIDE
                              : KxModelTakeover::CARRIER;
    const bool carrier = t.kind == KxModelTakeover::CARRIER;
    // The size counts the leading word, so carry needs 3 fields and the others 2. Finiteness has
    // its own test because NaN and infinity both pass a test for being below zero.
    if (l.size() != (carrier ? 3u : 2u) ||
        (carrier && (!kxdata::ReadFloat(l.fields[2], t.seconds) || !std::isfinite(t.seconds) || t.seconds < 0.0f))) {
        error = doc.Error(l, carrier ? "carry NODE SECONDS (not negative)" : key + " NODE");
        return false;
    }
    // NONE means that no such line has been read yet, so a second one is refused whatever its
    // kind.
    if (m.takeover.kind != KxModelTakeover::NONE) {
        error = doc.Error(l, "one lever, slide or carry line per model");
        return false;
    }
    t.node = l.fields[1];
    bool known = false;
    for (const KxModelNode& n : m.nodes) known = known || n.name == t.node;
    if (!known) {
        error = doc.Error(l, "a node defined above (\"" + t.node + "\" is not)");
        return false;
    }
    m.takeover = std::move(t);
    return true;
}

// The type code becomes the last part of a file path, so a name with a separator or a colon, or
// one that stands for a directory itself, is refused. Dots within a longer name pass.
bool plainName(const std::string& n) {
    return !n.empty() && n.find('/') == std::string::npos && n.find('\\') == std::string::npos && n != "." &&
           n != ".." && n.find(':') == std::string::npos;
}
// "key NODE SECONDS [at X Y Z] [rotate AX AY AZ ANGLE]": a key pose of a node defined above
// in the skill defined last, no later than the skill's end and not before the node's
// previous key of the same channel.
bool readKey(const kxdata::Document& doc, const kxdata::Line& l, KxModel& m, std::string& error) {
    const char* const form = "key NODE SECONDS [at X Y Z] [rotate AX AY AZ ANGLE]";
    if (m.skills.empty()) {
        error = doc.Error(l, "a skill line above its keys");
        return false;
    }
    // Keys belong to the nearest skill line above them, so moving a skill line in the file changes
    // which skill gets the keys below it.
    KxSkillInfo& skill = m.skills.back();
    float t;
    if (l.size() < 5 || !kxdata::ReadFloat(l.fields[2], t)) {
        error = doc.Error(l, form);
        return false;
    }
    const std::string& node = l.fields[1];
    bool known = false;
    for (const KxModelNode& n : m.nodes) known = known || n.name == node;
    if (!known) {
        error = doc.Error(l, "a node defined above (\"" + node + "\" is not)");
        return false;
    }
    // Both ends are allowed. A skill of duration 0 therefore takes keys at time 0 only.
    if (t < 0.0f || t > skill.duration) {
        error = doc.Error(l, "a time from 0 to the skill's " + kxdata::FormatFloat(skill.duration) + " seconds");
        return false;
    }
    // A node has at most one track per skill: several key lines for it add to the same one, and a
    // track is made only when the search finds none.
    KxSkillTrack* track = nullptr;
    for (KxSkillTrack& k : skill.tracks)
        if (k.node == node) track = &k;
    if (!track) {
        skill.tracks.push_back(KxSkillTrack{node, {}, {}});
        // Taken after push_back, which may move the tracks and leave older pointers to them
        // dangling.
        track = &skill.tracks.back();
    }
    // Each branch steps over its word and its numbers, 4 fields for at and 5 for rotate, so one
    // line can set both channels at the same time.
    for (std::size_t i = 3; i < l.size();) {
        const std::string& f = l.fields[i];
        if (f == "at") {
            NiPoint3 p;
            if (!readPoint(l, i + 1, p)) {
                error = doc.Error(l, "three numbers after at");
                return false;
            }
            // Only an earlier time is refused; an equal one is kept after the first. Translations
            // and rotations are ordered apart, so at with time 2 may be followed by rotate with
            // time 1.
            if (!track->translations.empty() && t < track->translations.back().first) {
                error = doc.Error(l, "keys of a node in time order");
                return false;
            }
            track->translations.emplace_back(t, p);
            i += 4;
        } else if (f == "rotate") {
            NiPoint3 axis;
            float angle;
            // A zero axis is an error here, whereas the rotate of a node line accepts it.
            if (!readPoint(l, i + 1, axis) || i + 4 >= l.size() || !kxdata::ReadFloat(l.fields[i + 4], angle) ||
                axis.Length() == 0.0f) {
                error = doc.Error(l, "an axis and an angle after rotate");
                return false;
            }
            if (!track->rotations.empty() && t < track->rotations.back().first) {
                error = doc.Error(l, "keys of a node in time order");
                return false;
            }
            track->rotations.emplace_back(t, KxSkillTrack::TurnOf(axis, angle));
            i += 5;
        } else {
            error = doc.Error(l, "at or rotate (not \"" + f + "\")");
            return false;
        }
    }
    return true;
}
}  // namespace

NiMatrix3 KxAxisAngleRotation(const NiPoint3& axis, float angle) { return axisAngle(axis, angle); }

// The pointer leads into the skills vector, so adding a skill may invalidate it. A null or unknown
// name gives null.
const KxSkillInfo* KxModel::FindSkill(const char* name) const {
    if (!name) return nullptr;
    for (const KxSkillInfo& s : skills)
        if (s.name == name) return &s;
    return nullptr;
}

bool KxModel::FromDocument(const kxdata::Document& doc, const std::string& typeCode, KxModel& out,
                           std::string& error) {
    // The parse fills a local model that reaches out only at the end, so a failure leaves the
    // caller's object as it was.
    KxModel m;
    m.typeCode = typeCode;
    // Also serves as the set of node names used so far, for the parent and duplicate tests.
    std::map<std::string, int> depths;  // node name: nodes from the actor down to it
    for (const kxdata::Line& l : doc.Lines()) {
        const std::string& key = l.key();
        if (key == "class") {
            if (l.size() != 2 || (l.fields[1] != "actor" && l.fields[1] != "unit" && l.fields[1] != "env")) {
                error = doc.Error(l, "class actor, unit or env");
                return false;
            }
            m.actorClass = l.fields[1];
        } else if (key == "behaviour") {
            if (l.size() != 2) {
                error = doc.Error(l, "behaviour NAME");
                return false;
            }
            m.behaviour = l.fields[1];
        } else if (key == "node") {
            if (l.size() < 3) {
                error = doc.Error(l, "node NAME PARENT [at X Y Z] [rotate AX AY AZ ANGLE] [scale S] [sphere R [CX CY CZ]] [box HX HY HZ [CX CY CZ]] [texture FRAMES]");
                return false;
            }
            KxModelNode n;
            n.name = l.fields[1];
            int nodeDepth = 1;
            // A lone dash stands for no parent and leaves the node at depth 1; its child has depth
            // 2. As a parent must already be in depths, a node cannot be its own ancestor, and
            // parents come before their children in m.nodes.
            if (l.fields[2] != "-") {
                auto parent = depths.find(l.fields[2]);
                if (parent == depths.end()) {
                    error = doc.Error(l, "a parent node defined above (\"" + kxdata::Excerpt(l.fields[2]) + "\" is not)");
                    return false;
                }
                n.parent = l.fields[2];
                nodeDepth = parent->second + 1;
            }
            if (depths.count(n.name)) {
                error = doc.Error(l, "a node name not used above (\"" + kxdata::Excerpt(n.name) + "\" is)");
                return false;
            }
            // Tested before the node is added, so exactly kMaxNodes nodes are still accepted.
            if (m.nodes.size() >= kMaxNodes) {
                error = doc.Error(l, "at most " + std::to_string(kMaxNodes) + " nodes in a model");
                return false;
            }
            if (nodeDepth > kMaxNodeDepth) {
                error = doc.Error(l, "nodes nested at most " + std::to_string(kMaxNodeDepth) + " deep");
                return false;
            }
            depths.emplace(n.name, nodeDepth);
            std::size_t i = 3;
            // Options may come in any order, and a repeated one overwrites the earlier value. A
            // node has a single volume, so the last of sphere and box decides its type.
            while (i < l.size()) {
                const std::string& f = l.fields[i];
                if (f == "at") {
                    if (!readPoint(l, i + 1, n.translate)) {
                        error = doc.Error(l, "three numbers after at");
                        return false;
                    }
                    i += 4;
                } else if (f == "rotate") {
                    NiPoint3 axis;
                    float angle;
                    if (!readPoint(l, i + 1, axis) || i + 4 >= l.size() || !kxdata::ReadFloat(l.fields[i + 4], angle)) {
                        error = doc.Error(l, "an axis and an angle after rotate");
                        return false;
                    }
                    n.rotate = axisAngle(axis, angle);
                    n.rotate.CalcIsIdentity();
                    i += 5;
                } else if (f == "scale") {
                    if (i + 1 >= l.size() || !kxdata::ReadFloat(l.fields[i + 1], n.scale) || n.scale <= 0.0f) {
                        error = doc.Error(l, "a positive number after scale");
                        return false;
                    }
                    i += 2;
                } else if (f == "sphere") {
                    float r;
                    if (i + 1 >= l.size() || !kxdata::ReadFloat(l.fields[i + 1], r) || r <= 0.0f) {
                        error = doc.Error(l, "a positive radius after sphere");
                        return false;
                    }
                    n.volume.type = NiCollisionVolume::SPHERE;
                    n.volume.radius = r;
                    i += 2;
                    // The centre is optional: anything after the radius that is not one of these
                    // option words must start three numbers. In "sphere 2 0 0 1 scale 3" the
                    // centre is 0 0 1 and the loop goes on at scale. A new node option has to be
                    // added here and in the matching test under box, or it would be read as a
                    // centre.
                    if (i < l.size() && l.fields[i] != "at" && l.fields[i] != "rotate" && l.fields[i] != "scale" &&
                        l.fields[i] != "box" && l.fields[i] != "texture") {
                        if (!readPoint(l, i, n.volume.center)) {
                            error = doc.Error(l, "a centre of three numbers after the sphere's radius");
                            return false;
                        }
                        i += 3;
                    }
                } else if (f == "box") {
                    NiPoint3 half;
                    if (!readPoint(l, i + 1, half) || half.x <= 0.0f || half.y <= 0.0f || half.z <= 0.0f) {
                        error = doc.Error(l, "three positive half extents after box");
                        return false;
                    }
                    n.volume.type = NiCollisionVolume::BOX;
                    n.volume.halfExtents = half;
                    i += 4;
                    // The same rule as after a sphere's radius, with sphere instead of box among
                    // the words that end the option.
                    if (i < l.size() && l.fields[i] != "at" && l.fields[i] != "rotate" && l.fields[i] != "scale" &&
                        l.fields[i] != "sphere" && l.fields[i] != "texture") {
                        if (!readPoint(l, i, n.volume.center)) {
                            error = doc.Error(l, "a centre of three numbers after the box's half extents");
                            return false;
                        }
                        i += 3;
                    }
                } else if (f == "texture") {
                    long frames;
                    if (i + 1 >= l.size() || !kxdata::ReadInt(l.fields[i + 1], 1, 1000, frames)) {
                        error = doc.Error(l, "a number of frames from 1 to 1000 after texture");
                        return false;
                    }
                    n.textureFrames = static_cast<int>(frames);
                    i += 2;
                } else {
                    error = doc.Error(l, "at, rotate, scale, sphere, box or texture (not \"" + kxdata::Excerpt(f) + "\")");
                    return false;
                }
            }
            m.nodes.push_back(std::move(n));
        } else if (key == "skill") {
            KxSkillInfo s;
            if (l.size() < 3 || !kxdata::ReadFloat(l.fields[2], s.duration) || s.duration < 0.0f) {
                error = doc.Error(l, "skill NAME SECONDS [loop] [speed V] [turn T] [rise U]");
                return false;
            }
            s.name = l.fields[1];
            for (std::size_t i = 3; i < l.size(); ++i) {
                const std::string& f = l.fields[i];
                // Points at the member that the word sets, so one branch reads all three rates.
                // When the number is absent or unreadable, control falls to the error below, which
                // quotes the word itself.
                float* rate = f == "speed" ? &s.speed : f == "turn" ? &s.turn : f == "rise" ? &s.rise : nullptr;
                if (f == "loop") {
                    s.loops = true;
                } else if (rate && i + 1 < l.size() && kxdata::ReadFloat(l.fields[i + 1], *rate)) {
                    // Steps over the number just read, in addition to the loop's own step. In
                    // "skill Run 1.5 loop speed 4" field 4 is speed, field 5 is its value, and the
                    // loop ends at 6.
                    ++i;
                } else {
                    error = doc.Error(l, "loop, speed V, turn T or rise U (not \"" + kxdata::Excerpt(f) + "\")");
                    return false;
                }
            }
            // Asked before the skill is added, or it would find itself. Names stay unique, so the
            // first match in FindSkill is the only one.
            if (m.FindSkill(s.name.c_str())) {
                error = doc.Error(l, "a skill name not used above (\"" + kxdata::Excerpt(s.name) + "\" is)");
                return false;
            }
            m.skills.push_back(std::move(s));
        } else if (key == "key") {
            if (!readKey(doc, l, m, error)) return false;
        } else if (key == "attr") {
            KxAttrValue v;
            if (l.size() != 4 || !KxAttrValue::FromField(l.fields[2], l.fields[3], v)) {
                error = doc.Error(l, "attr NAME i|f|s VALUE");
                return false;
            }
            // Appended without a test for the name, so repeated attributes all stay, in file
            // order.
            m.attributes.emplace_back(l.fields[1], v);
        } else if (key == "support") {
            NiPoint3 p;
            if (l.size() != 4 || !kxdata::ReadFloat(l.fields[1], p.x) || !kxdata::ReadFloat(l.fields[2], p.y) ||
                !kxdata::ReadFloat(l.fields[3], p.z)) {
                error = doc.Error(l, "support X Y Z");
                return false;
            }
            // Each support line adds one point, so a model may have several or none.
            m.supportPoints.push_back(p);
        } else if (key == "lever" || key == "slide" || key == "carry") {
            if (!readTakeover(doc, l, m, error)) return false;
        } else if (key == "body") {
            if (l.size() != 2 || !kxdata::ReadFloat(l.fields[1], m.bodyMass) || !std::isfinite(m.bodyMass) ||
                m.bodyMass <= 0.0f) {
                error = doc.Error(l, "body MASS (more than 0)");
                return false;
            }
        } else {
            error = doc.Error(l, "class, behaviour, node, skill, key, attr, support, lever, slide, carry or body (not \"" +
                                     kxdata::Excerpt(key) + "\")");
            return false;
        }
    }
    // Looked up after the last line, so the two blade nodes may stand anywhere in the file. One of
    // them alone does not make the model a cutter.
    auto named = [&m](const char* name) {
        return std::any_of(m.nodes.begin(), m.nodes.end(), [name](const KxModelNode& n) { return n.name == name; });
    };
    m.cutter = named(KxRopeLogic::BLADE_NAME) && named(KxRopeLogic::BLADE_TIP_NAME);
    out = std::move(m);
    return true;
}

// The cache is keyed by type code alone, so models of the old directory must go or they would
// answer for the new one.
void KxModelLibrary::SetDirectory(const std::string& dir) {
    library().directory = dir;
    library().models.clear();
}
const std::string& KxModelLibrary::Directory() { return library().directory; }
void KxModelLibrary::Clear() { library().models.clear(); }

// The result belongs to the library. A null result comes with a message in error, and bad tells a
// file that exists but cannot be used (true) from an unsuitable name or an absent file (false).
// Passing null for bad is allowed.
const KxModel* KxModelLibrary::Get(const std::string& typeCode, std::string& error, bool* bad) {
    if (bad) *bad = false;
    Library& lib = library();
    auto it = lib.models.find(typeCode);
    if (it != lib.models.end()) return it->second.get();
    if (!plainName(typeCode)) {
        error = "\"" + kxdata::Excerpt(typeCode) + "\" is not a type code";
        return nullptr;
    }
    kxdata::Document doc;
    const std::string path = lib.directory + "/" + typeCode;
    if (!doc.Load(path, error)) {
        // A file that is there but unreadable or malformed keeps its own message and line.
        std::error_code ec;
        // The overload with an error code does not throw for a failed lookup; it returns false,
        // and the file then counts as absent.
        if (!std::filesystem::exists(path, ec)) error = "no model for the type code " + typeCode + " in " + lib.directory;
        else if (bad) *bad = true;
        return nullptr;
    }
    // Parsed before it enters the map, so a lookup cannot find a half-read model.
    auto model = std::make_unique<KxModel>();
    if (!KxModel::FromDocument(doc, typeCode, *model, error)) {
        if (bad) *bad = true;
        return nullptr;
    }
    return lib.models.emplace(typeCode, std::move(model)).first->second.get();
}
