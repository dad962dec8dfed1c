/*
 * Turns mission codes into numbers and keeps adventures as keys in the GameState store of KxInfo.
 * Slot numbers are range-checked before a key is built from them. The current slot is shared
 * state: SetCurrentSlot must have chosen one before RecordMissionProgress or StampCurrentSlot has
 * any effect, and StampCurrentSlot gives it up again.
 */
#include "flow/Progress.h"

#include <cstdio>
#include "crt/KxRand.h"
#include "crt/KxTime.h"
#include "stagecore/KxInfo.h"
#include "training/Training.h"

namespace gameflow {

namespace {

int currentProgressSlot = -1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string slotKey(int slot, const char* what) {
    char key[32];
    std::snprintf(key, sizeof key, "P%d%s", slot, what);
    return key;
}

bool validSlot(int slot) { return slot >= 0 && slot < kProgressSlots; }

int now() { return static_cast<int>(kxcrt::time(nullptr)); }

}  // namespace

bool ParseMissionCode(const std::string& code, int& episode, int& number) {
    if (code.size() != 5) return false;
    // Read field by field, as "%c%1d%3d" would, but never past a character that is no digit.
    if (!isDigit(code[1])) return false;
    episode = code[1] - '0';
    if (!isDigit(code[2])) return false;
    int n = 0;
    // Stops at the first character that is no digit, so number is filled even when the result is
    // false: "M1010" gives episode 1 and number 10, while "M12x0" leaves number at 2 and fails.
    for (int i = 2; i < 5 && isDigit(code[i]); ++i) n = n * 10 + (code[i] - '0');
    number = n;
    if (!isDigit(code[3]) || !isDigit(code[4])) return false;
    return code[0] == 'M';
}

int RandomInRange(int low, int high) {
    // This also keeps the modulus below above zero; for 3 to 5 the remainder by 3 is 0 to 2, and
    // adding 3 gives the range.
    if (high < low) return low;
    return kxcrt::rand() % (high - low + 1) + low;
}

std::string DefaultMissionCode() { return "M1010"; }

int ReadProgressSlot(int slot, std::string& space) {
    if (!validSlot(slot)) return 0;
    std::string value;
    if (!KxInfo::Get(GameState, slotKey(slot, "Space").c_str(), value) || value.empty()) return 0;
    space = value;
    int time = 0;
    KxInfo::Get(GameState, slotKey(slot, "Time").c_str(), time);
    return time;
}

bool WriteProgressSlot(int slot, const std::string& space) {
    if (!validSlot(slot)) return false;
    KxInfo::Set(GameState, slotKey(slot, "Space").c_str(), space);
    KxInfo::Set(GameState, slotKey(slot, "Time").c_str(), now());
    return KxInfo::Save(GameState);
}

bool ClearProgressSlot(int slot) {
    if (!validSlot(slot)) return false;
    KxInfo::Set(GameState, slotKey(slot, "Space").c_str());
    KxInfo::Set(GameState, slotKey(slot, "Time").c_str());
    return KxInfo::Save(GameState);
}

int getCurrentSlot() { return currentProgressSlot; }

void SetCurrentSlot(int slot) { currentProgressSlot = validSlot(slot) ? slot : -1; }

void StampCurrentSlot() {
    if (validSlot(currentProgressSlot)) {
        KxInfo::Set(GameState, slotKey(currentProgressSlot, "Time").c_str(), now());
        KxInfo::Save(GameState);
    }
    currentProgressSlot = -1;
}

void RecordMissionProgress(const std::string& spaceName, const char* portalTarget) {
    int episode = 0, number = 0;
    if (isTrainingActive() || !validSlot(currentProgressSlot) || !ParseMissionCode(spaceName, episode, number))
        return;
    if (portalTarget) WriteProgressSlot(currentProgressSlot, portalTarget);
    std::string high;
    KxInfo::Get(GameState, "HighSpace", high);
    // Codes that parse have equal length, so text order is mission order: "M1090" is below
    // "M2010", and an empty high is below every code.
    if (high < spaceName) {
        KxInfo::Set(GameState, "HighSpace", spaceName);
        KxInfo::Save(GameState);
    }
}

}  // namespace gameflow
