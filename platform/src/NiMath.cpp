/*
 * Builds and combines 3x3 matrices that multiply column vectors from the left. Beside its entries
 * a matrix carries an identity flag, which lets a product with a vector return at once. Setters
 * that write single rows or columns clear the flag whatever they write, so a clear flag doesn't
 * prove that the entries differ from the identity's.
 */
#include <cmath>

#include "ni/NiMatrix3.h"
#include "ni/NiPoint3.h"

const NiPoint3 NiPoint3::ZERO{0.0f, 0.0f, 0.0f};
const NiPoint3 NiPoint3::UNIT_X{1.0f, 0.0f, 0.0f};
const NiPoint3 NiPoint3::UNIT_Y{0.0f, 1.0f, 0.0f};
const NiPoint3 NiPoint3::UNIT_Z{0.0f, 0.0f, 1.0f};

const NiMatrix3 NiMatrix3::IDENTITY;

namespace {
// sin and cos of float angles at multiples of a quarter turn miss 0 by a few 1e-8; rounding
// those to 0 keeps quarter turns exact and lets a half turn read back as +pi, not -pi.
constexpr float kRoundToZero = 1e-6f;

void sinCos(float angle, float& s, float& c) {
    s = std::sin(angle);
    c = std::cos(angle);
    if (std::fabs(s) < kRoundToZero) s = 0.0f;
    if (std::fabs(c) < kRoundToZero) c = 0.0f;
}
}  // namespace

// Starts from the default matrix, so any kind other than the two axis selectors leaves it
// unchanged and ignores the angle.
NiMatrix3::NiMatrix3(int kind, float angle) : NiMatrix3() {
    // The engine's rotation selectors.
    enum { IDENTITY_KIND = 1, X_AXIS = 3, Z_AXIS = 5 };
    if (kind == X_AXIS)
        MakeXRotation(angle);
    else if (kind == Z_AXIS)
        MakeZRotation(angle);
}

void NiMatrix3::SetRow(int row, const NiPoint3& v) {
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
    identity_ = false;
}

NiMatrix3 NiMatrix3::GetRotationToVector(const NiPoint3& dir, const NiPoint3& up) {
    constexpr float kShortest = 1e-6f;
    const float length = dir.Length();
    // Negated so that a NaN length, too, ends in the default matrix instead of spreading through
    // the columns.
    if (!(length > kShortest)) return NiMatrix3();
    const NiPoint3 x = dir / length;
    // The camera's frame: looking along x, up along y, its right along z.
    NiPoint3 right = x.Cross(up);
    // An up vector parallel to x gives a zero cross product. The Y axis is tried next, then Z for
    // a direction along Y itself; x can't be parallel to both.
    if (!(right.Length() > kShortest)) right = x.Cross(NiPoint3::UNIT_Y);
    if (!(right.Length() > kShortest)) right = x.Cross(NiPoint3::UNIT_Z);
    right = right / right.Length();
    NiMatrix3 r;
    r.SetCol(0, x);
    r.SetCol(1, right.Cross(x));
    r.SetCol(2, right);
    return r;
}

void NiMatrix3::SetCol(int col, const NiPoint3& v) {
    m[0][col] = v.x;
    m[1][col] = v.y;
    m[2][col] = v.z;
    identity_ = false;
}

void NiMatrix3::MakeZRotation(float angle) {
    float s, c;
    // With s = 1 and c = 0 the matrix takes (1, 0, 0) to (0, -1, 0).
    sinCos(angle, s, c);
    *this = NiMatrix3(c, s, 0, -s, c, 0, 0, 0, 1);
}

void NiMatrix3::MakeXRotation(float angle) {
    float s, c;
    sinCos(angle, s, c);
    *this = NiMatrix3(1, 0, 0, 0, c, s, 0, -s, c);
}

NiMatrix3 NiMatrix3::operator*(const NiMatrix3& b) const {
    NiMatrix3 out(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
    out.identity_ = IsIdentity() && b.IsIdentity();
    return out;
}

NiPoint3 NiMatrix3::operator*(const NiPoint3& v) const {
    if (IsIdentity()) return v;
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

NiMatrix3 NiMatrix3::Transpose() const {
    NiMatrix3 out(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
    out.identity_ = identity_;
    return out;
}

// Multiplies this matrix's transpose by b without building the transpose: the row index of m runs
// in the sum. For a pure rotation the transpose is the inverse.
NiMatrix3 NiMatrix3::TransposeTimes(const NiMatrix3& b) const {
    NiMatrix3 out(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = m[0][i] * b.m[0][j] + m[1][i] * b.m[1][j] + m[2][i] * b.m[2][j];
    out.identity_ = IsIdentity() && b.IsIdentity();
    return out;
}

bool NiMatrix3::operator==(const NiMatrix3& o) const {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m[i][j] != o.m[i][j]) return false;
    return true;
}

// Compares the entries exactly and ignores the flag, so it also recognises an identity written
// through SetRow or SetCol.
bool NiMatrix3::HasIdentityEntries() const { return *this == NiMatrix3(); }
