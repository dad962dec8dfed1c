// The motion a model gives a skill: where a clip stands and the key poses of its nodes.
#include <cmath>

#include "stagecore/KxModel.h"
#include "stagecore/KxSkill.h"

namespace {
// The index of the last key at or before t (0 when t lies before the first).
template <class Keys>
std::size_t keyBefore(const Keys& keys, float t) {
    std::size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].first <= t) ++i;
    return i;
}

// How far t lies from key i to key i + 1 (0 to 1); 0 past the last key.
template <class Keys>
float between(const Keys& keys, std::size_t i, float t) {
    if (i + 1 >= keys.size()) return 0.0f;
    const float span = keys[i + 1].first - keys[i].first;
    if (!(span > 0.0f) || t <= keys[i].first) return 0.0f;
    return std::fmin(1.0f, (t - keys[i].first) / span);
}

using Turn = KxSkillTrack::Turn;

Turn slerp(Turn a, Turn b, float f) {
    float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (d < 0.0f) {  // the shorter way round
        b = {-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    float wa = 1.0f - f, wb = f;
    if (d < 0.9995f) {
        const float angle = std::acos(d), s = std::sin(angle);
        wa = std::sin(wa * angle) / s;
        wb = std::sin(wb * angle) / s;
    }
    Turn q{wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
    const float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (n > 0.0f) q = {q.w / n, q.x / n, q.y / n, q.z / n};
    return q;
}

NiMatrix3 matrixOf(const Turn& q) {
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(s > 1e-7f)) return NiMatrix3();
    const float angle = 2.0f * std::atan2(s, q.w);
    NiMatrix3 m = KxAxisAngleRotation(NiPoint3(q.x / s, q.y / s, q.z / s), angle);
    m.CalcIsIdentity();
    return m;
}
}  // namespace

float KxSkillInfo::ClipTime(float curTime) const {
    if (curTime <= 0.0f) return 0.0f;
    if (!loops) return std::fmin(curTime, duration);
    if (!(duration > 0.0f)) return 0.0f;
    return std::fmod(curTime, duration);
}

KxSkillTrack::Turn KxSkillTrack::TurnOf(const NiPoint3& axis, float angle) {
    NiPoint3 a = axis;
    if (a.Unitize() == 0.0f) return {};
    const float s = std::sin(angle * 0.5f);
    return {std::cos(angle * 0.5f), a.x * s, a.y * s, a.z * s};
}

bool KxSkillTrack::TranslationAt(float t, NiPoint3& out) const {
    if (translations.empty()) return false;
    const std::size_t i = keyBefore(translations, t);
    const float f = between(translations, i, t);
    out = f > 0.0f ? translations[i].second + (translations[i + 1].second - translations[i].second) * f
                   : translations[i].second;
    return true;
}

bool KxSkillTrack::RotationAt(float t, NiMatrix3& out) const {
    if (rotations.empty()) return false;
    const std::size_t i = keyBefore(rotations, t);
    const float f = between(rotations, i, t);
    out = matrixOf(f > 0.0f ? slerp(rotations[i].second, rotations[i + 1].second, f) : rotations[i].second);
    return true;
}
