#pragma once
// The spinner bike's dials and the work its guards, actions, entry and exit code do, written
// once so that the frame machine and the hand-written one do exactly the same work per node
// operation; they differ only in how an event finds that work.
//
// SpinnerBikeMachine
//   MainState                 (history mainHistory, initial Setup)
//     Setup                   the first poll finishes setting up
//     Neutral                 waits for a belt and for a rider
//     Pressed                 the pedal is held: polls count the hold time  (entry: startPress)
//     Running                 the wheel spins: polls count the run time     (entry: startRun, exit: stopWheel)
//     Done                    a run ended; go rearms it
#include "EventCodes.h"

namespace bench {

inline constexpr EventEnum kPoll = kx::EV_TICK;
inline constexpr EventEnum kActivityDone = kx::EV_ACTIVITY_DONE;
inline constexpr EventEnum kShutdown = kx::EV_SHUTDOWN;
inline constexpr EventEnum kBeltAttached = kx::EV_BELT_ATTACHED;
inline constexpr EventEnum kBeltDetached = kx::EV_BELT_DETACHED;
inline constexpr EventEnum kSphereHit = kx::EV_SPHERE_HIT;
inline constexpr EventEnum kGo = kx::EV_GO;
inline constexpr EventEnum kContact = kx::EV_CONTACT;
inline constexpr EventEnum kReset = kx::EV_RESET;
inline constexpr EventEnum kStepOn = kx::EV_STEP_ON;

// One poll is one frame of a 30 Hz update.
inline constexpr float kPollSeconds = 1.0f / 30.0f;
// Half-way between the third and fourth poll, so float rounding cannot move the step.
inline constexpr float kPressHoldSeconds = 2.5f / 30.0f;
// Half-way between the fourth and fifth poll of running.
inline constexpr float kSpinUpSeconds = 4.5f / 30.0f;

// Everything a record carries besides the machine's own history slot.
struct BikeDials {
    int setups = 0;
    int presses = 0;
    int runs = 0;
    int turns = 0;
    int resets = 0;
    float pressTimer = 0.0f;
    float runTimer = 0.0f;
    bool beltAttached = false;
    bool wheelTurning = false;

    bool operator==(const BikeDials&) const = default;
};

// Guards.
inline bool hasBelt(const BikeDials& d) { return d.beltAttached; }
inline bool heldLongEnough(const BikeDials& d) { return d.pressTimer >= kPressHoldSeconds; }
inline bool spunLongEnough(const BikeDials& d) { return d.runTimer >= kSpinUpSeconds; }

// Transition actions.
inline void finishSetup(BikeDials& d) { ++d.setups; }
inline void attachBelt(BikeDials& d) { d.beltAttached = true; }
inline void detachBelt(BikeDials& d) { d.beltAttached = false; }
inline void pressPedal(BikeDials& d) { ++d.presses; }
inline void holdPedal(BikeDials& d) { d.pressTimer += kPollSeconds; }
inline void spinWheel(BikeDials& d) {
    d.runTimer += kPollSeconds;
    ++d.turns;
}
inline void countRun(BikeDials& d) { ++d.runs; }
inline void rearm(BikeDials& d) { d.pressTimer = 0.0f; }
inline void resetBike(BikeDials& d) {
    ++d.resets;
    d.beltAttached = false;
}

// Entry and exit code.
inline void startPress(BikeDials& d) { d.pressTimer = 0.0f; }
inline void startRun(BikeDials& d) {
    d.runTimer = 0.0f;
    d.wheelTurning = true;
}
inline void stopWheel(BikeDials& d) { d.wheelTurning = false; }

}  // namespace bench
