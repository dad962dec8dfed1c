/*
 * Describes the spinner bike to the frame kit as data, a table of nodes and a table of
 * transitions, with the shared dial functions wrapped to fit both. The machine class only hands
 * that layout to its base, and the behaviour class ties the machine to the name it is built under.
 * The two readers go the other way, from a behaviour through the machine singleton to its dials or
 * active node. Pressed has two rows for a poll, the guarded one first, matching the order in which
 * the hand-written bike tests and then adds.
 */
#include "FrameBike.h"

#include "frame/Frame.h"

namespace bench {
namespace {

// The MainState row names mainHistory by member pointer; the counters and timers sit in dials, the
// part that the cross-check compares.
struct BikeRecord {
    KxState* mainHistory = nullptr;
    BikeDials dials;
};

// The shared work, adapted to the frame's guard and action signatures.
template <bool (*Test)(const BikeDials&)>
bool when(BikeRecord& r, KxBehavior*, int) {
    return Test(r.dials);
}
// The work is a template argument, so act<startRun> is a plain function with nothing to capture.
template <void (*Work)(BikeDials&)>
void act(BikeRecord& r, KxBehavior*) {
    Work(r.dials);
}

using Row = frame::Rows<BikeRecord>;
// clang-format off
const frame::Layout<BikeRecord> kBikeLayout{
    "SpinnerBikeMachine",
    "MainState",
    {
        //           node          parent       history / initial                    entry              exit
        Row::composite("MainState", frame::Top,  &BikeRecord::mainHistory, "Setup"),
        Row::state("Setup",        "MainState"),
        Row::state("Neutral",      "MainState"),
        Row::state("Pressed",      "MainState",                                     act<startPress>),
        Row::state("Running",      "MainState",                                     act<startRun>,     act<stopWheel>),
        Row::state("Done",         "MainState"),
    },
    {
        // source      triggers                     guard                  action             target      kind
        {"Setup",      {kPoll},                     nullptr,               act<finishSetup>,  "Neutral"},
        {"Neutral",    {kBeltAttached},             nullptr,               act<attachBelt>,   "Neutral",  frame::Internal},
        {"Neutral",    {kStepOn, kSphereHit},       when<hasBelt>,         act<pressPedal>,   "Pressed"},
        {"Pressed",    {kPoll},                     when<heldLongEnough>,  nullptr,           "Running"},
        {"Pressed",    {kPoll},                     nullptr,               act<holdPedal>,    "Pressed",  frame::Internal},
        {"Pressed",    {kBeltDetached},             nullptr,               act<detachBelt>,   "Neutral"},
        {"Running",    {kPoll},                     nullptr,               act<spinWheel>,    "Running",  frame::Internal},
        {"Running",    {kActivityDone, kContact},   when<spunLongEnough>,  act<countRun>,     "Done"},
        {"Done",       {kGo},                       nullptr,               act<rearm>,        "Neutral"},
        {"MainState",  {kReset, kShutdown},         nullptr,               act<resetBike>,    "Setup"},
    },
};
// clang-format on

class SpinnerBikeMachine final : public frame::Machine<BikeRecord> {
public:
    SpinnerBikeMachine() : Machine(kBikeLayout) {}
};

class SpinnerBikeBehavior final : public frame::Behavior<SpinnerBikeMachine> {
public:
    static constexpr const char* kName = "spinner_bike";
    SpinnerBikeBehavior() : Behavior(kName) {}
};

// A plug-in frees its machine when the library unloads; here that is when the process ends.
frame::Unloader<SpinnerBikeBehavior::Machines> machineUnloader;

}  // namespace

KxBehavior* CreateFrameBike() { return frame::create<SpinnerBikeBehavior>(); }

// The pointer leads into the live record, so it must not be kept past the record's end.
const BikeDials* FrameBikeDials(KxBehavior* b) {
    SpinnerBikeMachine* m = frame::singleton<SpinnerBikeMachine>();
    BikeRecord* r = m ? m->lookupRecord(b) : nullptr;
    return r ? &r->dials : nullptr;
}

// Gives an empty string, not null, when there is no machine or active node, so the result can go
// straight to strcmp.
const char* FrameBikeState(KxBehavior* b) {
    SpinnerBikeMachine* m = frame::singleton<SpinnerBikeMachine>();
    KxParent* active = m ? b->GetActiveState(m) : nullptr;
    return active ? active->getName() : "";
}

}  // namespace bench
