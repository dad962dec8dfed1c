#pragma once
// The host's trace: JSON Lines, one object per record.
#include <cstdio>
#include <string>

#include "rootcore/KxTrace.h"

namespace host {

class JsonTrace : public KxTraceSink {
public:
    // Writes to out (not owned); installs itself as the trace sink until destroyed.
    explicit JsonTrace(std::FILE* out);
    ~JsonTrace() override;
    void Record(const KxTraceRecord& r) override;
    // The time stamp of the following records (the space's elapsed time).
    void SetTime(double t);
    // Machine steps (offers, guards, entries, exits) besides the state changes; off by default.
    // A trace without them leaves delivery its plan.
    void SetDetailed(bool on) {
        detailed_ = on;
        SetKinds(on ? kxtrace::kAllKinds : kxtrace::kAllKinds & ~kxtrace::kStepKinds);
    }
    // Writes one object with the given kind and pre-rendered members ("\"a\":1,...").
    void WriteRaw(const char* kind, const std::string& members);

private:
    void beginLine(const char* kind);
    void endLine();

    std::FILE* out_;
    KxTraceSink* previous_;
    std::string timeText_;  // the time stamp as the trace writes it
    std::string line_;      // the line being written, kept so that its storage is reused
    bool detailed_ = false;
};

// A JSON string literal for s (quotes included).
std::string JsonString(const char* s);

}  // namespace host
