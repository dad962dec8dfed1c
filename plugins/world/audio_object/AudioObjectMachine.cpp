// Deliverable Mk9999: the audio object "audioobject". A level places it to play a sound from
// its spot: the sound is made on the third poll from what the actor's attributes announced
// until then, plays independently of Go and Stop, and is let go at shutdown.
//
// AudioObjectMachine
//   MainState     -- 25 fills the record, 0 makes and plays the sound once, 23 lets it go
//   DormantState  -- after shutdown; no transitions
#include <strings.h>

#include <new>
#include <string>

#include "AudioObjectRecord.h"
#include "rootcore/KxMessage.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSound.h"
#include "units/UnitProtocol.h"

namespace audio_object {
namespace {
using namespace kx;
using Record = AudioObjectRecord;

// The sound is made on this poll at the earliest, once the load's announcements are in.
constexpr int kPollsBeforeSound = 2;
constexpr const char* kAudioDirKey = "AudioDir";
constexpr const char* kSoundExtension = ".kxs";

// A sound name from level data may name a file in the audio folder only.
bool isPlainName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find(':') == std::string::npos && name.find("..") == std::string::npos;
}

void initAudio(Record& r, KxBehavior*) {
    r.volume = 1.0f;
    r.minDist = 25.0f;
    r.maxDist = 125000.0f;
    r.loop = true;
    r.ambient = false;
    r.maxMute = false;
    r.falloff = 1.0f;
}

// ---------------------------------------------------------------- attributes
void setInvisible(Record&, KxActor* self, const char* name) {
    int value;
    self->SetAppCulled(self->GetAttribute(name, value) && value != 0);
}

void setAudio(Record& r, KxActor* self, const char* name) {
    std::string value;
    if (!self->GetAttribute(name, value)) return;
    if (!isPlainName(value)) {
        KxPlatformMessage("%s: \"%s\" is no plain sound name (a name in the audio folder was expected)",
                          self->GetInstanceName(), value.c_str());
        return;
    }
    r.audio = value;
}

// A float taken only within [low, high].
template <float Record::*Field, bool Capped>
void setRanged(Record& r, KxActor* self, const char* name) {
    float value;
    if (!self->GetAttribute(name, value) || value < 0.0f || (Capped && value > 1.0f)) return;
    r.*Field = value;
}

template <bool Record::*Field>
void setFlag(Record& r, KxActor* self, const char* name) {
    int value;
    r.*Field = self->GetAttribute(name, value) && value != 0;
}

struct AudioKey {
    const char* key;
    void (*apply)(Record& r, KxActor* self, const char* name);
};
// Tried in order; the first key that matches (without case) is the only one handled.
constexpr AudioKey kAudioKeys[] = {
    {"invisible", setInvisible},
    {"audio", setAudio},
    {"volume", setRanged<&Record::volume, true>},
    {"minDist", setRanged<&Record::minDist, false>},
    {"maxDist", setRanged<&Record::maxDist, false>},
    {"loop", setFlag<&Record::loop>},
    {"ambient", setFlag<&Record::ambient>},
    {"maxMute", setFlag<&Record::maxMute>},
    {"falloff", setRanged<&Record::falloff, false>},
};

void setAudioParameter(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    const char* name = units::changedAttributeName(b);
    if (!self) return;
    for (const AudioKey& k : kAudioKeys)
        if (strcasecmp(name, k.key) == 0) return k.apply(r, self, name);
}

// ---------------------------------------------------------------- the sound
void enterMain(Record& r, KxBehavior*) { r.pollCount = 0; }

void startSound(Record& r, KxBehavior* b) {
    if (++r.pollCount <= kPollsBeforeSound) return;
    KxActor* self = b->getActor();
    if (!self || r.source || r.audio.empty()) return;
    r.source = new (std::nothrow) NiA3dSource(r.ambient ? 1 : 0);
    if (!r.source) return;
    std::string file = r.audio + kSoundExtension;
    std::string folder;
    // The platform's folder separator; the folder comes from the installation's settings.
    if (KxInfo::Get(ConfigState, kAudioDirKey, folder)) file = folder + "/" + file;
    r.source->SetName(r.audio.c_str());
    r.source->SetFilename(file.c_str(), true);
    r.source->looping = r.loop ? 1 : 0;
    r.source->SetMinMaxDistance(r.minDist, r.maxDist, r.maxMute);
    r.source->SetDistanceModelScale(r.falloff);
    Sound_SetGain(r.source, r.volume);
    // A file that does not load still plays: the engine stays silent for it.
    r.source->Load();
    self->AttachChild(r.source, true);
    self->Update();
    r.source->Play();
}

void releaseSound(Record& r, KxBehavior* b) {
    if (!r.source) return;
    Sound_Deref(r.source);
    if (KxActor* self = b->getActor()) self->DetachChild(r.source);
    r.source = nullptr;
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kAudioLayout{
    "AudioObjectMachine",
    "MainState",
    {
        //         node            parent      entry
        Row::state("MainState",    frame::Top, enterMain),
        Row::state("DormantState", frame::Top),
    },
    {
        // source     triggers                 guard    action             target          kind
        {"MainState", {EV_SHUTDOWN},           nullptr, releaseSound,      "DormantState"},
        {"MainState", {EV_ATTRIBUTE_CHANGED},  nullptr, setAudioParameter, "MainState",    frame::Internal},
        {"MainState", {EV_TICK},               nullptr, startSound,        "MainState",    frame::Internal},
    },
    initAudio,
};
// clang-format on

class AudioObjectMachine final : public frame::Machine<Record> {
public:
    AudioObjectMachine() : Machine(kAudioLayout) {}
};

class AudioObjectBehavior final : public frame::Behavior<AudioObjectMachine> {
public:
    static constexpr const char* kName = "audioobject";
    AudioObjectBehavior() : Behavior(kName) {}
};

}  // namespace
}  // namespace audio_object

KX_BEHAVIOR_PLUGIN(audio_object::AudioObjectBehavior)
