#pragma once
// A trace whose lines carry the time of the update they belong to (the game's clock).
#include <cstdio>
#include <string>
#include <vector>

#include "TraceText.h"
#include "host/Game.h"

namespace testing_support {

// The trace with the time of the update each line belongs to.
class TimedTrace : public TraceText {
public:
    explicit TimedTrace(host::Game& game) : TraceText({.guards = false, .actor = true}) {
        game.onTime = [](double t, void* self) { static_cast<TimedTrace*>(self)->now_ = t; };
        game.onTimeContext = this;
    }
    void Record(const KxTraceRecord& r) override {
        const std::size_t before = Lines().size();
        TraceText::Record(r);
        if (Lines().size() > before) times_.push_back(now_);
    }
    // The lines that pass keep, each stamped "t.tt ".
    template <class Keep>
    std::vector<std::string> Stamped(Keep keep) const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < Lines().size(); ++i)
            if (keep(Lines()[i])) {
                char stamp[16];
                std::snprintf(stamp, sizeof stamp, "%.2f ", times_[i]);
                out.push_back(stamp + Lines()[i]);
            }
        return out;
    }

private:
    double now_ = 0.0;
    std::vector<double> times_;
};

}  // namespace testing_support
