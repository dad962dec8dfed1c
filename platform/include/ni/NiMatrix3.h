#pragma once
// The engine's 3x3 rotation: column vectors (R·v), m[row][col], plus an identity mark
// that lets callers skip the product when the rotation is known to be the identity.
#include "ni/NiPoint3.h"

inline constexpr float NI_PI = 3.14159265358979323846f;

class NiMatrix3 {
public:
    float m[3][3];

    // The identity, marked as such.
    constexpr NiMatrix3() : m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, identity_(true) {}
    // Nine entries row by row; unmarked even when they spell the identity.
    constexpr NiMatrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                        float m21, float m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}, identity_(false) {}
    // kind 1: identity (marked); 3: MakeXRotation(angle); 5: MakeZRotation(angle);
    // any other kind: identity (marked).
    NiMatrix3(int kind, float angle);

    // row and col in 0..2. Every setter clears the identity mark.
    float GetEntry(int row, int col) const { return m[row][col]; }
    void SetEntry(int row, int col, float value) { m[row][col] = value; identity_ = false; }
    NiPoint3 GetRow(int row) const { return {m[row][0], m[row][1], m[row][2]}; }
    void SetRow(int row, const NiPoint3& v);
    NiPoint3 GetCol(int col) const { return {m[0][col], m[1][col], m[2][col]}; }
    void SetCol(int col, const NiPoint3& v);

    // Becomes the marked identity.
    void MakeIdentity() { *this = NiMatrix3(); }
    // The rotation about the vertical Z axis for which headingOfRotation answers the angle:
    // cos in m[0][0] and m[1][1], sin in m[0][1], -sin in m[1][0]. Unmarked.
    void MakeZRotation(float angle);
    // The rotation about X with the same handedness: cos in m[1][1] and m[2][2], sin in
    // m[1][2], -sin in m[2][1]. Unmarked.
    void MakeXRotation(float angle);

    // Product; the result carries the mark when both operands do.
    NiMatrix3 operator*(const NiMatrix3& b) const;
    // R·v; v itself when this matrix carries the mark.
    NiPoint3 operator*(const NiPoint3& v) const;
    // The transposed matrix; keeps the mark.
    NiMatrix3 Transpose() const;
    // thisᵀ·b without building the transpose.
    NiMatrix3 TransposeTimes(const NiMatrix3& b) const;
    // aᵀ·b.
    static NiMatrix3 TransposeTimes(const NiMatrix3& a, const NiMatrix3& b) { return a.TransposeTimes(b); }

    // Sets the mark exactly when every entry is that of the identity; clears it otherwise.
    void CalcIsIdentity() { identity_ = HasIdentityEntries(); }
    // True only when the mark is set and the entries are the identity's: m is public, so a
    // direct write cannot clear the mark, and the check keeps the promise anyway. May be
    // false for an unmarked identity.
    bool IsIdentity() const { return identity_ && HasIdentityEntries(); }

    // Compares the entries only, not the mark.
    bool operator==(const NiMatrix3& o) const;
    bool operator!=(const NiMatrix3& o) const { return !(*this == o); }

    // The camera's rotation that looks along dir: its first column is dir made unit length,
    // its second (the camera's up) leans to up as far as dir allows (another axis when dir is
    // along up), its third is the camera's right. The marked identity for a zero dir.
    static NiMatrix3 GetRotationToVector(const NiPoint3& dir, const NiPoint3& up);

    static const NiMatrix3 IDENTITY;

private:
    bool HasIdentityEntries() const;
    bool identity_;
};
