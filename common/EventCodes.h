/*
 * Gives every event a fixed integer constant and turns such an integer back into readable text.
 * The constants serve as trigger codes in the layout tables of the behaviour plug-in frame, where
 * they become plain ints, and the name table with its constexpr lookup serves output meant for
 * people. Nothing derives the table from the constants: each row repeats the number and the
 * spelling by hand, so adding, renumbering or renaming a code means editing both places. The
 * compiler reports neither a forgotten row nor a number that differs between the two.
 */
#pragma once
// Every event code of the system, with its name: framework events (0 to 94),
// commands raised by interface elements and keys (50000 and up) and training notices
// (60000 and up). Plain integers of the framework type EventEnum.
#include "rootcore/EventEnum.h"

namespace kx {

// Framework events.
inline constexpr EventEnum EV_TICK = 0;
// Code 0 is a real event, EV_TICK, so zero cannot stand for "no event". In frame::Triggers the
// unused slots are zero as well, and only its count tells them from a tick; getTrigger answers -1
// past that count.
inline constexpr EventEnum EV_KEY_DOWN = 1;
// Down and up are two apart here, since 2 has no name. The mouse buttons below have theirs one
// apart, so "up is down plus one" does not hold for keys.
inline constexpr EventEnum EV_KEY_UP = 3;
// The left button takes 6, 7 and 8 for double click, down and up, and the right button 11, 12 and
// 13 in the same order, so right is left plus 5: 7 + 5 = 12 is EV_RIGHT_BUTTON_DOWN. EV_MOUSE_MOVE
// at 9 lies between the two groups, so a range test from 6 to 13 also takes in mouse movement.
inline constexpr EventEnum EV_LEFT_DOUBLE_CLICK = 6;
inline constexpr EventEnum EV_LEFT_BUTTON_DOWN = 7;
inline constexpr EventEnum EV_LEFT_BUTTON_UP = 8;
inline constexpr EventEnum EV_MOUSE_MOVE = 9;
inline constexpr EventEnum EV_RIGHT_DOUBLE_CLICK = 11;
inline constexpr EventEnum EV_RIGHT_BUTTON_DOWN = 12;
inline constexpr EventEnum EV_RIGHT_BUTTON_UP = 13;
inline constexpr EventEnum EV_CLIMB_STAIRS = 14;
inline constexpr EventEnum EV_CLIMB_LADDER = 15;
inline constexpr EventEnum EV_ACTOR_ADDED = 17;
inline constexpr EventEnum EV_LOAD_REQUEST = 18;
inline constexpr EventEnum EV_ACTIVITY_DONE = 19;
inline constexpr EventEnum EV_LASER_HIT = 20;
inline constexpr EventEnum EV_SHUTDOWN = 23;
// Not next to its counterpart EV_ACTOR_ADDED at 17, unlike pairs such as EV_SELECTED and
// EV_DESELECTED; name both codes instead of computing one from the other.
inline constexpr EventEnum EV_ACTOR_REMOVED = 24;
inline constexpr EventEnum EV_ATTRIBUTE_CHANGED = 25;
inline constexpr EventEnum EV_SELECTED = 27;
inline constexpr EventEnum EV_DESELECTED = 28;
// Nine codes in three runs of three: belt, cord, rope, each with attached, detached and then its
// own third event. With d = code - 29, d / 3 gives the connection and d % 3 the event: 33 gives d
// = 4, so 1 and 1, cord detached. A code put between them would break this pattern.
inline constexpr EventEnum EV_BELT_ATTACHED = 29;
inline constexpr EventEnum EV_BELT_DETACHED = 30;
inline constexpr EventEnum EV_BELT_SPEED = 31;
inline constexpr EventEnum EV_CORD_ATTACHED = 32;
inline constexpr EventEnum EV_CORD_DETACHED = 33;
inline constexpr EventEnum EV_CORD_POWER = 34;
inline constexpr EventEnum EV_ROPE_ATTACHED = 35;
inline constexpr EventEnum EV_ROPE_DETACHED = 36;
inline constexpr EventEnum EV_ROPE_PULL = 37;
// Its counterpart EV_DEACTIVATE is far away at 80; 39 is EV_SPHERE_HIT, so adding one to this code
// gives an unrelated event.
inline constexpr EventEnum EV_ACTIVATE = 38;
inline constexpr EventEnum EV_SPHERE_HIT = 39;
inline constexpr EventEnum EV_LEVER = 40;
inline constexpr EventEnum EV_GO = 43;
inline constexpr EventEnum EV_BEAM_HIT = 44;
inline constexpr EventEnum EV_MOVED = 47;
inline constexpr EventEnum EV_ROTATED = 48;
// Press is 50, but click and drag are 54 and 55, with toolbox, collision and contact events
// between them. List the three button codes one by one; a range from 50 to 55 would also match
// EV_COLLISION.
inline constexpr EventEnum EV_BUTTON_PRESS = 50;
inline constexpr EventEnum EV_TOOLBOX_CHANGED = 51;
inline constexpr EventEnum EV_COLLISION = 52;
inline constexpr EventEnum EV_CONTACT = 53;
inline constexpr EventEnum EV_BUTTON_CLICK = 54;
inline constexpr EventEnum EV_BUTTON_DRAG = 55;
inline constexpr EventEnum EV_TIMER = 56;
inline constexpr EventEnum EV_RESET = 59;
inline constexpr EventEnum EV_EXPLODE = 60;
inline constexpr EventEnum EV_TURN = 62;
inline constexpr EventEnum EV_PLACED = 63;
inline constexpr EventEnum EV_STEP_ON = 64;
inline constexpr EventEnum EV_BOARD = 65;
inline constexpr EventEnum EV_SLIDE = 66;
inline constexpr EventEnum EV_CUT = 67;
// The numbers 68 to 73 have no name, so the lookup answers null for them.
inline constexpr EventEnum EV_COMPOUND_ATTACH = 74;
inline constexpr EventEnum EV_COMPOUND_DETACH = 75;
inline constexpr EventEnum EV_SWITCH = 76;
inline constexpr EventEnum EV_MOUSE_ENTER = 77;
inline constexpr EventEnum EV_MOUSE_LEAVE = 78;
inline constexpr EventEnum EV_DISMOUNT = 79;
inline constexpr EventEnum EV_DEACTIVATE = 80;
inline constexpr EventEnum EV_CAPTURE = 81;
// The moved, placed and rotated events of a connection end have codes of their own, apart from
// EV_MOVED (47), EV_PLACED (63) and EV_ROTATED (48). A trigger list that must react to both kinds
// has to name both codes.
inline constexpr EventEnum EV_CONN_END_MOVED = 82;
inline constexpr EventEnum EV_CONN_END_PLACED = 83;
inline constexpr EventEnum EV_CONN_END_ROTATED = 84;
inline constexpr EventEnum EV_PROPEL = 85;
inline constexpr EventEnum EV_CARRY = 86;
inline constexpr EventEnum EV_PUSH = 87;
inline constexpr EventEnum EV_ORB_TAKEN = 88;
inline constexpr EventEnum EV_GOAL = 90;
inline constexpr EventEnum EV_CREW_LOST = 91;
inline constexpr EventEnum EV_LISTEN = 92;
inline constexpr EventEnum EV_REWARD_CONTINUE = 93;
// The highest framework code. Numbers from 95 up to the first command are unnamed, and a new event
// numbered 95 needs its table row right after this one's to keep the table ascending.
inline constexpr EventEnum EV_SPACE_LOADED = 94;

// Commands, sent by the game flow to its own actor.
inline constexpr EventEnum CMD_GO_STOP = 50000;
// Values from 50000 up do not fit a signed 16-bit integer, whose maximum is 32767: kept in one,
// 50001 would typically read back as 50001 - 65536 = -15535 and match no constant. Store and pass
// codes as EventEnum or int.
inline constexpr EventEnum CMD_ICAM = 50001;
// Six consecutive codes, so code - CMD_CREW_R4411 gives 0 to 5: 50005 gives 3, which is R4414. All
// six fit in one frame::Triggers list, whose limit is 14; the transition's guard receives the code
// that arrived, while its action is not passed it.
inline constexpr EventEnum CMD_CREW_R4411 = 50002;
inline constexpr EventEnum CMD_CREW_R4412 = 50003;
inline constexpr EventEnum CMD_CREW_R4413 = 50004;
inline constexpr EventEnum CMD_CREW_R4414 = 50005;
inline constexpr EventEnum CMD_CREW_R4415 = 50006;
inline constexpr EventEnum CMD_CREW_R4416 = 50007;
inline constexpr EventEnum CMD_MENU = 50008;
inline constexpr EventEnum CMD_CONTROLS_TOGGLE = 50009;
// A separate code from CMD_CONTROLS_TOGGLE, not an alias, so a transition meant for both has to
// list both.
inline constexpr EventEnum CMD_CONTROLS_TOGGLE_2 = 50010;
inline constexpr EventEnum CMD_ROTATE_CW = 50011;
inline constexpr EventEnum CMD_ROTATE_CCW = 50012;
inline constexpr EventEnum CMD_ROTATE_HOLD = 50013;
inline constexpr EventEnum CMD_ROTATE_RELEASE = 50014;
inline constexpr EventEnum CMD_DELETE = 50015;
inline constexpr EventEnum CMD_INFO = 50016;
inline constexpr EventEnum CMD_HINT = 50017;
inline constexpr EventEnum CMD_DRAG_UNIT = 50018;
inline constexpr EventEnum CMD_UNIT_DROPPED = 50019;
inline constexpr EventEnum CMD_LOCK = 50020;
inline constexpr EventEnum CMD_UNLOCK = 50021;
inline constexpr EventEnum CMD_MODE_PE = 50022;
inline constexpr EventEnum CMD_MODE_GAME = 50023;
// The menu commands are not one unbroken run: CMD_YES and CMD_NO sit at 50029 and 50030, before
// CMD_MENU_SKIP_TUTORIAL at 50031, and two more menu codes follow at 50038 and 50039. A range test
// would pick up the two answers too.
inline constexpr EventEnum CMD_MENU_EXIT = 50024;
inline constexpr EventEnum CMD_MENU_CONTINUE = 50025;
inline constexpr EventEnum CMD_MENU_RESTART = 50026;
inline constexpr EventEnum CMD_MENU_OPTIONS = 50027;
inline constexpr EventEnum CMD_MENU_QUIT_ADVENTURE = 50028;
inline constexpr EventEnum CMD_YES = 50029;
inline constexpr EventEnum CMD_NO = 50030;
inline constexpr EventEnum CMD_MENU_SKIP_TUTORIAL = 50031;
inline constexpr EventEnum CMD_REWARD_CONTINUE = 50032;
inline constexpr EventEnum CMD_REWARD_REPLAY = 50033;
inline constexpr EventEnum CMD_REWARD_SELECT_MISSION = 50034;
inline constexpr EventEnum CMD_REWARD_RETURN_HQ = 50035;
inline constexpr EventEnum CMD_ABORT_TRY_AGAIN = 50036;
inline constexpr EventEnum CMD_ABORT_RETURN_HQ = 50037;
inline constexpr EventEnum CMD_MENU_ADVENTURE = 50038;
inline constexpr EventEnum CMD_MENU_SINGLE_MISSIONS = 50039;
inline constexpr EventEnum CMD_ADV_ERASE = 50040;
inline constexpr EventEnum CMD_ADV_BACK = 50041;
// The card number is code - CMD_ADV_CARD_0, for example 50045 - 50042 = 3. This holds only while
// the six codes stay consecutive and in this order.
inline constexpr EventEnum CMD_ADV_CARD_0 = 50042;
inline constexpr EventEnum CMD_ADV_CARD_1 = 50043;
inline constexpr EventEnum CMD_ADV_CARD_2 = 50044;
inline constexpr EventEnum CMD_ADV_CARD_3 = 50045;
inline constexpr EventEnum CMD_ADV_CARD_4 = 50046;
inline constexpr EventEnum CMD_ADV_CARD_5 = 50047;
inline constexpr EventEnum CMD_SM_BACK = 50048;
inline constexpr EventEnum CMD_SM_CHAPTER = 50049;
inline constexpr EventEnum CMD_SM_MISSION = 50050;
inline constexpr EventEnum CMD_BRIEFING_BACK = 50051;
inline constexpr EventEnum CMD_BRIEFING_QUIT = 50052;
inline constexpr EventEnum CMD_BRIEFING_NEXT = 50053;
inline constexpr EventEnum CMD_SELECT_NEXT_UNIT = 50054;
inline constexpr EventEnum CMD_TOGGLE_SNAP = 50055;
inline constexpr EventEnum CMD_EDITOR_FILE = 50056;
inline constexpr EventEnum CMD_PLAY_HELP = 50057;
inline constexpr EventEnum CMD_NAV_IN_OUT = 50058;
inline constexpr EventEnum CMD_NAV_PIVOT = 50059;
inline constexpr EventEnum CMD_NAV_SLIDE = 50060;
inline constexpr EventEnum CMD_NAV_ORBIT = 50061;
// Previous comes before next here, while the training notices have next at 60004 and previous at
// 60005. No fixed offset turns one set into the other; the same goes for the in-out and pivot
// codes, so map them by name.
inline constexpr EventEnum CMD_PREV_CAM = 50062;
inline constexpr EventEnum CMD_NEXT_CAM = 50063;
// Off is the lower code, so code - CMD_SMARTCAM_OFF gives 0 for off and 1 for on. TRN_SMARTCAM is
// a single code and does not tell the two apart by its number.
inline constexpr EventEnum CMD_SMARTCAM_OFF = 50064;
inline constexpr EventEnum CMD_SMARTCAM_ON = 50065;
// The CMD_OPT_ codes run from 50066 to 50083, 18 in all, more than the 14 one frame::Triggers can
// hold. A list of them all would set its count to 15, the layout check would fail and the machine
// would be refused, so split them over several transitions.
inline constexpr EventEnum CMD_OPT_MODE_PREV = 50066;
inline constexpr EventEnum CMD_OPT_MODE_NEXT = 50067;
// In each pair from here to CMD_OPT_SOUND_UP, down is the even code and up the odd one after it:
// 50074 is music down and 50075 music up.
inline constexpr EventEnum CMD_OPT_BRIGHT_DOWN = 50068;
inline constexpr EventEnum CMD_OPT_BRIGHT_UP = 50069;
inline constexpr EventEnum CMD_OPT_GAMMA_DOWN = 50070;
inline constexpr EventEnum CMD_OPT_GAMMA_UP = 50071;
inline constexpr EventEnum CMD_OPT_MOUSE_DOWN = 50072;
inline constexpr EventEnum CMD_OPT_MOUSE_UP = 50073;
inline constexpr EventEnum CMD_OPT_MUSIC_DOWN = 50074;
inline constexpr EventEnum CMD_OPT_MUSIC_UP = 50075;
inline constexpr EventEnum CMD_OPT_VOICE_DOWN = 50076;
inline constexpr EventEnum CMD_OPT_VOICE_UP = 50077;
inline constexpr EventEnum CMD_OPT_SOUND_DOWN = 50078;
inline constexpr EventEnum CMD_OPT_SOUND_UP = 50079;
inline constexpr EventEnum CMD_OPT_OK = 50080;
inline constexpr EventEnum CMD_OPT_CANCEL = 50081;
inline constexpr EventEnum CMD_OPT_DEFAULTS = 50082;
inline constexpr EventEnum CMD_OPT_ADVANCED = 50083;
inline constexpr EventEnum CMD_CONNECTION_POINT = 50084;
// Four pairs, each POS then NEG. With d = code - 50085, d / 2 gives the pair and d % 2 the sign:
// 50090 gives d = 5, so pair 2 (W7132) and 1 for NEG.
inline constexpr EventEnum CMD_ATT_W7027_POS = 50085;
inline constexpr EventEnum CMD_ATT_W7027_NEG = 50086;
inline constexpr EventEnum CMD_ATT_W7127_POS = 50087;
inline constexpr EventEnum CMD_ATT_W7127_NEG = 50088;
inline constexpr EventEnum CMD_ATT_W7132_POS = 50089;
inline constexpr EventEnum CMD_ATT_W7132_NEG = 50090;
inline constexpr EventEnum CMD_ATT_W7200_POS = 50091;
inline constexpr EventEnum CMD_ATT_W7200_NEG = 50092;
inline constexpr EventEnum CMD_DEMO = 50093;
inline constexpr EventEnum CMD_STOPPED = 50094;
inline constexpr EventEnum CMD_ADVOPT_SHADOWS = 50095;
inline constexpr EventEnum CMD_ADVOPT_ENV_ANIMATION = 50096;
inline constexpr EventEnum CMD_ADVOPT_ENV_BACKDROP = 50097;
inline constexpr EventEnum CMD_ADVOPT_LIGHTMAPS = 50098;
// The order runs from high to low, so a larger code means a lower texture setting: code - 50099 is
// 0 for high and 2 for low.
inline constexpr EventEnum CMD_ADVOPT_TEXTURE_HIGH = 50099;
inline constexpr EventEnum CMD_ADVOPT_TEXTURE_MEDIUM = 50100;
inline constexpr EventEnum CMD_ADVOPT_TEXTURE_LOW = 50101;
// Cancel comes before OK here, with CMD_ADVOPT_RECOMMEND between them, whereas CMD_OPT_OK comes
// directly before CMD_OPT_CANCEL. An offset taken from one group gives the wrong button in the
// other.
inline constexpr EventEnum CMD_ADVOPT_CANCEL = 50102;
inline constexpr EventEnum CMD_ADVOPT_RECOMMEND = 50103;
inline constexpr EventEnum CMD_ADVOPT_OK = 50104;
// The last command. One added as 50106 has its row between this one's and that of TRN_START.
inline constexpr EventEnum CMD_RELOAD_PUZZLE = 50105;

// Training notices, sent only while a training runs.
inline constexpr EventEnum TRN_START = 60000;
inline constexpr EventEnum TRN_GUIDE_CLICKED = 60001;
inline constexpr EventEnum TRN_MENU_OPENED = 60002;
inline constexpr EventEnum TRN_MENU_CLOSED = 60003;
inline constexpr EventEnum TRN_NEXT_CAM = 60004;
inline constexpr EventEnum TRN_PREV_CAM = 60005;
inline constexpr EventEnum TRN_NAV_PIVOT = 60006;
inline constexpr EventEnum TRN_NAV_IN_OUT = 60007;
inline constexpr EventEnum TRN_SCROLL_LEFT = 60008;
inline constexpr EventEnum TRN_SCROLL_RIGHT = 60009;
inline constexpr EventEnum TRN_SCROLL_UP = 60010;
inline constexpr EventEnum TRN_SCROLL_DOWN = 60011;
inline constexpr EventEnum TRN_GO = 60012;
// One notice against six crew commands, so the number alone does not tell which crew button was
// meant.
inline constexpr EventEnum TRN_CREW_BUTTON = 60013;
inline constexpr EventEnum TRN_ICAM = 60014;
inline constexpr EventEnum TRN_SMARTCAM = 60015;
inline constexpr EventEnum TRN_STOP = 60016;
inline constexpr EventEnum TRN_UNIT_PLACED = 60017;
inline constexpr EventEnum TRN_UNIT_MENU = 60018;
inline constexpr EventEnum TRN_UNIT_ROTATED = 60019;
inline constexpr EventEnum TRN_INFO = 60020;
// Three above TRN_UNIT_MENU, with the rotated and info notices between them, while TRN_MENU_OPENED
// and TRN_MENU_CLOSED are neighbours.
inline constexpr EventEnum TRN_UNIT_MENU_CLOSED = 60021;
inline constexpr EventEnum TRN_REWARD = 60022;
inline constexpr EventEnum TRN_BELT_POINT = 60023;
inline constexpr EventEnum TRN_CORD_POINT = 60024;
inline constexpr EventEnum TRN_ROPE_POINT = 60025;
inline constexpr EventEnum TRN_CONN_FIRST_END = 60026;
inline constexpr EventEnum TRN_CONN_MADE = 60027;
inline constexpr EventEnum TRN_CONN_INVALID = 60028;
inline constexpr EventEnum TRN_ABORT = 60029;

// The lookup function below has this same name. C++ allows that, but once the function is declared
// the plain name means the function, and the type must be written "struct EventName". The table
// uses the plain name, so it has to stay above the function.
struct EventName {
    // Must be unique within the table, since the lookup stops at the first match and a second row
    // with the same code would never be reached.
    EventEnum code;
    // Points to a string literal, which lives as long as the program: nobody frees it, and a
    // caller may keep the pointer the lookup returns.
    const char* name;
};

// Every named code, in ascending order.
inline constexpr EventName kEventNames[] = {
    {0, "EV_TICK"},
    {1, "EV_KEY_DOWN"},
    {3, "EV_KEY_UP"},
    {6, "EV_LEFT_DOUBLE_CLICK"},
    {7, "EV_LEFT_BUTTON_DOWN"},
    {8, "EV_LEFT_BUTTON_UP"},
    {9, "EV_MOUSE_MOVE"},
    {11, "EV_RIGHT_DOUBLE_CLICK"},
    {12, "EV_RIGHT_BUTTON_DOWN"},
    {13, "EV_RIGHT_BUTTON_UP"},
    {14, "EV_CLIMB_STAIRS"},
    {15, "EV_CLIMB_LADDER"},
    {17, "EV_ACTOR_ADDED"},
    {18, "EV_LOAD_REQUEST"},
    {19, "EV_ACTIVITY_DONE"},
    {20, "EV_LASER_HIT"},
    {23, "EV_SHUTDOWN"},
    {24, "EV_ACTOR_REMOVED"},
    {25, "EV_ATTRIBUTE_CHANGED"},
    {27, "EV_SELECTED"},
    {28, "EV_DESELECTED"},
    {29, "EV_BELT_ATTACHED"},
    {30, "EV_BELT_DETACHED"},
    {31, "EV_BELT_SPEED"},
    {32, "EV_CORD_ATTACHED"},
    {33, "EV_CORD_DETACHED"},
    {34, "EV_CORD_POWER"},
    {35, "EV_ROPE_ATTACHED"},
    {36, "EV_ROPE_DETACHED"},
    {37, "EV_ROPE_PULL"},
    {38, "EV_ACTIVATE"},
    {39, "EV_SPHERE_HIT"},
    {40, "EV_LEVER"},
    {43, "EV_GO"},
    {44, "EV_BEAM_HIT"},
    {47, "EV_MOVED"},
    {48, "EV_ROTATED"},
    {50, "EV_BUTTON_PRESS"},
    {51, "EV_TOOLBOX_CHANGED"},
    {52, "EV_COLLISION"},
    {53, "EV_CONTACT"},
    {54, "EV_BUTTON_CLICK"},
    {55, "EV_BUTTON_DRAG"},
    {56, "EV_TIMER"},
    {59, "EV_RESET"},
    {60, "EV_EXPLODE"},
    {62, "EV_TURN"},
    {63, "EV_PLACED"},
    {64, "EV_STEP_ON"},
    {65, "EV_BOARD"},
    {66, "EV_SLIDE"},
    {67, "EV_CUT"},
    {74, "EV_COMPOUND_ATTACH"},
    {75, "EV_COMPOUND_DETACH"},
    {76, "EV_SWITCH"},
    {77, "EV_MOUSE_ENTER"},
    {78, "EV_MOUSE_LEAVE"},
    {79, "EV_DISMOUNT"},
    {80, "EV_DEACTIVATE"},
    {81, "EV_CAPTURE"},
    {82, "EV_CONN_END_MOVED"},
    {83, "EV_CONN_END_PLACED"},
    {84, "EV_CONN_END_ROTATED"},
    {85, "EV_PROPEL"},
    {86, "EV_CARRY"},
    {87, "EV_PUSH"},
    {88, "EV_ORB_TAKEN"},
    {90, "EV_GOAL"},
    {91, "EV_CREW_LOST"},
    {92, "EV_LISTEN"},
    {93, "EV_REWARD_CONTINUE"},
    {94, "EV_SPACE_LOADED"},
    {50000, "CMD_GO_STOP"},
    {50001, "CMD_ICAM"},
    {50002, "CMD_CREW_R4411"},
    {50003, "CMD_CREW_R4412"},
    {50004, "CMD_CREW_R4413"},
    {50005, "CMD_CREW_R4414"},
    {50006, "CMD_CREW_R4415"},
    {50007, "CMD_CREW_R4416"},
    {50008, "CMD_MENU"},
    {50009, "CMD_CONTROLS_TOGGLE"},
    {50010, "CMD_CONTROLS_TOGGLE_2"},
    {50011, "CMD_ROTATE_CW"},
    {50012, "CMD_ROTATE_CCW"},
    {50013, "CMD_ROTATE_HOLD"},
    {50014, "CMD_ROTATE_RELEASE"},
    {50015, "CMD_DELETE"},
    {50016, "CMD_INFO"},
    {50017, "CMD_HINT"},
    {50018, "CMD_DRAG_UNIT"},
    {50019, "CMD_UNIT_DROPPED"},
    {50020, "CMD_LOCK"},
    {50021, "CMD_UNLOCK"},
    {50022, "CMD_MODE_PE"},
    {50023, "CMD_MODE_GAME"},
    {50024, "CMD_MENU_EXIT"},
    {50025, "CMD_MENU_CONTINUE"},
    {50026, "CMD_MENU_RESTART"},
    {50027, "CMD_MENU_OPTIONS"},
    {50028, "CMD_MENU_QUIT_ADVENTURE"},
    {50029, "CMD_YES"},
    {50030, "CMD_NO"},
    {50031, "CMD_MENU_SKIP_TUTORIAL"},
    {50032, "CMD_REWARD_CONTINUE"},
    {50033, "CMD_REWARD_REPLAY"},
    {50034, "CMD_REWARD_SELECT_MISSION"},
    {50035, "CMD_REWARD_RETURN_HQ"},
    {50036, "CMD_ABORT_TRY_AGAIN"},
    {50037, "CMD_ABORT_RETURN_HQ"},
    {50038, "CMD_MENU_ADVENTURE"},
    {50039, "CMD_MENU_SINGLE_MISSIONS"},
    {50040, "CMD_ADV_ERASE"},
    {50041, "CMD_ADV_BACK"},
    {50042, "CMD_ADV_CARD_0"},
    {50043, "CMD_ADV_CARD_1"},
    {50044, "CMD_ADV_CARD_2"},
    {50045, "CMD_ADV_CARD_3"},
    {50046, "CMD_ADV_CARD_4"},
    {50047, "CMD_ADV_CARD_5"},
    {50048, "CMD_SM_BACK"},
    {50049, "CMD_SM_CHAPTER"},
    {50050, "CMD_SM_MISSION"},
    {50051, "CMD_BRIEFING_BACK"},
    {50052, "CMD_BRIEFING_QUIT"},
    {50053, "CMD_BRIEFING_NEXT"},
    {50054, "CMD_SELECT_NEXT_UNIT"},
    {50055, "CMD_TOGGLE_SNAP"},
    {50056, "CMD_EDITOR_FILE"},
    {50057, "CMD_PLAY_HELP"},
    {50058, "CMD_NAV_IN_OUT"},
    {50059, "CMD_NAV_PIVOT"},
    {50060, "CMD_NAV_SLIDE"},
    {50061, "CMD_NAV_ORBIT"},
    {50062, "CMD_PREV_CAM"},
    {50063, "CMD_NEXT_CAM"},
    {50064, "CMD_SMARTCAM_OFF"},
    {50065, "CMD_SMARTCAM_ON"},
    {50066, "CMD_OPT_MODE_PREV"},
    {50067, "CMD_OPT_MODE_NEXT"},
    {50068, "CMD_OPT_BRIGHT_DOWN"},
    {50069, "CMD_OPT_BRIGHT_UP"},
    {50070, "CMD_OPT_GAMMA_DOWN"},
    {50071, "CMD_OPT_GAMMA_UP"},
    {50072, "CMD_OPT_MOUSE_DOWN"},
    {50073, "CMD_OPT_MOUSE_UP"},
    {50074, "CMD_OPT_MUSIC_DOWN"},
    {50075, "CMD_OPT_MUSIC_UP"},
    {50076, "CMD_OPT_VOICE_DOWN"},
    {50077, "CMD_OPT_VOICE_UP"},
    {50078, "CMD_OPT_SOUND_DOWN"},
    {50079, "CMD_OPT_SOUND_UP"},
    {50080, "CMD_OPT_OK"},
    {50081, "CMD_OPT_CANCEL"},
    {50082, "CMD_OPT_DEFAULTS"},
    {50083, "CMD_OPT_ADVANCED"},
    {50084, "CMD_CONNECTION_POINT"},
    {50085, "CMD_ATT_W7027_POS"},
    {50086, "CMD_ATT_W7027_NEG"},
    {50087, "CMD_ATT_W7127_POS"},
    {50088, "CMD_ATT_W7127_NEG"},
    {50089, "CMD_ATT_W7132_POS"},
    {50090, "CMD_ATT_W7132_NEG"},
    {50091, "CMD_ATT_W7200_POS"},
    {50092, "CMD_ATT_W7200_NEG"},
    {50093, "CMD_DEMO"},
    {50094, "CMD_STOPPED"},
    {50095, "CMD_ADVOPT_SHADOWS"},
    {50096, "CMD_ADVOPT_ENV_ANIMATION"},
    {50097, "CMD_ADVOPT_ENV_BACKDROP"},
    {50098, "CMD_ADVOPT_LIGHTMAPS"},
    {50099, "CMD_ADVOPT_TEXTURE_HIGH"},
    {50100, "CMD_ADVOPT_TEXTURE_MEDIUM"},
    {50101, "CMD_ADVOPT_TEXTURE_LOW"},
    {50102, "CMD_ADVOPT_CANCEL"},
    {50103, "CMD_ADVOPT_RECOMMEND"},
    {50104, "CMD_ADVOPT_OK"},
    {50105, "CMD_RELOAD_PUZZLE"},
    {60000, "TRN_START"},
    {60001, "TRN_GUIDE_CLICKED"},
    {60002, "TRN_MENU_OPENED"},
    {60003, "TRN_MENU_CLOSED"},
    {60004, "TRN_NEXT_CAM"},
    {60005, "TRN_PREV_CAM"},
    {60006, "TRN_NAV_PIVOT"},
    {60007, "TRN_NAV_IN_OUT"},
    {60008, "TRN_SCROLL_LEFT"},
    {60009, "TRN_SCROLL_RIGHT"},
    {60010, "TRN_SCROLL_UP"},
    {60011, "TRN_SCROLL_DOWN"},
    {60012, "TRN_GO"},
    {60013, "TRN_CREW_BUTTON"},
    {60014, "TRN_ICAM"},
    {60015, "TRN_SMARTCAM"},
    {60016, "TRN_STOP"},
    {60017, "TRN_UNIT_PLACED"},
    {60018, "TRN_UNIT_MENU"},
    {60019, "TRN_UNIT_ROTATED"},
    {60020, "TRN_INFO"},
    {60021, "TRN_UNIT_MENU_CLOSED"},
    {60022, "TRN_REWARD"},
    {60023, "TRN_BELT_POINT"},
    {60024, "TRN_CORD_POINT"},
    {60025, "TRN_ROPE_POINT"},
    {60026, "TRN_CONN_FIRST_END"},
    {60027, "TRN_CONN_MADE"},
    {60028, "TRN_CONN_INVALID"},
    {60029, "TRN_ABORT"},
};

// The name of a code; null for a code that has none.
constexpr const char* EventName(EventEnum code) {
    // A plain scan from the first row. It does not use the ascending order, so a misplaced row is
    // still found, but cost grows with position: code 0 matches at once, while an unnamed code
    // such as 2 is compared with every row.
    for (const auto& e : kEventNames)
        if (e.code == code) return e.name;
    // Reached for the gaps inside the ranges as well as for numbers outside them, for example 2,
    // 50106 or 60030. Callers must test the result before printing it or building a std::string
    // from it, since neither accepts a null pointer.
    return nullptr;
}

}  // namespace kx
