/*
 * Runs the spinner bike as nested switches over its active state and the event code. An event goes
 * to the active state first and to MainState only if declined; a match either runs work in place
 * or goes through transit(), which adds exit and entry code. Guards and work reach the dials
 * through a fresh lookup in the machine's map, so start() must have added the record first.
 */
#include "SwitchBike.h"

#include <new>

#include "rootcore/KxEvent.h"

namespace bench {

// The spellings must equal the node names in the frame's layout, since the cross-check compares
// them as strings.
const char* BikeStateName(BikeState s) {
    switch (s) {
    case BikeState::MainState: return "MainState";
    case BikeState::Setup: return "Setup";
    case BikeState::Neutral: return "Neutral";
    case BikeState::Pressed: return "Pressed";
    case BikeState::Running: return "Running";
    case BikeState::Done: return "Done";
    }
    return "";
}

SwitchBikeMachine::~SwitchBikeMachine() {
    for (auto& [bike, record] : records_) delete record;
}

void SwitchBikeMachine::addRecord(const SwitchBike* bike) {
    if (records_.count(bike)) return;
    // A failed allocation leaves no entry, so later lookups give null and the callers skip their
    // work.
    if (SwitchRecord* r = new (std::nothrow) SwitchRecord()) records_.emplace(bike, r);
}

void SwitchBikeMachine::removeRecord(const SwitchBike* bike) {
    auto it = records_.find(bike);
    if (it == records_.end()) return;
    delete it->second;
    records_.erase(it);
}

void SwitchBike::start() {
    if (started_) return;
    // Set even if no record can be made; the bike then stays in MainState, and another start()
    // does nothing until stop().
    started_ = true;
    machine_.addRecord(this);
    SwitchRecord* r = machine_.lookupRecord(this);
    if (!r) return;
    r->mainHistory = BikeState::MainState;
    // MainState and Setup have no entry code.
    state_ = BikeState::Setup;
}

void SwitchBike::stop() {
    if (!started_) return;
    started_ = false;
    machine_.removeRecord(this);
    state_ = BikeState::MainState;
}

// Each node operation finds the record afresh, as a frame node does.
bool SwitchBike::test(bool (*guard)(const BikeDials&)) {
    SwitchRecord* r = machine_.lookupRecord(this);
    // Without a record no guard holds.
    return r && guard(r->dials);
}

void SwitchBike::run(void (*work)(BikeDials&)) {
    if (SwitchRecord* r = machine_.lookupRecord(this)) work(r->dials);
}

void SwitchBike::runEntry(BikeState s) {
    switch (s) {
    case BikeState::Pressed: run(startPress); break;
    case BikeState::Running: run(startRun); break;
    default: break;
    }
}

void SwitchBike::runExit(BikeState s) {
    if (s == BikeState::Running) run(stopWheel);
}

// The order matters: exit code goes by the old state_, so it runs before the assignment. A reset
// while Running calls stopWheel, then resetBike, and then enters Setup.
void SwitchBike::transit(BikeState target, void (*action)(BikeDials&)) {
    runExit(state_);
    if (action) run(action);
    state_ = target;
    runEntry(target);
}

void SwitchBike::processEvent(KxEvent* e) {
    if (!started_ || !e) return;
    const int code = e->GetCode();
    if (!offerInner(code)) offerMain(code);
}

// clang-format off
bool SwitchBike::offerInner(int code) {
    switch (state_) {
    case BikeState::Setup:
        if (code == kPoll) { transit(BikeState::Neutral, finishSetup); return true; }
        return false;
    case BikeState::Neutral:
        switch (code) {
        case kBeltAttached: run(attachBelt); return true;
        case kStepOn:
        case kSphereHit:
            if (test(hasBelt)) { transit(BikeState::Pressed, pressPedal); return true; }
            return false;
        }
        return false;
    case BikeState::Pressed:
        switch (code) {
        case kPoll:
            // Tested before the poll is added. From 0, three polls bring the timer to 3/30 s, and
            // the fourth finds it past 2.5/30 and starts the run.
            if (test(heldLongEnough)) transit(BikeState::Running, nullptr);
            else run(holdPedal);
            return true;
        case kBeltDetached: transit(BikeState::Neutral, detachBelt); return true;
        }
        return false;
    case BikeState::Running:
        switch (code) {
        // Must not go through transit(): re-entering Running would zero runTimer each poll, and
        // the guard below would never hold.
        case kPoll: run(spinWheel); return true;
        case kActivityDone:
        case kContact:
            // After four polls the timer is at 4/30 s, short of 4.5/30, so the event is declined;
            // after five it passes.
            if (test(spunLongEnough)) { transit(BikeState::Done, countRun); return true; }
            return false;
        }
        return false;
    case BikeState::Done:
        if (code == kGo) { transit(BikeState::Neutral, rearm); return true; }
        return false;
    case BikeState::MainState:
        return false;
    }
    return false;
}

// No inner state takes these two codes, so they reset the bike from wherever it is.
bool SwitchBike::offerMain(int code) {
    switch (code) {
    case kReset:
    case kShutdown: transit(BikeState::Setup, resetBike); return true;
    }
    return false;
}
// clang-format on

}  // namespace bench
