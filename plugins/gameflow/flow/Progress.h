#pragma once
// Missions and progress. A mission code is 'M', the episode digit and three digits of the
// mission ("M1010"). An adventure is kept in one of six slots of GameState: P<n>Space (the
// space it continues with; empty or missing: a free slot) and P<n>Time (seconds since 1970
// when the slot was last written or left); "HighSpace" holds the highest mission reached.
// Every write of a progress key saves GameState.
#include <string>

namespace gameflow {

inline constexpr int kProgressSlots = 6;

// False unless the code is five characters, 'M', one digit and three digits; the outputs
// are filled as far as the code reads.
bool ParseMissionCode(const std::string& code, int& episode, int& number);
// A random number from low to high, both included (low when high is below it).
int RandomInRange(int low, int high);
std::string DefaultMissionCode();
// The slot's time, with its space in space; 0 for a free slot or a slot out of range.
int ReadProgressSlot(int slot, std::string& space);
// Writes the slot's space and the time now and saves; false when the save failed or the
// slot is out of range.
bool WriteProgressSlot(int slot, const std::string& space);
// Clears both keys of the slot and saves.
bool ClearProgressSlot(int slot);
// The adventure slot being played; -1 when none.
int getCurrentSlot();
void SetCurrentSlot(int slot);
// Stamps the current slot with the time now and saves; then no slot is current.
void StampCurrentSlot();
// The progress a reached goal records: nothing while a training runs, while no slot is
// current or when the space is no mission. Otherwise the slot continues behind the portal
// door (when the space has one: its target space, else null) and "HighSpace" rises to the
// space when it is higher as text.
void RecordMissionProgress(const std::string& spaceName, const char* portalTarget);

}  // namespace gameflow
