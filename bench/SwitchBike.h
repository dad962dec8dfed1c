#pragma once
// The spinner bike written by hand as nested switches: the baseline the frame is measured
// against. It keeps the frame's shape where that costs work the frame must also do: the
// records live in one map per machine, keyed by the carrier's address, and every guard,
// action, entry and exit looks its record up there, as the frame's nodes do.
#include <map>

#include "BikeWork.h"

class KxEvent;

namespace bench {

class SwitchBike;

enum class BikeState : unsigned char { MainState, Setup, Neutral, Pressed, Running, Done };
const char* BikeStateName(BikeState s);

struct SwitchRecord {
    BikeState mainHistory = BikeState::MainState;  // shallow history of MainState; never left here
    BikeDials dials;
};

// The machine's shared part: the record map and its operations.
class SwitchBikeMachine {
public:
    SwitchBikeMachine() = default;
    ~SwitchBikeMachine();
    SwitchBikeMachine(const SwitchBikeMachine&) = delete;
    SwitchBikeMachine& operator=(const SwitchBikeMachine&) = delete;

    void addRecord(const SwitchBike* bike);
    void removeRecord(const SwitchBike* bike);
    SwitchRecord* lookupRecord(const SwitchBike* bike) {
        auto it = records_.find(bike);
        return it == records_.end() ? nullptr : it->second;
    }

private:
    std::map<const SwitchBike*, SwitchRecord*> records_;
};

// One bike's machine: its active state, and its record in the shared map.
class SwitchBike {
public:
    explicit SwitchBike(SwitchBikeMachine& machine) : machine_(machine) {}
    ~SwitchBike() { stop(); }
    SwitchBike(const SwitchBike&) = delete;
    SwitchBike& operator=(const SwitchBike&) = delete;

    // Adds and clears the record and enters MainState, which descends to Setup.
    void start();
    void stop();
    // The innermost state's transitions first, then MainState's; the first whose guard
    // holds fires.
    void processEvent(KxEvent* e);

    BikeState state() const { return state_; }
    const BikeDials* dials() { SwitchRecord* r = machine_.lookupRecord(this); return r ? &r->dials : nullptr; }

private:
    bool offerInner(int code);
    bool offerMain(int code);
    bool test(bool (*guard)(const BikeDials&));
    void run(void (*work)(BikeDials&));
    void runEntry(BikeState s);
    void runExit(BikeState s);
    // An external transition between two states of MainState: exit, action, entry.
    void transit(BikeState target, void (*action)(BikeDials&));

    SwitchBikeMachine& machine_;
    BikeState state_ = BikeState::MainState;
    bool started_ = false;
};

}  // namespace bench
