// The engine maths and scene graph: rotation conventions, world transforms, the tree's
// slots and lookups, flags, properties, extra data and class identity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Heading.h"
#include "ni/NiAVObject.h"
#include "ni/NiMatrix3.h"
#include "ni/NiNode.h"
#include "ni/NiObject.h"
#include "ni/NiProperty.h"

namespace {

// What a plug-in's own extra data looks like.
class SnapshotData : public NiExtraData {
    // Gives the class its own m_RTTI; the NI_IMPLEMENT_RTTI line below must match it.
    NI_DECLARE_RTTI;
};

}  // namespace

// Stands outside the unnamed namespace, which is closed and opened again around it. The second
// argument names the base, and the IsKindOf and GetBaseRTTI tests at the end walk that link.
NI_IMPLEMENT_RTTI(SnapshotData, NiExtraData)

namespace {

// Absolute, not relative: it limits the length of the difference for points and the difference of
// each entry for matrices. Tests with larger numbers or less exact functions pass their own
// tolerance.
constexpr float kTol = 1e-5f;

std::string show(const NiPoint3& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

::testing::AssertionResult near(const NiPoint3& got, const NiPoint3& want, float tol = kTol) {
    // Measures the straight distance between the points, so small errors on several axes add up
    // instead of being judged one by one.
    if ((got - want).Length() <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << show(got) << " is not " << show(want);
}

::testing::AssertionResult near(const NiMatrix3& got, const NiMatrix3& want, float tol = kTol) {
    // Stops at the first entry that is too far off and names it by row and column, so a failure
    // shows which sine or sign is wrong.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(got.m[i][j] - want.m[i][j]) > tol)
                return ::testing::AssertionFailure()
                       << "m[" << i << "][" << j << "] = " << got.m[i][j] << ", want " << want.m[i][j];
    return ::testing::AssertionSuccess();
}

// The difference of two angles, wrapped into [-pi, pi].
float angleGap(float a, float b) {
    // remainder rounds the quotient to the nearest whole turn, so angles on either side of the
    // half turn count as close: for 3.1 and -3.1 the difference 6.2 becomes about -0.083.
    return std::remainder(a - b, 2.0f * NI_PI);
}

// ---------------------------------------------------------------------------------------
// Rotations

TEST(NiMatrix3Kinds, EntriesPinTheHandedness) {
    // The table compares with ==, so the constructor must arrive at exactly these float values,
    // not merely close ones.
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    struct Case {
        const char* what;
        NiMatrix3 got;
        NiMatrix3 want;
        // Kept apart from the wanted entries because equality looks at the entries alone: the
        // wanted identities here are built from nine values and carry no mark, yet compare equal
        // to marked ones.
        bool marked;
    };
    // Kind 5 turns in the X-Y plane and kind 3 in the Y-Z plane, each with the positive sine above
    // the diagonal. Kind 1 and the unknown kinds ignore the angle, so 0.7 still gives a marked
    // identity.
    const Case cases[] = {
        {"kind 1", NiMatrix3(1, 0.7f), NiMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1), true},
        {"unknown kind 2", NiMatrix3(2, 0.7f), NiMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1), true},
        {"unknown kind -1", NiMatrix3(-1, 0.7f), NiMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1), true},
        {"kind 5, 0.3", NiMatrix3(5, 0.3f), NiMatrix3(c, s, 0, -s, c, 0, 0, 0, 1), false},
        {"kind 3, 0.3", NiMatrix3(3, 0.3f), NiMatrix3(1, 0, 0, 0, c, s, 0, -s, c), false},
        {"kind 5, quarter turn", NiMatrix3(5, NI_PI / 2), NiMatrix3(0, 1, 0, -1, 0, 0, 0, 0, 1), false},
        {"kind 5, half turn", NiMatrix3(5, NI_PI), NiMatrix3(-1, 0, 0, 0, -1, 0, 0, 0, 1), false},
        {"kind 3, quarter turn", NiMatrix3(3, NI_PI / 2), NiMatrix3(1, 0, 0, 0, 0, 1, 0, -1, 0), false},
    };
    for (const Case& k : cases) {
        // Quarter and half turns come out exact, so that turned boxes stay axis aligned.
        EXPECT_EQ(k.got, k.want) << k.what;
        // IsIdentity reports the mark and does not stand for a comparison of entries; see the
        // NiMatrix3Mark table for identities that answer false.
        EXPECT_EQ(k.got.IsIdentity(), k.marked) << k.what;
    }
}

TEST(NiMatrix3Kinds, HelpersMatchTheKindsAndTurnVectorsTheSameWay) {
    // The range holds both signs, zero and the half turn, so a helper that treated the exact
    // angles differently from the constructor would show up in the == checks.
    for (float a : {-3.0f, -1.2f, 0.0f, 0.4f, 2.5f, NI_PI}) {
        NiMatrix3 z, x;
        z.MakeZRotation(a);
        x.MakeXRotation(a);
        EXPECT_EQ(z, NiMatrix3(5, a)) << a;
        EXPECT_EQ(x, NiMatrix3(3, a)) << a;
    }
    // Same handedness about both axes: +X turns toward -Y about Z as +Y turns toward -Z
    // about X.
    EXPECT_TRUE(near(NiMatrix3(5, NI_PI / 2) * NiPoint3::UNIT_X, -NiPoint3::UNIT_Y));
    EXPECT_TRUE(near(NiMatrix3(3, NI_PI / 2) * NiPoint3::UNIT_Y, -NiPoint3::UNIT_Z));
    // The axis of the turn stays where it is.
    EXPECT_TRUE(near(NiMatrix3(5, NI_PI / 2) * NiPoint3::UNIT_Z, NiPoint3::UNIT_Z));
}

// headingOfRotation has to undo the kind 5 constructor over the whole circle. The sine alone
// cannot do that, because two angles share each sine; the sign of the cosine has to settle which
// half is meant.
TEST(NiMatrix3Kinds, HeadingReadsBackTheKind5Angle) {
    // Exact at the quarter turns, including the far end of the range.
    for (float a : {0.0f, NI_PI / 2, -NI_PI / 2, NI_PI}) EXPECT_EQ(headingOfRotation(NiMatrix3(5, a)), a) << a;

    // Every angle of the range, both halves: asin loses precision near a quarter turn, so
    // the tolerance is that of a float asin there.
    constexpr int kSteps = 720;
    // Steps of half a degree, starting at 1 because -pi is the same rotation as +pi and could only
    // read back as one of them. The last step lands on +pi.
    for (int i = 1; i <= kSteps; ++i) {
        const float a = -NI_PI + 2.0f * NI_PI * float(i) / kSteps;
        // The gap is wrapped because a tiny error near the half turn may flip the sign of the
        // heading, which a plain subtraction would count as almost a full turn.
        EXPECT_NEAR(angleGap(headingOfRotation(NiMatrix3(5, a)), a), 0.0f, 5e-4f) << a;
    }
    struct Case {
        const char* what;
        float angle;
    };
    // All of these lie more than a quarter turn from zero, where asin alone gives the mirrored
    // angle: the sine of 1.6 leads back to about 1.5416. The comparison below is not wrapped, so
    // the side must be right too.
    const Case mirrored[] = {
        {"just past a quarter turn", 1.6f}, {"three quarters left", -2.4f}, {"near the half turn", 3.1f},
        {"near minus the half turn", -3.1f}, {"just short of minus a quarter", -1.58f},
    };
    for (const Case& k : mirrored) EXPECT_NEAR(headingOfRotation(NiMatrix3(5, k.angle)), k.angle, 1e-4f) << k.what;
}

// ---------------------------------------------------------------------------------------
// Products and transposes

TEST(NiMatrix3Algebra, ProductsAndTransposesMatchHandComputedValues) {
    // Small whole numbers are exact in float, so == is fair here. Neither matrix is symmetric and
    // the two do not commute, so a swapped order or a missed transpose changes the result.
    const NiMatrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 10);
    const NiMatrix3 b(2, 0, 1, -1, 3, 0, 0, 1, -2);
    struct Case {
        const char* what;
        NiMatrix3 got;
        NiMatrix3 want;
    };
    // The first row of a b is (1*2 + 2*-1 + 3*0, 1*0 + 2*3 + 3*1, 1*1 + 2*0 + 3*-2) = (0, 9, -5).
    // The first entry of a^T b takes the columns of both: 1*2 + 4*-1 + 7*0 = -2. The b^T a row is
    // the transpose of the a^T b one.
    const Case cases[] = {
        {"a b", a * b, NiMatrix3(0, 9, -5, 3, 21, -8, 6, 34, -13)},
        {"b a", b * a, NiMatrix3(9, 12, 16, 11, 13, 15, -10, -11, -14)},
        {"transpose", a.Transpose(), NiMatrix3(1, 4, 7, 2, 5, 8, 3, 6, 10)},
        {"a^T b", a.TransposeTimes(b), NiMatrix3(-2, 19, -13, -1, 23, -14, 0, 28, -17)},
        {"static a^T b", NiMatrix3::TransposeTimes(a, b), NiMatrix3(-2, 19, -13, -1, 23, -14, 0, 28, -17)},
        {"b^T a", NiMatrix3::TransposeTimes(b, a), NiMatrix3(-2, -1, 0, 19, 23, 28, -13, -14, -17)},
    };
    for (const Case& k : cases) EXPECT_EQ(k.got, k.want) << k.what;

    // The point is a column on the right, so each row of a gives one coordinate: 1 - 2 + 6 = 5, 4
    // - 5 + 12 = 11, 7 - 8 + 20 = 19.
    EXPECT_EQ(a * NiPoint3(1, -1, 2), NiPoint3(5, 11, 19));
    EXPECT_EQ(a.GetRow(1), NiPoint3(4, 5, 6));
    EXPECT_EQ(a.GetCol(1), NiPoint3(2, 5, 8));
    // The row comes first: entry (2, 0) is the 7 that starts the last row, while (0, 2) would be
    // 3.
    EXPECT_EQ(a.GetEntry(2, 0), 7.0f);
}

TEST(NiMatrix3Algebra, RotationsComposeAndTheTransposeUndoesThem) {
    // Turns about two different axes, so that r is not symmetric in any simple way and the
    // transpose is tried on a general rotation. Rounding makes these checks need a tolerance.
    const NiMatrix3 r = NiMatrix3(5, 0.4f) * NiMatrix3(3, -1.1f);
    EXPECT_TRUE(near(NiMatrix3(5, 0.4f) * NiMatrix3(5, 0.9f), NiMatrix3(5, 1.3f)));
    EXPECT_TRUE(near(r.TransposeTimes(r), NiMatrix3::IDENTITY));
    EXPECT_TRUE(near(r * r.Transpose(), NiMatrix3::IDENTITY));
    const NiPoint3 v(0.3f, -2.0f, 5.0f);
    // For a rotation the transpose is the inverse, which is what lets world to local conversions
    // do without a real matrix inversion.
    EXPECT_TRUE(near(r.Transpose() * (r * v), v));
}

TEST(NiMatrix3Algebra, RowAndColumnSettersWriteWhereTheGettersRead) {
    NiMatrix3 byRows, byCols;
    // Both matrices end up holding 0 to 8 in reading order. For i = 1 the row is (3, 4, 5) and the
    // column (1, 4, 7), so a setter that mixed up rows and columns would give the transpose.
    for (int i = 0; i < 3; ++i) {
        byRows.SetRow(i, NiPoint3(float(3 * i), float(3 * i + 1), float(3 * i + 2)));
        byCols.SetCol(i, NiPoint3(float(i), float(i + 3), float(i + 6)));
    }
    EXPECT_EQ(byRows, NiMatrix3(0, 1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(byCols, byRows);
    byRows.SetEntry(1, 2, -9.0f);
    EXPECT_EQ(byRows.m[1][2], -9.0f);
}

// ---------------------------------------------------------------------------------------
// The identity mark: may be missing on an identity, never present on anything else.

NiMatrix3 calced(NiMatrix3 m) {
    // Works on its own copy, so the table below can pass a const matrix or a temporary and the
    // original keeps its state.
    m.CalcIsIdentity();
    return m;
}
NiMatrix3 afterSetEntry() {
    NiMatrix3 m;
    m.SetEntry(0, 0, 1.0f);  // same value: the mark still goes
    return m;
}
// Writes the row the identity already has. The entries stay those of an identity, and still the
// mark must go, since a setter does not look at what it replaces.
NiMatrix3 afterSetRow() {
    NiMatrix3 m;
    m.SetRow(2, NiPoint3::UNIT_Z);
    return m;
}
// The same for a column.
NiMatrix3 afterSetCol() {
    NiMatrix3 m;
    m.SetCol(0, NiPoint3::UNIT_X);
    return m;
}
// The entries are public, so this change passes no setter. The matrix must nevertheless stop
// answering as an identity, or a product that trusts the mark would drop the 0.5.
NiMatrix3 afterDirectWrite() {
    NiMatrix3 m;
    m.m[0][1] = 0.5f;
    return m;
}
// Order matters: CalcIsIdentity runs while the 0.5 is in place and clears the mark, and putting
// the zero back does not restore it. Another call to CalcIsIdentity would be needed for that.
NiMatrix3 markClearedByCalc() {
    NiMatrix3 m;
    m.m[0][1] = 0.5f;
    m.CalcIsIdentity();
    m.m[0][1] = 0.0f;  // identity again, but nobody asked for the mark
    return m;
}

// A camera looking along a direction: the first column is the direction, the second the
// camera's up, the third its right; a rotation (orthonormal, right-handed), upright when it
// can be, and still a rotation along up.
TEST(NiMatrix3Algebra, ARotationToAVectorLooksAlongItAndStaysUpright) {
    // The lengths differ from one on purpose, so the function has to normalize. The last two run
    // along the up vector itself, where up gives no hint about which way the camera's top should
    // point.
    const NiPoint3 dirs[] = {{3, 0, 0}, {0, -2, 0}, {1, 1, -1}, {0, 0, 5}, {0, 0, -1}};
    for (const NiPoint3& dir : dirs) {
        SCOPED_TRACE(::testing::Message() << dir.x << " " << dir.y << " " << dir.z);
        // For the direction (3, 0, 0) the columns are (1, 0, 0) ahead, (0, 0, 1) up and (0, -1, 0)
        // to the right.
        const NiMatrix3 r = NiMatrix3::GetRotationToVector(dir, NiPoint3::UNIT_Z);
        const NiPoint3 x = r.GetCol(0), y = r.GetCol(1), z = r.GetCol(2);
        const NiPoint3 unit = dir / dir.Length();
        EXPECT_NEAR((x - unit).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR(y.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(x.Dot(y), 0.0f, 1e-5f);
        // The third column must equal the cross product of the first two. Together with the unit
        // length and right angle checks this rules out a mirrored matrix, which would pass them
        // alone.
        EXPECT_NEAR((x.Cross(y) - z).Length(), 0.0f, 1e-5f);
        // Leaves out directions within about eight degrees of vertical. Of those above, the two
        // along Z are skipped and (1, 1, -1), whose unit z is about -0.58, is still checked.
        if (std::fabs(unit.z) < 0.99f) {
            EXPECT_GT(y.z, 0.0f) << "upright";
            // A level right vector means the camera does not roll.
            EXPECT_NEAR(z.z, 0.0f, 1e-5f) << "level";
        }
    }
    // A zero vector has no direction and cannot be normalized; the answer is the marked identity.
    EXPECT_TRUE(NiMatrix3::GetRotationToVector(NiPoint3::ZERO, NiPoint3::UNIT_Z).IsIdentity());
}

TEST(NiMatrix3Mark, SetOnlyForTheIdentityAndClearedByEverySetter) {
    // Nine given values are not inspected by the constructor, so even an identity starts without
    // the mark.
    const NiMatrix3 unmarkedIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    struct Case {
        const char* what;
        NiMatrix3 m;
        bool marked;
    };
    // The mark may be lost but must not be wrong. CalcIsIdentity compares exactly, so 1e-7 in one
    // entry is enough to refuse it. A product or transpose keeps the mark only when its inputs
    // have it: a rotation times its inverse stays unmarked, however close to the identity it
    // comes.
    const Case cases[] = {
        {"default", NiMatrix3(), true},
        {"IDENTITY", NiMatrix3::IDENTITY, true},
        {"kind 1", NiMatrix3(1, 0.0f), true},
        {"nine values", unmarkedIdentity, false},
        {"nine values, calced", calced(unmarkedIdentity), true},
        {"rotation, calced", calced(NiMatrix3(5, 0.2f)), false},
        {"almost identity, calced", calced(NiMatrix3(1, 0, 0, 0, 1, 1e-7f, 0, 0, 1)), false},
        {"SetEntry", afterSetEntry(), false},
        {"SetRow", afterSetRow(), false},
        {"SetCol", afterSetCol(), false},
        {"direct write to m", afterDirectWrite(), false},
        {"cleared by CalcIsIdentity", markClearedByCalc(), false},
        {"marked times marked", NiMatrix3() * NiMatrix3::IDENTITY, true},
        {"marked times unmarked identity", NiMatrix3() * unmarkedIdentity, false},
        {"marked^T marked", NiMatrix3::TransposeTimes(NiMatrix3(), NiMatrix3()), true},
        {"transposed marked", NiMatrix3().Transpose(), true},
        {"rotation times its inverse", NiMatrix3(5, 0.3f) * NiMatrix3(5, -0.3f), false},
    };
    for (const Case& k : cases) EXPECT_EQ(k.m.IsIdentity(), k.marked) << k.what;
}

// ---------------------------------------------------------------------------------------
// World transforms

TEST(NiAVObjectTransform, ThreeLevelsComposeRotationTranslationAndScale) {
    // The three smart pointers keep the nodes alive apart from the tree. Each level has its own
    // rotation, scale or offset, so a wrong order of composition shows up in the numbers below.
    NiPointer<NiNode> root = new NiNode("root");
    NiPointer<NiNode> mid = new NiNode("mid");
    NiPointer<NiAVObject> leaf = new NiAVObject("leaf");
    root->AttachChild(mid);
    mid->AttachChild(leaf);
    root->SetTranslate({10, 0, 0});
    root->SetRotate(NiMatrix3(5, NI_PI / 2));  // rows (0 1 0) (-1 0 0) (0 0 1)
    root->SetScale(2);
    mid->SetTranslate({1, 2, 3});
    mid->SetRotate(NiMatrix3(3, NI_PI / 2));  // rows (1 0 0) (0 0 1) (0 -1 0)
    mid->SetScale(3);
    leaf->SetTranslate({0, 1, 0});
    leaf->SetScale(0.5f);
    // One call at the root has to carry the new local values down through mid to leaf.
    root->Update();

    // mid: T = (10,0,0) + Rz·(2·(1,2,3)) = (14,-2,6); R = Rz·Rx; S = 6.
    const NiMatrix3 midRotate(0, 0, 1, -1, 0, 0, 0, -1, 0);
    EXPECT_TRUE(near(mid->GetWorldTranslate(), {14, -2, 6}));
    EXPECT_TRUE(near(mid->GetWorldRotate(), midRotate));
    // Scales multiply down the tree: 2 * 3 = 6 here, and 6 * 0.5 = 3 at the leaf.
    EXPECT_FLOAT_EQ(mid->GetWorldScale(), 6);
    // leaf: T = (14,-2,6) + R·(6·(0,1,0)) = (14,-2,0); S = 3.
    EXPECT_TRUE(near(leaf->GetWorldTranslate(), {14, -2, 0}));
    EXPECT_TRUE(near(leaf->GetWorldRotate(), midRotate));
    EXPECT_FLOAT_EQ(leaf->GetWorldScale(), 3);
    // A point one unit along the leaf's X: (14,-2,0) + R·(3,0,0) = (14,-5,0).
    EXPECT_TRUE(near(leaf->LocalToWorld({1, 0, 0}), {14, -5, 0}));
    // The way back undoes the steps in reverse: (14,-5,0) - (14,-2,0) = (0,-3,0), the transposed
    // rotation gives (3,0,0), and dividing by the scale 3 gives (1,0,0).
    EXPECT_TRUE(near(leaf->WorldToLocal({14, -5, 0}), {1, 0, 0}));
    EXPECT_FALSE(leaf->GetWorldRotate().IsIdentity());
}

TEST(NiAVObjectTransform, WorldRotationKeepsTheMarkOnlyWhenEveryLevelHasIt) {
    NiPointer<NiNode> root = new NiNode("root");
    NiPointer<NiNode> mid = new NiNode("mid");
    NiPointer<NiAVObject> leaf = new NiAVObject("leaf");
    root->AttachChild(mid);
    mid->AttachChild(leaf);
    // A translation has no part in the rotation, so it must not cost any level its mark.
    root->SetTranslate({1, 2, 3});
    root->Update();
    EXPECT_TRUE(leaf->GetWorldRotate().IsIdentity());

    // The world rotations keep the same values after this, but the mark is lost at mid and at the
    // leaf below it. The root lies above the change and keeps its own.
    mid->SetRotate(NiMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1));  // identity, unmarked
    root->Update();
    EXPECT_TRUE(root->GetWorldRotate().IsIdentity());
    EXPECT_FALSE(mid->GetWorldRotate().IsIdentity());
    EXPECT_FALSE(leaf->GetWorldRotate().IsIdentity());
}

TEST(NiAVObjectTransform, ARootOrADetachedObjectTakesItsLocalTransform) {
    NiPointer<NiNode> root = new NiNode("root");
    NiPointer<NiAVObject> child = new NiAVObject("child");
    root->AttachChild(child);
    root->SetTranslate({5, 5, 5});
    root->SetScale(4);
    child->SetTranslate({1, 0, 0});
    child->SetRotate(NiMatrix3(5, 1.0f));
    root->Update();
    // The parent's scale stretches the child's offset: 5 + 4 * 1 = 9 along X.
    EXPECT_TRUE(near(child->GetWorldTranslate(), {9, 5, 5}));

    // The reference that DetachChild returns is dropped here; the child lives on through the
    // test's own pointer.
    root->DetachChild(child);
    // With no parent left, the world transform is the local one unchanged, which is why the checks
    // can be exact.
    child->Update();
    EXPECT_EQ(child->GetWorldTranslate(), NiPoint3(1, 0, 0));
    EXPECT_EQ(child->GetWorldRotate(), NiMatrix3(5, 1.0f));
    EXPECT_EQ(child->GetWorldScale(), 1.0f);
}

// ---------------------------------------------------------------------------------------
// Children, slots and lookups

TEST(NiNodeChildren, DetachLeavesTheSlotEmptyAndTheChildAliveWhileHeld) {
    NiPointer<NiNode> node = new NiNode("node");
    NiAVObject* a = new NiAVObject("a");
    NiAVObject* b = new NiAVObject("b");
    NiAVObject* c = new NiAVObject("c");
    // The node takes over these objects with its references; the raw pointers stay usable only as
    // long as something holds them.
    for (NiAVObject* o : {a, b, c}) node->AttachChild(o);

    // The returned pointer carries a reference. Without keeping it, b would be freed here and the
    // checks on it below would read a dead object.
    NiPointer<NiAVObject> held = node->DetachChild(b);
    ASSERT_EQ(held.get(), b);
    EXPECT_EQ(b->GetRefCount(), 1u);  // only ours
    EXPECT_STREQ(b->GetName(), "b");
    EXPECT_EQ(b->GetParent(), nullptr);
    // Counts slots and not children, so the hole left by b is included. Loops over the children
    // must therefore expect null, and the index of c does not change.
    EXPECT_EQ(node->GetArrayCount(), 3u);
    EXPECT_EQ(node->GetAt(0), a);
    EXPECT_EQ(node->GetAt(1), nullptr);
    EXPECT_EQ(node->GetAt(2), c);
    EXPECT_EQ(node->DetachChild(b).get(), nullptr);  // no longer a child
    EXPECT_EQ(node->GetAt(7), nullptr);

    // false appends past the hole; the one-argument form fills it.
    NiAVObject* d = new NiAVObject("d");
    NiAVObject* e = new NiAVObject("e");
    // The hole at slot 1 is still open at this point, so landing in slot 3 shows that the flag
    // passes it over. Attached in the other order, d would have closed the hole first and proved
    // nothing.
    node->AttachChild(e, false);
    node->AttachChild(d);
    EXPECT_EQ(node->GetAt(1), d);
    EXPECT_EQ(node->GetAt(3), e);
    EXPECT_EQ(node->GetArrayCount(), 4u);
}

TEST(NiNodeChildren, AttachingElsewhereMovesTheChildAndCyclesAreRefused) {
    NiPointer<NiNode> first = new NiNode("first");
    NiPointer<NiNode> second = new NiNode("second");
    NiNode* inner = new NiNode("inner");
    first->AttachChild(inner);
    // Attaching to a second parent first takes the child away from the old one, whose slot becomes
    // empty. A count of 1 below shows that the old parent's reference was given up.
    second->AttachChild(inner, false);
    EXPECT_EQ(inner->GetParent(), second.get());
    EXPECT_EQ(first->GetAt(0), nullptr);
    EXPECT_EQ(second->GetAt(0), inner);
    EXPECT_EQ(inner->GetRefCount(), 1u);

    // Under its own descendant, a node would never be freed and every walk would loop.
    inner->AttachChild(second);
    inner->AttachChild(inner);
    // The refused attachments must leave no trace: no parent is set on second, and no slot is
    // added to inner.
    EXPECT_EQ(second->GetParent(), nullptr);
    EXPECT_EQ(inner->GetArrayCount(), 0u);
    inner->AttachChild(nullptr);
    EXPECT_EQ(inner->GetArrayCount(), 0u);
}

TEST(NiNodeChildren, GetObjectByNameSearchesDepthFirstFromItself) {
    // root
    //   (empty slot)
    //   left
    //     twin      deep
    //     left2
    //       left2
    //   twin        right
    NiPointer<NiNode> root = new NiNode("root");
    // Has the searched name and sits in front of the others until it is detached. The search must
    // then step over its empty slot and not find it, though the object is still alive.
    NiPointer<NiAVObject> gone = new NiAVObject("twin");
    NiNode* left = new NiNode("left");
    NiAVObject* deep = new NiAVObject("twin");
    NiNode* left2 = new NiNode("left2");
    NiAVObject* left2Child = new NiAVObject("left2");
    NiAVObject* right = new NiAVObject("twin");
    root->AttachChild(gone);
    // The flag makes each new child take a slot at the end, so that left comes before right
    // whatever holes there are.
    root->AttachChild(left, false);
    root->AttachChild(right, false);
    left->AttachChild(deep);
    left->AttachChild(left2);
    left2->AttachChild(left2Child);
    root->DetachChild(gone);

    struct Case {
        const char* what;
        NiAVObject* from;
        const char* name;
        NiAVObject* want;
    };
    // The search takes a whole branch before the next sibling: from root it goes down into left
    // and finds deep before it reaches right. The node it starts from is tested first, and a null
    // name matches nothing.
    const Case cases[] = {
        {"deeper first match beats a later shallow one", root, "twin", deep},
        {"self before a child of the same name", left2, "left2", left2},
        {"from a subtree", right, "twin", right},
        {"itself", root, "root", root},
        {"missing", root, "nobody", nullptr},
        {"case matters", root, "Twin", nullptr},
        {"a prefix is not a name", root, "twi", nullptr},
        {"null", root, nullptr, nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(k.from->GetObjectByName(k.name), k.want) << k.what;
}

// The marks the collision walks read in place of the name must follow every rename.
TEST(NiObjectNameMarks, FollowTheNameThroughEveryRename) {
    struct Case {
        const char* name;
        bool nonsolid, collisionObject;
    };
    const Case cases[] = {
        {"nonsolid_water", true, false},
        {"nonsolid", true, false},
        {"Nonsolid_water", false, false},  // the prefix is exact
        {"nonsoli", false, false},
        {"wheelCollObj", false, true},
        {"WHEELCOLLOBJ", false, true},  // the suffix is in any case
        {"CollObj", false, true},
        {"nonsolidCollObj", true, true},
        {"CollObjWheel", false, false},
        {"ollObj", false, false},
        {"", false, false},
        {nullptr, false, false},
    };
    // Starts with both marks set, and one node serves all cases, so every rename has to clear old
    // marks as well as set new ones. The first case already needs the collision mark to disappear.
    NiPointer<NiAVObject> node = new NiAVObject("nonsolidCollObj");
    for (const Case& k : cases) {
        node->SetName(k.name);
        const char* what = k.name ? k.name : "(null)";
        EXPECT_EQ(node->NameIsNonsolid(), k.nonsolid) << what;
        EXPECT_EQ(node->NameIsCollisionObject(), k.collisionObject) << what;
    }
    // A name given to the constructor has to set the marks as well, without a call to SetName.
    NiPointer<NiAVObject> made = new NiAVObject("nonsolid_fogCollObj");
    EXPECT_TRUE(made->NameIsNonsolid());
    EXPECT_TRUE(made->NameIsCollisionObject());
}

// ---------------------------------------------------------------------------------------
// Flags

TEST(NiAVObjectFlags, CullingIsPerObjectAndTheBVSwitchCoversTheSubtree) {
    NiPointer<NiNode> root = new NiNode("root");
    NiNode* mid = new NiNode("mid");
    NiAVObject* leaf = new NiAVObject("leaf");
    NiAVObject* sibling = new NiAVObject("sibling");
    root->AttachChild(mid);
    root->AttachChild(sibling);
    // Attached and detached at once to leave slot 0 empty; nothing else holds the node, so it is
    // freed. The leaf is then appended behind the hole.
    mid->AttachChild(new NiNode("empty"));
    mid->DetachChild(mid->GetAt(0));
    mid->AttachChild(leaf, false);

    NiAVObject* const everyone[] = {root, mid, leaf, sibling};
    for (NiAVObject* o : everyone) {
        EXPECT_FALSE(o->GetAppCulled()) << o->GetName();
        EXPECT_TRUE(o->GetBVsEnabled()) << o->GetName();
    }
    // The flag stays on the object it was set on. Code that wants to know whether a leaf is hidden
    // has to look at its ancestors too.
    mid->SetAppCulled(true);
    EXPECT_TRUE(mid->GetAppCulled());
    EXPECT_FALSE(leaf->GetAppCulled());

    mid->SetSubTreeBVsEnabled(false);  // past an empty slot to the leaf
    EXPECT_TRUE(root->GetBVsEnabled());
    EXPECT_FALSE(mid->GetBVsEnabled());
    EXPECT_FALSE(leaf->GetBVsEnabled());
    EXPECT_TRUE(sibling->GetBVsEnabled());
    // Switching the root on again overrides the setting made further down, so the subtree switch
    // writes to each object and remembers no earlier state.
    root->SetSubTreeBVsEnabled(true);
    EXPECT_TRUE(leaf->GetBVsEnabled());
    EXPECT_EQ(root->worldVelocity, NiPoint3::ZERO);
}

// ---------------------------------------------------------------------------------------
// Collision volumes and bounds

TEST(NiAVObjectVolume, WorldCentreRadiusAndExtentsFollowTheTransform) {
    // The parent moves, turns and scales while the volumes stay in local terms, so the world
    // values below come from the transform alone.
    NiPointer<NiNode> root = new NiNode("root");
    NiAVObject* ball = new NiAVObject("ball");
    NiAVObject* crate = new NiAVObject("crate");
    root->AttachChild(ball);
    root->AttachChild(crate);
    root->SetTranslate({0, 0, 10});
    root->SetRotate(NiMatrix3(5, NI_PI / 2));
    root->SetScale(2);
    NiCollisionVolume sphere;
    sphere.type = NiCollisionVolume::SPHERE;
    sphere.center = {1, 0, 0};
    sphere.radius = 1.5f;
    ball->SetCollisionVolume(sphere);
    NiCollisionVolume box;
    box.type = NiCollisionVolume::BOX;
    box.halfExtents = {1, 2, 3};
    crate->SetCollisionVolume(box);
    crate->SetTranslate({0, 0, -1});
    root->Update();

    EXPECT_EQ(ball->GetCollisionVolume().type, NiCollisionVolume::SPHERE);
    // The centre (1,0,0) is scaled to (2,0,0), turned to (0,-2,0) by the quarter turn, and moved
    // up by 10.
    EXPECT_TRUE(near(ball->GetCollisionWorldCenter(), {0, -2, 10}));
    EXPECT_FLOAT_EQ(ball->GetCollisionWorldRadius(), 3.0f);
    EXPECT_EQ(ball->GetCollisionWorldHalfExtents(), NiPoint3::ZERO);
    EXPECT_TRUE(near(crate->GetCollisionWorldCenter(), {0, 0, 8}));
    EXPECT_EQ(crate->GetCollisionWorldRadius(), 0.0f);
    // Only the scale is applied to the half extents. They stay along the box's own axes: the
    // quarter turn does not swap the 2 and the 4.
    EXPECT_TRUE(near(crate->GetCollisionWorldHalfExtents(), {2, 4, 6}));
    EXPECT_EQ(root->GetCollisionVolume().type, NiCollisionVolume::NONE);
    // Without a volume the centre falls back to the object's world position.
    EXPECT_EQ(root->GetCollisionWorldCenter(), NiPoint3(0, 0, 10));
}

// Returns an object that nothing holds yet. The caller has to attach it or put it in a smart
// pointer, or it is never freed.
NiAVObject* sphereAt(const char* name, const NiPoint3& at, float radius) {
    NiAVObject* o = new NiAVObject(name);
    NiCollisionVolume v;
    v.type = NiCollisionVolume::SPHERE;
    v.radius = radius;
    o->SetCollisionVolume(v);
    o->SetTranslate(at);
    return o;
}

TEST(NiAVObjectBound, EnclosesTheVolumesOfTheSubtree) {
    NiPointer<NiNode> root = new NiNode("root");
    NiNode* arm = new NiNode("arm");
    NiAVObject* west = sphereAt("west", {-5, 0, 0}, 1);
    NiAVObject* east = sphereAt("east", {5, 0, 0}, 1);
    NiAVObject* far = sphereAt("far", {0, 8, 0}, 2);
    NiAVObject* marker = new NiAVObject("marker");  // no volume: adds nothing
    root->AttachChild(west);
    root->AttachChild(east);
    root->AttachChild(arm);
    arm->AttachChild(marker);
    // Run before far is attached, so the first bound covers west and east alone: from -6 to 6
    // along X, which gives radius 6 around the origin.
    root->Update();

    NiBound two = root->GetWorldBound();
    EXPECT_TRUE(near(two.center, {0, 0, 0}));
    EXPECT_FLOAT_EQ(two.radius, 6.0f);
    // A subtree without volumes has a bound of radius 0 at its own position.
    EXPECT_TRUE(near(arm->GetWorldBound().center, {0, 0, 0}));
    EXPECT_EQ(arm->GetWorldBound().radius, 0.0f);

    // Placed far out so that counting it by mistake would push the radius well past the limit of
    // 10 checked below.
    marker->SetTranslate({40, 40, 40});
    arm->AttachChild(far);
    root->SetTranslate({100, 0, 0});
    root->Update();
    const NiBound all = root->GetWorldBound();
    for (NiAVObject* o : {west, east, far}) {
        const NiBound b = o->GetWorldBound();
        // A sphere lies inside another when the distance of the centres plus its own radius does
        // not exceed the outer radius. The margin allows for rounding near x = 100.
        EXPECT_LE((b.center - all.center).Length() + b.radius, all.radius + 1e-4f) << o->GetName();
    }
    // Joining the radius 6 sphere with far, which reaches y = 10, spans -6 to 10 and gives radius
    // 8.
    EXPECT_LT(all.radius, 10.0f);  // the marker far away is not part of it

    NiPointer<NiAVObject> bare = new NiAVObject("bare");
    bare->SetTranslate({1, 2, 3});
    bare->Update();
    EXPECT_EQ(bare->GetWorldBound().center, NiPoint3(1, 2, 3));
    EXPECT_EQ(bare->GetWorldBound().radius, 0.0f);
}

TEST(NiAVObjectBound, MergingKeepsTheSmallestEnclosingSphere) {
    struct Case {
        const char* what;
        NiPoint3 ownAt;
        float ownRadius;
        NiPoint3 childAt;
        float childRadius;
        NiPoint3 center;
        float radius;
    };
    // Spheres that lie apart span from one outer edge to the other: -1 to 9 along Z gives centre 4
    // and radius 5. If one contains the other, the larger is taken unchanged, even when they touch
    // from inside (3 + 1 = 4). With equal centres there is no direction to grow in, and the larger
    // radius decides.
    const Case cases[] = {
        {"apart", {0, 0, 0}, 1, {0, 0, 6}, 3, {0, 0, 4}, 5},
        {"child inside", {0, 0, 0}, 10, {2, 0, 0}, 1, {0, 0, 0}, 10},
        {"own inside", {2, 0, 0}, 1, {0, 0, 0}, 10, {0, 0, 0}, 10},
        {"same centre", {1, 1, 1}, 2, {1, 1, 1}, 3, {1, 1, 1}, 3},
        {"touching inside", {0, 0, 0}, 4, {3, 0, 0}, 1, {0, 0, 0}, 4},
    };
    for (const Case& k : cases) {
        NiPointer<NiNode> node = new NiNode("node");
        NiCollisionVolume v;
        v.type = NiCollisionVolume::SPHERE;
        v.center = k.ownAt;
        v.radius = k.ownRadius;
        // The node's own volume and its child's are merged. Neither has a transform beyond the
        // child's offset, so local and world values agree.
        node->SetCollisionVolume(v);
        node->AttachChild(sphereAt("child", k.childAt, k.childRadius));
        node->Update();
        const NiBound b = node->GetWorldBound();
        EXPECT_TRUE(near(b.center, k.center)) << k.what;
        EXPECT_NEAR(b.radius, k.radius, kTol) << k.what;
    }
}

TEST(NiAVObjectBound, ABoxCountsWithTheSphereThroughItsCorners) {
    NiPointer<NiAVObject> crate = new NiAVObject("crate");
    NiCollisionVolume box;
    box.type = NiCollisionVolume::BOX;
    box.center = {0, 1, 0};
    // The corners are sqrt(9 + 0 + 16) = 5 from the centre, and the scale doubles that to 10. The
    // rotation cannot change this radius; it only moves the centre.
    box.halfExtents = {3, 0, 4};
    crate->SetCollisionVolume(box);
    crate->SetScale(2);
    crate->SetRotate(NiMatrix3(3, 0.7f));
    crate->Update();
    const NiBound b = crate->GetWorldBound();
    EXPECT_FLOAT_EQ(b.radius, 10.0f);
    EXPECT_TRUE(near(b.center, NiMatrix3(3, 0.7f) * NiPoint3(0, 2, 0)));
}

// ---------------------------------------------------------------------------------------
// Properties

TEST(NiAVObjectProperties, OnePerTypeAReplacementLetsTheOldOneGo) {
    NiPointer<NiNode> node = new NiNode("node");
    // Taken after the node exists, so the differences below count properties alone.
    const long start = NiRefObject::LiveCount();
    NiAlphaProperty* first = new NiAlphaProperty;
    NiAlphaProperty* second = new NiAlphaProperty;
    second->blending = true;
    NiSpecularProperty* specular = new NiSpecularProperty;
    node->AttachProperty(first);
    node->AttachProperty(specular);
    EXPECT_EQ(node->GetProperty(NiAlphaProperty::ms_iType), first);
    node->AttachProperty(second);
    EXPECT_EQ(node->GetProperty(NiAlphaProperty::ms_iType), second);
    // Three properties were created and two remain: the node held the only reference to first, and
    // replacing it by type let it go.
    EXPECT_EQ(NiRefObject::LiveCount(), start + 2);  // first is freed
    EXPECT_EQ(node->GetProperty(NiSpecularProperty::ms_iType), specular);
    EXPECT_EQ(node->GetProperty(NiMaterialProperty::ms_iType), nullptr);

    node->RemoveProperty(NiSpecularProperty::ms_iType);
    node->RemoveProperty(NiWireframeProperty::ms_iType);  // not held: nothing happens
    EXPECT_EQ(node->GetProperty(NiSpecularProperty::ms_iType), nullptr);
    EXPECT_EQ(node->GetProperty(NiAlphaProperty::ms_iType), second);
    node->AttachProperty(nullptr);
    // Just second is left: specular went with its removal, and attaching null changed nothing.
    EXPECT_EQ(NiRefObject::LiveCount(), start + 1);
}

TEST(NiAVObjectProperties, EveryClassHasItsOwnTypeTag) {
    NiPointer<NiProperty> all[] = {new NiAlphaProperty,       new NiDitherProperty,      new NiMaterialProperty,
                                   new NiSpecularProperty,    new NiTextureProperty,     new NiTextureModeProperty,
                                   new NiVertexColorProperty, new NiWireframeProperty};
    const int tags[] = {NiAlphaProperty::ms_iType,       NiDitherProperty::ms_iType,      NiMaterialProperty::ms_iType,
                        NiSpecularProperty::ms_iType,    NiTextureProperty::ms_iType,     NiTextureModeProperty::ms_iType,
                        NiVertexColorProperty::ms_iType, NiWireframeProperty::ms_iType};
    NiPointer<NiNode> node = new NiNode("node");
    // All eight go onto one node before any is looked up. If two classes shared a tag, the later
    // one would push out the earlier, and the second loop would find the wrong object.
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(all[i]->Type(), tags[i]) << all[i]->GetRTTI()->GetName();
        node->AttachProperty(all[i]);
    }
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(node->GetProperty(tags[i]), all[i]) << all[i]->GetRTTI()->GetName();
}

TEST(NiAVObjectProperties, DataHoldersKeepWhatIsWritten) {
    NiTextureProperty texture;
    texture.IncRefCount();  // on the stack: never let a count free it
    EXPECT_EQ(texture.frameCount, 1);
    texture.AttachImage("face0.bmp");
    texture.AttachImage("face1.bmp");
    EXPECT_TRUE(texture.SetImage(1, "face1b.bmp"));
    // Replaces existing images only. Index 2 is one past the end, so the call is refused and the
    // count stays at 2.
    EXPECT_FALSE(texture.SetImage(2, "none.bmp"));
    EXPECT_EQ(texture.GetImageCount(), 2u);
    EXPECT_STREQ(texture.GetImage(1), "face1b.bmp");
    EXPECT_EQ(texture.GetImage(2), nullptr);

    NiSpecularProperty specular;
    specular.IncRefCount();
    specular.SetFlagOn(true);
    // SetFlagOn works on the lowest bit of flags; the separate field named on is not touched by
    // it.
    EXPECT_FALSE(specular.on);
    EXPECT_EQ(specular.flags, 1u);
    // Sets two further bits, making 7. Switching off must clear the lowest one alone and leave 6.
    specular.flags |= 6u;
    specular.SetFlagOn(false);
    EXPECT_EQ(specular.flags, 6u);
}

// ---------------------------------------------------------------------------------------
// Extra data

TEST(NiObjectExtraData, HeldInOrderFoundByClassAndFreedTogether) {
    // Taken before the node is made, so at the end the node and its extra data must all be gone.
    const long start = NiRefObject::LiveCount();
    {
        NiPointer<NiNode> node = new NiNode("node");
        EXPECT_EQ(node->GetExtraData(), nullptr);
        NiExtraData* plain = new NiExtraData;
        SnapshotData* snap = new SnapshotData;
        node->SetExtraData(plain);
        node->SetExtraData(snap);
        // A second attach of the same object is ignored; otherwise the count would be 3 or the
        // order would change.
        node->SetExtraData(plain);  // already held
        node->SetExtraData(nullptr);
        EXPECT_EQ(node->GetExtraDataCount(), 2u);
        EXPECT_EQ(node->GetExtraData(), plain);
        EXPECT_EQ(node->GetExtraDataAt(1), snap);
        EXPECT_EQ(node->GetExtraDataAt(2), nullptr);
        EXPECT_EQ(node->GetExtraData(SnapshotData::m_RTTI), snap);
        // A SnapshotData is also an NiExtraData, but plain was attached first and is the one
        // returned.
        EXPECT_EQ(node->GetExtraData(NiExtraData::m_RTTI), plain);
        EXPECT_EQ(node->GetExtraData(NiNode::m_RTTI), nullptr);

        // A reference of the test's own, so that snap survives the removal and its count can show
        // that the node gave up its share.
        NiPointer<NiExtraData> kept = snap;
        node->RemoveAllExtraData();
        EXPECT_EQ(node->GetExtraDataCount(), 0u);
        EXPECT_EQ(kept->GetRefCount(), 1u);
        // Left on the node on purpose, to be freed by the node's destruction instead of by a
        // removal call.
        node->SetExtraData(new SnapshotData);
    }
    EXPECT_EQ(NiRefObject::LiveCount(), start);
}

// ---------------------------------------------------------------------------------------
// Class identity

TEST(NiRTTIChains, IsKindOfWalksTheBases) {
    NiPointer<NiNode> node = new NiNode("node");
    NiPointer<NiAVObject> leaf = new NiAVObject("leaf");
    NiPointer<NiTextureProperty> texture = new NiTextureProperty;
    NiPointer<SnapshotData> snap = new SnapshotData;
    struct Case {
        // Borrowed from the smart pointers above, which outlive the table.
        NiObject* object;
        const NiRTTI& rtti;
        bool kind;
    };
    const Case cases[] = {
        {node, NiNode::m_RTTI, true},           {node, NiAVObject::m_RTTI, true},
        {node, NiObject::m_RTTI, true},         {node, NiProperty::m_RTTI, false},
        {leaf, NiAVObject::m_RTTI, true},       {leaf, NiNode::m_RTTI, false},
        {texture, NiTextureProperty::m_RTTI, true}, {texture, NiProperty::m_RTTI, true},
        {texture, NiAlphaProperty::m_RTTI, false},  {texture, NiAVObject::m_RTTI, false},
        {snap, SnapshotData::m_RTTI, true},     {snap, NiExtraData::m_RTTI, true},
        {snap, NiObject::m_RTTI, true},         {snap, NiNode::m_RTTI, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.object->IsKindOf(k.rtti), k.kind) << k.object->GetRTTI()->GetName() << " of " << k.rtti.GetName();

    std::vector<std::string> chain;
    // Starts at the object's real class and follows the base links until null, so NiObject must be
    // the end of the chain.
    for (const NiRTTI* r = snap->GetRTTI(); r; r = r->GetBaseRTTI()) chain.emplace_back(r->GetName());
    EXPECT_EQ(chain, (std::vector<std::string>{"SnapshotData", "NiExtraData", "NiObject"}));
}

TEST(NiRTTIChains, DynamicCastAnswersNullForTheWrongClass) {
    NiPointer<NiNode> node = new NiNode("node");
    NiPointer<NiAVObject> leaf = new NiAVObject("leaf");
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    NiObject* asObject = node;
    EXPECT_EQ(NiDynamicCast<NiNode>(asObject), node.get());
    EXPECT_EQ(NiDynamicCast<NiAVObject>(asObject), node.get());
    EXPECT_EQ(NiDynamicCast<NiNode>(leaf), nullptr);
    EXPECT_EQ(NiDynamicCast<NiTextureProperty>(alpha), nullptr);
    EXPECT_EQ(NiDynamicCast<NiProperty>(alpha), alpha.get());
    // A null pointer goes in and comes out without being read. The cast is there to give the bare
    // nullptr a type for the template.
    EXPECT_EQ(NiDynamicCast<NiNode>(static_cast<NiObject*>(nullptr)), nullptr);
    // A const pointer must be accepted as well, and give the same address.
    const NiObject* constLeaf = leaf;
    EXPECT_EQ(NiDynamicCast<NiAVObject>(constLeaf), leaf.get());
}

// ---------------------------------------------------------------------------------------
// Lifetime

TEST(NiLifetime, DroppingATreeFreesEverythingInIt) {
    const long start = NiRefObject::LiveCount();
    NiPointer<NiAVObject> survivor;
    {
        NiPointer<NiNode> root = new NiNode("root");
        NiNode* mid = new NiNode("mid");
        root->AttachChild(mid);
        // The flag appends each leaf, so they take slots 0 to 3 and slot 2 below is the third one.
        for (int i = 0; i < 4; ++i) mid->AttachChild(new NiAVObject("leaf"), false);
        mid->AttachProperty(new NiMaterialProperty);
        mid->SetExtraData(new SnapshotData);
        root->AttachChild(new NiNode("doomed"));
        // The returned reference is dropped at once, which frees the node and leaves an empty slot
        // for the tree's destruction to pass over.
        root->DetachChild(root->GetAt(1));
        // Adds a second reference to one leaf, so it must outlast the tree when the block ends.
        survivor = mid->GetAt(2);
        EXPECT_GT(NiRefObject::LiveCount(), start);
    }
    EXPECT_EQ(NiRefObject::LiveCount(), start + 1);
    // The dying node has to clear its children's parent pointers, or a surviving child would point
    // at freed memory.
    EXPECT_EQ(survivor->GetParent(), nullptr);  // its node went first
    // Releases the last reference, which brings the count back to where it began.
    survivor = nullptr;
    EXPECT_EQ(NiRefObject::LiveCount(), start);
}

}  // namespace
