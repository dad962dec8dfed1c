#pragma once
// What the played scenarios read from a run: the lines of an actor's life in order, and where
// the actors stand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "Play.h"
#include "ni/NiNode.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"

namespace testing_support {

inline bool Has(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

// How many of wanted appear, each in a later line than the one before (and not before from):
// wanted.size() when all of them came in that order.
inline std::size_t InOrder(const std::vector<std::string>& lines, const std::vector<const char*>& wanted,
                           double from = 0.0) {
    std::size_t next = 0;
    for (const std::string& l : lines)
        if (next < wanted.size() && TimeOf(l) >= from - 1e-6 && Has(l, wanted[next])) ++next;
    return next;
}

class LifeTest;
constexpr float kAtTheReset = -1.0f;

// One played life: a boot level and its script (Go at 3 s, Stop clicked at stop), the lines that come
// in order between Go and Stop, lines that never come, a look at the state just before Stop,
// and the actors that Stop must put back where and on what they stood before Go.
struct Life {
    const char* name;
    const char* level;
    const char* script;
    float stop;
    std::vector<const char*> life;
    std::vector<const char*> never;
    void (*before)(LifeTest&);
    std::vector<const char*> putBack;
    // When they stand where they were: half a second after Stop, unless a menu stops the run
    // later (the abort menu's "try again" fades out first); kAtTheReset: as the run is reset
    // (the reward menu's instant replay, which goes again at once).
    float back = 0.0f;
};
inline void PrintTo(const Life& l, std::ostream* os) { *os << l.name; }

class LifeTest : public PlayTest, public ::testing::WithParamInterface<Life> {
public:
    KxActor* At(const char* instance) const { return Actor(instance); }

protected:
    void Live() {
        const Life& l = GetParam();
        Play(l.level, l.script);
        Until(2.9f);
        const std::vector<Stood> stood = Standing(l.putBack);
        Until(l.stop - 0.05f);
        const std::vector<std::string> run = Lines();
        EXPECT_EQ(InOrder(run, l.life), l.life.size()) << "came in order: " << InOrder(run, l.life) << " of "
                                                            << l.life.size();
        for (const char* line : l.never) EXPECT_EQ(Matching({line}), std::vector<std::string>{}) << line;
        if (l.before) l.before(*this);
        if (l.back == kAtTheReset) {
            ASSERT_TRUE(UntilStopped(l.stop)) << "the run was stopped";
        } else {
            Until(l.back > 0.0f ? l.back : l.stop + 0.5f);
        }
        // The replay's Go comes with the put-back: one update's run (2) from where it stood.
        ExpectPutBack(stood, l.back == kAtTheReset ? 2.5f : 1e-3f);
    }
};

// Where an actor stands, and which way it faces (its -Y).
inline NiPoint3 At(LifeTest& t, const char* name) {
    KxActor* a = t.At(name);
    EXPECT_TRUE(a) << name;
    return a ? a->GetWorldTranslate() : NiPoint3(1e9f, 1e9f, 1e9f);
}
inline NiPoint3 Facing(LifeTest& t, const char* name) {
    KxActor* a = t.At(name);
    return a ? a->GetWorldRotate() * -NiPoint3::UNIT_Y : NiPoint3::ZERO;
}

}  // namespace testing_support
