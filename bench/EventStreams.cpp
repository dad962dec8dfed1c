#include "EventStreams.h"

#include <iterator>
#include <random>

#include "BikeWork.h"

namespace bench {

const std::vector<EventEnum>& BikeLap() {
    // clang-format off
    static const std::vector<EventEnum> lap{
        kPoll,                              // Setup -> Neutral
        kBeltAttached,                      // belt on
        kStepOn,                            // -> Pressed
        kPoll, kPoll, kPoll,                // held 1/30 s each
        kPoll,                              // held long enough: -> Running
        kPoll,                              // a turn
        kContact,                           // not spun long enough: nobody takes it
        kPoll, kPoll, kPoll, kPoll,         // four more turns
        kActivityDone,                      // -> Done
        kGo,                                // -> Neutral
        kSphereHit,                         // belt still on: -> Pressed
        kPoll,                              // held
        kBeltDetached,                      // -> Neutral
        kShutdown,                          // MainState -> Setup
        kPoll,                              // -> Neutral
        kReset,                             // MainState -> Setup
    };
    // clang-format on
    return lap;
}

std::vector<EventEnum> StreamCodes(StreamKind kind) {
    std::vector<EventEnum> codes;
    if (kind == StreamKind::Cyclic) {
        const std::vector<EventEnum>& lap = BikeLap();
        while (codes.size() + lap.size() <= kStreamLength) codes.insert(codes.end(), lap.begin(), lap.end());
        return codes;
    }
    // Polls come four times as often as any other code, as they do in play; the last
    // codes are ones the bike never handles.
    // clang-format off
    static const EventEnum pool[]{
        kPoll, kPoll, kPoll, kPoll,
        kActivityDone, kShutdown, kBeltAttached, kBeltDetached, kSphereHit, kGo, kContact, kReset, kStepOn,
        kx::EV_KEY_DOWN, kx::EV_LEFT_BUTTON_DOWN, kx::EV_ATTRIBUTE_CHANGED, kx::EV_BUTTON_PRESS, kx::EV_TIMER,
    };
    // clang-format on
    std::mt19937 rng(7175);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1);
    codes.reserve(kStreamLength);
    for (std::size_t i = 0; i < kStreamLength; ++i) codes.push_back(pool[pick(rng)]);
    return codes;
}

EventStream::EventStream(StreamKind kind) {
    const std::vector<EventEnum> codes = StreamCodes(kind);
    held_.reserve(codes.size());
    events_.reserve(codes.size());
    for (EventEnum code : codes) {
        held_.emplace_back(new KxEvent(code));
        events_.push_back(held_.back().get());
    }
}

}  // namespace bench
