/*
 * Routes messages, failures and device notes to one installed trace sink, with plain messages
 * going to stderr when tracing is off. The printf-style entry points share one formatter, and a
 * failure is also stored and counted until it is cleared. The sink pointers and the failure list
 * are plain globals without locking.
 */
#include <cstdarg>
#include <cstdio>

#include "Internal.h"
#include "rootcore/KxMessage.h"
#include "rootcore/KxTrace.h"

namespace kxtrace {
KxTraceSink* sink = nullptr;
KxTraceSink* stepSink = nullptr;
KxTraceSink* SetSink(KxTraceSink* s) {
    KxTraceSink* old = sink;
    sink = s;
    // Non-null exactly when the installed sink wants at least one step kind, so it must be
    // recomputed whenever sink or its kinds change.
    stepSink = s && (s->Kinds() & kStepKinds) ? s : nullptr;
    return old;
}
}  // namespace kxtrace

void KxTraceSink::SetKinds(std::uint32_t kinds) {
    wants_ = kinds;
    // Installing the same sink again refreshes stepSink, which would otherwise still reflect the
    // old kinds.
    if (kxtrace::sink == this) kxtrace::SetSink(this);
}

namespace kxinternal {
KxActor* currentActor = nullptr;

void NoteDevice(const char* device, const char* name, const char* op, const std::string& value) {
    if (!kxtrace::On()) return;
    std::string line = std::string(device) + " " + op + " " + (name && *name ? name : "-");
    if (!value.empty()) line += " " + value;
    KxTraceRecord r{KxTraceKind::Message};
    r.machine = device;
    r.from = name ? name : "";
    r.to = op;
    // The record borrows this buffer, so line has to live until Emit returns.
    r.text = line.c_str();
    kxtrace::Emit(r);
}
}  // namespace kxinternal

namespace {
std::vector<std::string> g_failures;
long g_failureCount = 0;
constexpr std::size_t kKeptFailures = 200;

void emitMessage(const char* text) {
    if (kxtrace::On()) {
        KxTraceRecord r{KxTraceKind::Message};
        r.text = text;
        kxtrace::Emit(r);
    } else {
        std::fprintf(stderr, "platform: %s\n", text);
    }
}

// Formats a message into a bounded text and reports it; answers the text.
std::string reportFormatted(const char* format, va_list args) {
    char text[512];
    // Longer messages are cut to 511 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    emitMessage(text);
    return text;
}
}  // namespace

void KxPlatformMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    reportFormatted(format, args);
    va_end(args);
}

void KxPlatformFailure(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = reportFormatted(format, args);
    va_end(args);
    ++g_failureCount;
    // The count goes on past the cap: after 250 failures Count() gives 250 while Failures() holds
    // the first 200.
    if (g_failures.size() < kKeptFailures) g_failures.emplace_back(text);
}

namespace kxfault {
const std::vector<std::string>& Failures() { return g_failures; }
long Count() { return g_failureCount; }
void Clear() {
    g_failures.clear();
    g_failureCount = 0;
}
}  // namespace kxfault

