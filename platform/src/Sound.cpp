/*
 * Keeps the books for sounds instead of producing audio: a source holds flags, a gain, a length
 * and a start time, and calls report what they did as notes through NoteDevice. Lengths come from
 * ReadSoundFile, which a plain source reaches through Load and a streamed one through makeStreamed
 * before it is created. Whether a source is playing is then worked out from the director's clock,
 * not from any device. One shared SoundState holds the global settings and the references to
 * streamed and attached sources, until a removal, a detach or Reset lets them go.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "data/DataFile.h"
#include "ni/NiA3dSound.h"
#include "ni/NiNode.h"
#include "rootcore/KxMessage.h"
#include "rootcore/KxTrace.h"
#include "Internal.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxSound.h"

namespace {

void noteSound(const char* name, const char* op, const std::string& value) {
    kxinternal::NoteDevice("sound", name, op, value);
}

std::string num(float v) { return kxdata::FormatFloat(v); }

// files is never empty, since both AddSource overloads pass one or two names; RewindSource relies
// on that when it takes the front.
struct Streamed {
    NiPointer<NiA3dSource> source;
    std::vector<std::string> files;
};

// The gain and the two scales are stored and reported; no source's own gain is multiplied by
// masterGain here.
struct SoundState {
    std::string directory = ".";
    float masterGain = 1.0f;
    float unitsPerMeter = 1.0f;
    float distanceScale = 1.0f;
    std::vector<Streamed> streamed;
    // What the framework holds of a source besides the streaming manager: attachments.
    std::multimap<std::uint64_t, NiPointer<NiA3dSource>> attached;  // by actor serial
};

// A function-local static is built at the first call, so sound functions work even from another
// file's static initialisers.
SoundState& state() {
    static SoundState s;
    return s;
}

// The length, in seconds, of a sound file that has no usable length line.
constexpr float kDefaultLength = 1.0f;

// Reads each file before creating the source, so one missing file returns null and leaves nothing
// registered. The lengths add up: an intro of 2 seconds and a loop of 3 give a source of 5.
NiA3dSource* makeStreamed(const std::vector<std::string>& files, float buffer) {
    float total = 0.0f;
    for (const std::string& f : files) {
        float length = 0.0f;
        if (!NiA3dSoundSystem::ReadSoundFile(f, length)) {
            noteSound(f.c_str(), "missing", "");
            return nullptr;
        }
        total += length;
    }
    auto* s = new NiA3dSource(1);
    s->SetFilename(files.front().c_str(), true);
    s->SetStreamed(true, total);
    // This entry holds a reference, which keeps the raw pointer returned below valid until
    // RemoveSource or Reset drops it.
    state().streamed.push_back({s, files});
    std::string joined;
    for (const std::string& f : files) joined += (joined.empty() ? "" : "+") + f;
    noteSound(joined.c_str(), "add", num(buffer));
    return s;
}

}  // namespace

// ---------------------------------------------------------------- sources

NI_IMPLEMENT_RTTI(NiA3dSource, NiAVObject)

NiA3dSource::NiA3dSource(int ambient) : ambient_(ambient) {}
NiA3dSource::~NiA3dSource() = default;

// A source without a name is noted under its file name.
void NiA3dSource::note(const char* op, const std::string& value) const {
    noteSound(*GetName() ? GetName() : file_.c_str(), op, value);
}

void NiA3dSource::SetFilename(const char* file, bool) {
    file_ = file ? file : "";
    loaded_ = false;
}

// The length is read into a local first, so a failed load keeps the earlier length_. exists_ is
// not cleared by a failure either.
bool NiA3dSource::Load() {
    float length = 0.0f;
    loaded_ = NiA3dSoundSystem::ReadSoundFile(file_, length);
    if (loaded_) {
        exists_ = true;
        length_ = length;
    }
    note(loaded_ ? "load" : "missing", file_);
    return loaded_;
}

// exists_ stays set, so a source loaded once can still be played after this.
void NiA3dSource::Unload() {
    if (playing_) Stop();
    loaded_ = false;
    note("unload", "");
}

// Either flag is enough to play, which lets a streamed source start without Load. Playing again
// while it plays restarts the time count.
void NiA3dSource::Play() {
    if (!exists_ && !loaded_) {
        note("silent", file_);
        return;
    }
    playing_ = true;
    startedAt_ = KxDirector::instance()->clock;
    note("play", "gain " + num(gain_) + (looping ? " loop" : ""));
}

// A sound that ran out by itself still has playing_ set, so stopping it is noted too.
void NiA3dSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    note("stop", "");
}

void NiA3dSource::Rewind() {
    startedAt_ = KxDirector::instance()->clock;
    note("rewind", "");
}

// Nothing clears playing_ when a sound ends; the end is computed. Started at clock 10 with length
// 2.5, it plays at 12 and no longer at 12.5. A looping source plays until Stop.
bool NiA3dSource::IsPlaying() const {
    if (!playing_) return false;
    if (looping) return true;
    return KxDirector::instance()->clock - startedAt_ < length_;
}

void NiA3dSource::SetGain(float gain) {
    gain_ = gain;
    note("gain", num(gain));
}

void NiA3dSource::SetMinMaxDistance(float minDistance, float maxDistance, bool) {
    note("distance", num(minDistance) + " " + num(maxDistance));
}

void NiA3dSource::SetDistanceModelScale(float scale) { note("falloff", num(scale)); }

void NiA3dSource::SetStreamed(bool exists, float length) {
    exists_ = exists;
    length_ = length;
}

// ---------------------------------------------------------------- the sound system

void NiA3dSoundSystem::SetUnitsPerMeter(float units) {
    state().unitsPerMeter = units;
    noteSound("system", "units", num(units));
}
float NiA3dSoundSystem::GetUnitsPerMeter() { return state().unitsPerMeter; }
void NiA3dSoundSystem::SetDistanceModelScale(float scale) {
    state().distanceScale = scale;
    noteSound("system", "falloff", num(scale));
}
float NiA3dSoundSystem::GetDistanceModelScale() { return state().distanceScale; }
// Stops the source but leaves the streamed and attached lists as they are.
void NiA3dSoundSystem::RemoveSource(NiA3dSource* source) {
    if (source) source->Stop();
}

void NiA3dSoundSystem::SetDirectory(const std::string& dir) { state().directory = dir; }
const std::string& NiA3dSoundSystem::Directory() { return state().directory; }

// An absolute path, or any path while the directory is empty, is used as given; otherwise
// "boom.snd" under "." becomes "./boom.snd".
std::string NiA3dSoundSystem::PathOf(const std::string& file) {
    if (file.empty()) return {};
    if (file[0] == '/' || state().directory.empty()) return file;
    return state().directory + "/" + file;
}

// length is written only once the file has loaded, so callers keep their value on failure. With
// several good length lines the last one wins.
bool NiA3dSoundSystem::ReadSoundFile(const std::string& file, float& length) {
    if (file.empty()) return false;
    kxdata::Document doc;
    std::string error;
    if (!doc.Load(PathOf(file), error)) return false;
    length = kDefaultLength;
    for (const kxdata::Line& line : doc.Lines()) {
        float v;
        // The order of the tests matters: the field is read only when the size is known, and v
        // only when ReadFloat has filled it.
        if (line.key() == "length" && line.size() == 2 && kxdata::ReadFloat(line.fields[1], v) && v >= 0.0f) {
            length = v;
        } else {
            // A sound file with lines we do not know still plays, with a word about it.
            KxPlatformMessage("%s", doc.Error(line, "length SECONDS").c_str());
        }
    }
    return true;
}

// ---------------------------------------------------------------- Stagecore's functions

void Sound_SetMasterGain(float gain) {
    state().masterGain = gain;
    noteSound("master", "gain", num(gain));
}
float Sound_GetMasterGain() { return state().masterGain; }

void Sound_SetGain(NiA3dSource* source, float gain) {
    if (source) source->SetGain(gain);
}

bool Sound_IsPlaying(NiA3dSource* source) { return source && source->IsPlaying(); }

void Sound_Attach(KxActor* actor, NiA3dSource* source) {
    if (!actor || !source) return;
    actor->AttachChild(source, true);
    // Keyed by serial rather than by pointer, so the entry neither keeps the actor alive nor
    // depends on its address.
    state().attached.emplace(actor->GetSerial(), source);
}

void Sound_DetachAll(KxActor* actor) {
    if (!actor) return;
    auto range = state().attached.equal_range(actor->GetSerial());
    // These copies hold the sources while the map entries go, so Stop and DetachChild below still
    // work on live objects.
    std::vector<NiPointer<NiA3dSource>> gone;
    for (auto it = range.first; it != range.second; ++it) gone.push_back(it->second);
    state().attached.erase(range.first, range.second);
    for (NiA3dSource* s : gone) {
        s->Stop();
        if (s->GetParent()) s->GetParent()->DetachChild(s);
    }
}

namespace kxinternal {
// Drops the references alone: unlike Sound_DetachAll, it neither stops the sources nor takes them
// from their parents.
void ForgetSoundsOf(std::uint64_t serial) {
    auto range = state().attached.equal_range(serial);
    state().attached.erase(range.first, range.second);
}
}  // namespace kxinternal

void Sound_Deref(NiA3dSource* source) {
    if (!source) return;
    std::erase_if(state().attached, [source](const auto& entry) { return entry.second == source; });
    noteSound(source->GetName(), "deref", "");
}

// ---------------------------------------------------------------- streaming

NiA3dSource* KxStreamingAudioManager::AddSource(const char* file, float buffer) {
    if (!file || !*file) return nullptr;
    return makeStreamed({file}, buffer);
}

NiA3dSource* KxStreamingAudioManager::AddSource(const char* introFile, const char* loopFile, float buffer) {
    if (!introFile || !*introFile || !loopFile || !*loopFile) return nullptr;
    return makeStreamed({introFile, loopFile}, buffer);
}

void KxStreamingAudioManager::RewindSource(NiA3dSource* source) {
    for (Streamed& s : state().streamed)
        if (s.source == source) noteSound(source->GetName(), "restart", s.files.front());
}

void KxStreamingAudioManager::RemoveSource(NiA3dSource* source) {
    auto& list = state().streamed;
    auto it = std::find_if(list.begin(), list.end(), [source](const Streamed& s) { return s.source == source; });
    if (it == list.end()) return;
    // Noted before the erase, which may release the last reference to the source.
    noteSound(source->GetName(), "remove", "");
    list.erase(it);
}

int KxStreamingAudioManager::GetNumSources() { return static_cast<int>(state().streamed.size()); }

std::vector<std::string> KxStreamingAudioManager::FilesOf(const NiA3dSource* source) {
    for (const Streamed& s : state().streamed)
        if (s.source == source) return s.files;
    return {};
}

// Puts back the starting values, except for the sound directory, which stays as it was set.
void KxStreamingAudioManager::Reset() {
    state().streamed.clear();
    state().attached.clear();
    state().masterGain = 1.0f;
    state().unitsPerMeter = 1.0f;
    state().distanceScale = 1.0f;
}
