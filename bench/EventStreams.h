#pragma once
// Event streams made before any timing starts: the events are allocated once and held by
// one reference each, so delivery neither allocates nor frees.
#include <cstddef>
#include <vector>

#include "rootcore/KxEvent.h"

namespace bench {

enum class StreamKind { Random, Cyclic };

// Events per stream; the cyclic stream is cut to a whole number of laps.
inline constexpr std::size_t kStreamLength = 4096;

// The codes of one stream, in delivery order.
std::vector<EventEnum> StreamCodes(StreamKind kind);
// One lap of the cyclic stream: round every state and through every transition.
const std::vector<EventEnum>& BikeLap();

class EventStream {
public:
    explicit EventStream(StreamKind kind);
    std::size_t size() const { return events_.size(); }
    KxEvent* const* data() const { return events_.data(); }

private:
    std::vector<KxEventRef> held_;
    std::vector<KxEvent*> events_;
};

}  // namespace bench
