// The glow effect, the tree walk and the texture animations of level surfaces.
#include <cmath>
#include <vector>

#include "gadgetcore/KxGlowEffect.h"
#include "gadgetcore/KxTextureAnim.h"
#include "ni/NiProperty.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSpace.h"

NI_IMPLEMENT_RTTI(KxScrollData, NiExtraData)

namespace {

// Counts the Apply calls that reached a material, over the whole process. Calls with a null actor
// are not counted, and nothing here resets it.
long g_glows = 0;

// The frame time that drives an animation of node: its actor's space, else the space it
// hangs in, else the default frame.
float frameTimeOf(const NiAVObject* node) {
    // The walk starts at the node itself and the nearest answer wins. An actor without a space
    // does not end it, so an ancestor can still supply the time.
    for (const NiAVObject* o = node; o; o = o->GetParent()) {
        if (o->IsKindOf(KxActor::m_RTTI)) {
            const KxSpace* s = static_cast<const KxActor*>(o)->space;
            if (s) return s->frameTime;
        }
        if (o->IsKindOf(KxSpace::m_RTTI)) return static_cast<const KxSpace*>(o)->frameTime;
    }
    return 1.0f / 30.0f;
}

// x wrapped into [0, 1).
float turns(float x) {
    if (!std::isfinite(x)) return 0.0f;
    x -= std::floor(x);
    // A tiny negative x such as -1e-9 becomes 1 - 1e-9, which a float rounds to exactly 1. Mapping
    // that to 0 keeps the range half-open.
    return x < 1.0f ? x : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------- glow
bool KxGlowEffect::Apply(KxActor* actor) {
    if (!actor) return false;
    auto* m = static_cast<NiMaterialProperty*>(actor->GetProperty(NiMaterialProperty::ms_iType));
    if (!m) {
        m = new NiMaterialProperty;
        actor->AttachProperty(m);
    }
    m->emissive = color;
    m->MarkChanged();
    ++g_glows;
    return true;
}

long KxGlowEffect::AppliedCount() { return g_glows; }

// ---------------------------------------------------------------- scroll data and the walk
KxScrollData::~KxScrollData() = default;

// Looks the data up by its RTTI, which is what makes the cast valid. With create set, a missing
// entry is made and attached, so later calls find the same one; null then comes back just for a
// null object.
KxScrollData* KxScrollData::Of(NiObject* object, bool create) {
    if (!object) return nullptr;
    if (auto* d = static_cast<KxScrollData*>(object->GetExtraData(KxScrollData::m_RTTI))) return d;
    if (!create) return nullptr;
    auto* d = new KxScrollData;
    object->SetExtraData(d);
    return d;
}

KxTravCBClass::~KxTravCBClass() = default;
void KxTravCBClass::Begin(NiAVObject*) {}

int KxTreeTraverser::Traverse() {
    if (!root_ || !callback_) return 0;
    callback_->Begin(root_);
    int visited = 0;
    // Holds every object it will visit, so a callback that detaches one cannot free it.
    std::vector<NiPointer<NiAVObject>> stack{root_};
    while (!stack.empty()) {
        NiPointer<NiAVObject> o = stack.back();
        stack.pop_back();
        callback_->Visit(o);
        ++visited;
        // The children are read after Visit, so changes the callback makes to them take effect.
        // Pushing them from last to first makes the stack yield them in array order: a node with
        // children A and B is visited as node, A, A's subtree, then B.
        if (auto* n = NiDynamicCast<NiNode>(o.get()))
            for (unsigned i = n->GetArrayCount(); i-- > 0;)
                if (NiAVObject* c = n->GetAt(i)) stack.emplace_back(c);
    }
    return visited;
}

// ---------------------------------------------------------------- linear animation
bool KxLinTextureAnim::m_bEnabled = true;

void KxLinTextureAnim::SetLimit(float value) { limit = std::fabs(value); }

void KxLinTextureAnim::Begin(NiAVObject*) {
    // The decision is taken once per walk and kept for Visit, so Begin has to run first. It also
    // moves the offset once, however many objects follow.
    active_ = m_bEnabled && space;
    if (!active_) return;
    offset_ += speed * space->frameTime;
    // The remainder keeps the sign of the offset: with a limit of 1, 1.25 becomes 0.25 and -1.25
    // becomes -0.25. A limit of 0 means no wrapping.
    if (limit > 0.0f && std::isfinite(offset_)) offset_ = std::fmod(offset_, limit);
    if (!std::isfinite(offset_)) offset_ = 0.0f;
}

void KxLinTextureAnim::Visit(NiAVObject* object) {
    if (!active_ || !object || !object->GetProperty(NiTextureProperty::ms_iType)) return;
    KxScrollData* d = KxScrollData::Of(object, true);
    if (selector == 1) d->u = offset_;
    if (selector == 2) d->v = offset_;
    ++d->updates;
}

// ---------------------------------------------------------------- circular animation
bool KxCircularTextAnim::m_bEnabled = true;

KxCircularTextAnim::KxCircularTextAnim() = default;
KxCircularTextAnim::~KxCircularTextAnim() = default;

void KxCircularTextAnim::Seed(NiNode* node) {
    node_ = node;
    swell_ = 0.0f;
    turn_ = 0.0f;
}

void KxCircularTextAnim::Update() {
    if (!m_bEnabled || !node_) return;
    constexpr float kTwoPi = 6.28318531f;
    const float dt = frameTimeOf(node_);
    // Here time is the length of one cycle, while textSpeed below is cycles per second. With a
    // frame of 0.1 and a time of 2, swell_ grows by 0.05. A time of 0 or less freezes the swell
    // and avoids the division.
    if (time > 0.0f) swell_ = turns(swell_ + dt / time);
    turn_ = turns(turn_ + dt * textSpeed);
    KxScrollData* d = KxScrollData::Of(node_, true);
    d->rise = height * std::sin(kTwoPi * swell_);
    d->u = textScale * std::cos(kTwoPi * turn_);
    d->v = textScale * std::sin(kTwoPi * turn_);
    ++d->updates;
}
