#pragma once
// The puzzle editor's developer keys: camera stations, deletion, rotation steps, the file
// dialogs, solution playback, skill tests, volumes, brightness, video mode, render switches,
// lights, screenshots and the debug window; and the typed access code that switches the
// editor on and off at run time. A few keys serve every player (the R, Space and Tab
// bindings).
#include <string>

class KxActor;

namespace gameflow {

// The grave-accent key starts the typing of the access code; typed keys then go to
// typedCode (at most kTypedCodeMax characters) until the Escape or Enter binding.
inline constexpr int kAccessCodeKey = 192;
inline constexpr std::size_t kTypedCodeMax = 16;
inline constexpr std::size_t kAccessCodeLength = 6;
extern bool accessCodeTyping;
extern std::string typedCode;
// The first digit of a two-digit skill number (-1: none), and whether the next skill test
// first ends the activities of the earlier ones.
extern int pendingSkillDigit;
extern bool skillClearAdded;
// The function key that asked for an editor file dialog (113 units, 114 puzzles, 115 Save As).
extern int editorFileKey;
// The P key has sent its goal in this run: a run has one goal, however many presses reach
// the game in one update. Go clears it.
extern bool goalKeySent;
// The order in which the Tab binding hands the interactive camera from crew member to crew
// member during a run.
inline constexpr int kCrewOrderSize = 6;
extern const char* const iCamCrewOrder[kCrewOrderSize];

// The keys' state as at start (no code being typed, no digit pending, auto-play off, no
// file key); the set-up of a game calls it.
void resetEditorKeys();
// Only while the editor is allowed: the debug window and the toolbox (built, in the editor's
// view mode, hidden), each when missing.
void createEditorHelpers();
// Offered every key press (a virtual-key code) before the input machine records the key as
// held; actor is the game-flow actor the commands go to.
void handleEditorKey(KxActor* actor, int keyCode);
// The editor's skill test on the selected actor: with clearAdded the activities earlier tests
// added end; skill n (counting from 1) then starts with the actor's behaviours and other
// activities switched off; n = 0 with clearAdded switches them on again. Nothing without a
// selected actor that the space loading prepared.
void runSelectedActorSkill(int skillNumber, bool clearAdded);
// The file name the next screenshot would take: "<base> (NNN).bmp" with the first number
// whose file does not exist in the current folder; empty when all 1000 exist or the base is
// no plain file name.
std::string nextScreenshotName(const std::string& base);

}  // namespace gameflow
