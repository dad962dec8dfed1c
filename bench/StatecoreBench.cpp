// How much a delivered event costs: the spinner bike built with the frame kit, driven
// through KxBehavior::processEvent, against the same bike written as nested switches.
//
//   statecore_bench [benchmark flags]                 Google Benchmark cases
//   statecore_bench --count N --machine frame|switch --stream random|cyclic
//                                                     delivers N events and exits (for callgrind)
//   statecore_bench --verify                          checks that both bikes behave alike
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "EventStreams.h"
#include "FrameBike.h"
#include "SwitchBike.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "statecore/Statecore.h"

namespace bench {
namespace {

// One bike actor with the frame behaviour, attached, inserted and started the way the host does.
class FrameRider {
public:
    // A failed build leaves behavior_ null; the actor is still inserted, so the destructor can
    // treat both cases alike, and ok() tells them apart.
    FrameRider() : actor_(new KxActor("W7175", "bike")), behavior_(CreateFrameBike()) {
        if (behavior_) actor_->AddBehavior(behavior_);
        KxActorManager::InsertActor(actor_);
        actor_->StartBehaviors();
    }
    ~FrameRider() { KxActorManager::DelActor(actor_); }
    FrameRider(const FrameRider&) = delete;
    FrameRider& operator=(const FrameRider&) = delete;

    // Must be checked before the rider is driven: it is false both when the behaviour could not be
    // built and when it did not start.
    bool ok() const { return behavior_ && behavior_->IsStarted(); }
    KxBehavior* behavior() const { return behavior_; }
    const char* state() const { return FrameBikeState(behavior_); }
    const BikeDials* dials() const { return FrameBikeDials(behavior_); }

private:
    NiPointer<KxActor> actor_;
    KxBehavior* behavior_;  // owned by the actor
};

class SwitchRider {
public:
    SwitchRider() : bike_(machine_) { bike_.start(); }
    bool ok() const { return true; }
    SwitchBike& bike() { return bike_; }
    const char* state() const { return BikeStateName(bike_.state()); }
    const BikeDials* dials() { return bike_.dials(); }

private:
    // Declared before bike_ because the bike keeps a reference to it. Members die in reverse
    // order, so the bike's destructor can still remove its record from this map.
    SwitchBikeMachine machine_;
    SwitchBike bike_;
};

}  // namespace

// The delivery loops, kept out of line and unmangled so that callgrind can name them in
// --toggle-collect. They wrap round the stream after its last event.
extern "C" __attribute__((noinline)) void bench_deliver_frame(KxBehavior* b, KxEvent* const* events,
                                                               std::size_t size, long count) {
    // Wrapping by comparison keeps a division out of the measured loop. With size 3 and count 7
    // the indices run 0 1 2 0 1 2 0. The size must be at least 1, and each call starts again at
    // the first event.
    std::size_t i = 0;
    for (long k = 0; k < count; ++k) {
        b->processEvent(events[i]);
        if (++i == size) i = 0;
    }
}

extern "C" __attribute__((noinline)) void bench_deliver_switch(SwitchBike* bike, KxEvent* const* events,
                                                                std::size_t size, long count) {
    std::size_t i = 0;
    for (long k = 0; k < count; ++k) {
        bike->processEvent(events[i]);
        if (++i == size) i = 0;
    }
}

namespace {

// Turns iterations into events, since one iteration delivers a whole stream. A lap has 21 codes
// and 195 laps fit into 4096, so a cyclic pass is 4095 events while a random one is 4096; dividing
// by the real size keeps the two comparable.
void report(benchmark::State& state, std::size_t perIteration) {
    const auto events = static_cast<double>(state.iterations()) * static_cast<double>(perIteration);
    state.SetItemsProcessed(static_cast<std::int64_t>(events));
    // The rate flag divides the events by the elapsed time and the invert flag turns that over,
    // giving seconds per event: 4,095,000 events in 0.0819 s show as 20 ns.
    state.counters["per_event"] = benchmark::Counter(events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void runFrame(benchmark::State& state, StreamKind kind) {
    // Stream and rider are built ahead of the loop, so their allocations are not timed. The rider
    // lives through all iterations, so each pass begins in the state the last one left; a cyclic
    // lap ends with a reset, which puts the bike back in Setup.
    const EventStream stream(kind);
    FrameRider rider;
    if (!rider.ok()) {
        state.SkipWithError("the frame machine could not be built");
        return;
    }
    // The count equals the stream's size, so every iteration delivers each event once.
    for (auto _ : state) bench_deliver_frame(rider.behavior(), stream.data(), stream.size(), static_cast<long>(stream.size()));
    report(state, stream.size());
}

void runSwitch(benchmark::State& state, StreamKind kind) {
    const EventStream stream(kind);
    SwitchRider rider;
    for (auto _ : state) bench_deliver_switch(&rider.bike(), stream.data(), stream.size(), static_cast<long>(stream.size()));
    report(state, stream.size());
}

void BM_FrameMachine_Random(benchmark::State& state) { runFrame(state, StreamKind::Random); }
void BM_FrameMachine_Cyclic(benchmark::State& state) { runFrame(state, StreamKind::Cyclic); }
void BM_SwitchMachine_Random(benchmark::State& state) { runSwitch(state, StreamKind::Random); }
void BM_SwitchMachine_Cyclic(benchmark::State& state) { runSwitch(state, StreamKind::Cyclic); }

BENCHMARK(BM_FrameMachine_Random);
BENCHMARK(BM_FrameMachine_Cyclic);
BENCHMARK(BM_SwitchMachine_Random);
BENCHMARK(BM_SwitchMachine_Cyclic);

// ---------------------------------------------------------------- fixed-count mode
int usage() {
    std::fprintf(stderr,
                 "usage: statecore_bench --count N --machine frame|switch --stream random|cyclic\n"
                 "       statecore_bench --verify\n"
                 "       statecore_bench [benchmark flags]\n");
    // Bad arguments exit with 2, which keeps them apart from a failed build or check, which exits
    // with 1.
    return 2;
}

// Builds only the chosen bike and delivers exactly count events, wrapping when count exceeds the
// stream. The printed line is a quick check on the run: 21 cyclic events are one lap, which ends
// in Setup after 5 turns.
int runCount(long count, bool frame, StreamKind kind) {
    const EventStream stream(kind);
    if (frame) {
        FrameRider rider;
        if (!rider.ok()) {
            std::fprintf(stderr, "the frame machine could not be built\n");
            return 1;
        }
        bench_deliver_frame(rider.behavior(), stream.data(), stream.size(), count);
        std::printf("frame: %ld events, ends in %s after %d turns\n", count, rider.state(), rider.dials()->turns);
    } else {
        SwitchRider rider;
        bench_deliver_switch(&rider.bike(), stream.data(), stream.size(), count);
        std::printf("switch: %ld events, ends in %s after %d turns\n", count, rider.state(), rider.dials()->turns);
    }
    return 0;
}

// Delivers each stream twice round to both bikes, comparing state and dials after every event.
int verify() {
    int failures = 0;
    for (StreamKind kind : {StreamKind::Random, StreamKind::Cyclic}) {
        const char* name = kind == StreamKind::Random ? "random" : "cyclic";
        const EventStream stream(kind);
        // Fresh riders for each stream, so both bikes start from Setup with zeroed dials and
        // nothing carries over from the stream before.
        FrameRider frame;
        SwitchRider hand;
        if (!frame.ok()) {
            std::fprintf(stderr, "the frame machine could not be built\n");
            return 1;
        }
        std::map<std::string, long> visits;
        // The second round starts from whatever state the first one ended in, which also covers
        // the wrap that the delivery loops make.
        const std::size_t total = 2 * stream.size();
        std::size_t i = 0;
        for (; i < total; ++i) {
            KxEvent* e = stream.data()[i % stream.size()];
            frame.behavior()->processEvent(e);
            hand.bike().processEvent(e);
            const BikeDials* fd = frame.dials();
            const BikeDials* hd = hand.dials();
            // A missing record on either side counts as a difference, and the null tests come
            // before the dials are read. The float timers are compared exactly, which works
            // because both bikes call the same functions in the same order.
            if (std::strcmp(frame.state(), hand.state()) != 0 || !fd || !hd || !(*fd == *hd)) {
                std::fprintf(stderr, "%s stream, event %zu (code %d): frame in %s, switch in %s, dials %s\n", name, i,
                             e->GetCode(), frame.state(), hand.state(), fd && hd && *fd == *hd ? "alike" : "differ");
                ++failures;
                // Later differences would mostly follow from this one. Leaving here also keeps i
                // at the number of events that agreed: a difference at index 40 means 40 were
                // alike.
                break;
            }
            // Counts the state an event leaves the bike in, not the one it arrived in.
            ++visits[frame.state()];
        }
        const BikeDials* d = frame.dials();
        std::printf("%s: %zu events alike; setups %d presses %d runs %d turns %d resets %d; events per state:", name,
                    i, d->setups, d->presses, d->runs, d->turns, d->resets);
        for (auto& [state, n] : visits) std::printf(" %s %ld", state.c_str(), n);
        std::printf("\n");
        // Guards the lap itself: if an edit to it or to a threshold made it miss Setup, Neutral,
        // Pressed, Running or Done, the two bikes could still agree while part of the machine went
        // unmeasured. An early break above can trip this too.
        if (kind == StreamKind::Cyclic && visits.size() != 5) {
            std::fprintf(stderr, "cyclic stream: the lap visits %zu states, not 5\n", visits.size());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

int runFixed(int argc, char** argv) {
    long count = -1;
    const char* machine = nullptr;
    const char* stream = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Accepted only as the sole argument; beside others it ends in the usage text.
        if (arg == "--verify" && argc == 2) return verify();
        // Every other option takes a value, so this one test covers each argv[++i] below.
        if (i + 1 >= argc) return usage();
        if (arg == "--count") {
            char* end = nullptr;
            count = std::strtol(argv[++i], &end, 10);
            // The whole word must be a number: for 12x, strtol stops at the x and the count is
            // refused.
            if (!end || *end || count < 0) return usage();
        } else if (arg == "--machine") {
            machine = argv[++i];
        } else if (arg == "--stream") {
            stream = argv[++i];
        } else {
            return usage();
        }
    }
    // The starting values -1 and null show which options never came. The order of the options is
    // free, and a repeated one overrides the earlier.
    if (count < 0 || !machine || !stream) return usage();
    const bool frame = std::strcmp(machine, "frame") == 0;
    if (!frame && std::strcmp(machine, "switch") != 0) return usage();
    const bool random = std::strcmp(stream, "random") == 0;
    if (!random && std::strcmp(stream, "cyclic") != 0) return usage();
    return runCount(count, frame, random ? StreamKind::Random : StreamKind::Cyclic);
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    // This scan comes before the library sees the command line, because the library would report
    // these options as unrecognized. A fixed-count run therefore never starts Google Benchmark,
    // which keeps its work out of a callgrind profile.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--count") == 0 || std::strcmp(argv[i], "--verify") == 0)
            return bench::runFixed(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever is left is a mistake.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
