#include <cstdarg>
#include <cstdio>

#include "Internal.h"
#include "rootcore/KxMessage.h"
#include "rootcore/KxTrace.h"

namespace kxtrace {
KxTraceSink* sink = nullptr;
KxTraceSink* SetSink(KxTraceSink* s) {
    KxTraceSink* old = sink;
    sink = s;
    return old;
}
}  // namespace kxtrace

namespace kxinternal {
KxActor* currentActor = nullptr;
}  // namespace kxinternal

void KxPlatformMessage(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (kxtrace::On()) {
        KxTraceRecord r{KxTraceKind::Message};
        r.text = text;
        kxtrace::Emit(r);
    } else {
        std::fprintf(stderr, "platform: %s\n", text);
    }
}

