#pragma once
// Localised texts and voice files of the current language.
//
// A language file (data/text/<Language>.txt) is a data file (data/DataFile.h):
//
//   text <key> <line> [<line> ...]   the text shown for key; several fields are several lines
//   file <cue> <file name>           the sound file played for a voice cue
//
// Keys and cues are compared whole and case-sensitive; they may hold blanks when quoted
// ("Play Help"). A later line for the same key replaces the earlier one.
//
// Everything here is called on the thread that drives the behaviours.
#include <string>

class Localize {
public:
    // The text for key; empty when the key is missing or null (callers keep their default
    // on an empty text).
    static std::string GetText(const char* key);
    // The sound file for a voice cue; empty when the cue is missing or null.
    static std::string FileName(const char* cue);
    // A time in seconds since 1970 as two texts, always the same for the same time whatever
    // the machine's time zone or locale: date "YYYY-MM-DD" and time "HH:MM:SS", both in UTC.
    static void SecondsToDateTime(long seconds, std::string& date, std::string& time);

    // --- framework side ---
    // Adds the entries of a language file. False with "file:line: what was expected" at the
    // first bad line; the lines before it stay loaded. A file that cannot be read or does not
    // parse changes nothing.
    static bool Load(const std::string& path, std::string& error);
    // Forgets every text and file name.
    static void Clear();
};
