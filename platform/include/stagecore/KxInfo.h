#pragma once
// The two global key-value stores: ConfigState (installation and developer settings; the
// host loads its defaults, plug-ins read it) and GameState (options and progress; read,
// written and saved by the plug-ins).
//
// A store file is a data file (data/DataFile.h) with one line per key:
//
//   set <key> <type> <value>
//
//   type b: a bool, 0 or 1
//   type i: an integer, -2147483648 to 2147483647
//   type f: a finite float (written so that it reads back to the same value)
//   type s: a text; each further field is one more line of it, so
//           set Help s "first line" "second line"   holds "first line\nsecond line"
//
// A later line for the same key replaces the earlier one. Save writes the keys in byte order
// of their names, each with the type it was set with, so a saved store diffs cleanly and
// reads back exactly as it was (a carriage return inside a text is the one thing written
// as a blank).
//
// Values keep their type. Get in another type converts where that makes sense: bool, int and
// float into each other (a float to an int truncates and must fit), and a text that is wholly
// a decimal number (digits, sign, point, exponent; no blanks) reads as that number. A number
// never reads as a text. Every other read answers false.
//
// Everything here is called on the thread that drives the behaviours.
#include <cstddef>
#include <string>
#include <vector>

enum KxInfoStore { ConfigState, GameState };

class KxInfo {
public:
    // True with the value in out; false (out untouched) when the key is missing, null, or its
    // value does not read in out's type. Callers set their default first.
    static bool Get(KxInfoStore store, const char* key, bool& out);
    static bool Get(KxInfoStore store, const char* key, int& out);
    static bool Get(KxInfoStore store, const char* key, float& out);
    static bool Get(KxInfoStore store, const char* key, std::string& out);
    // A text into a buffer of size bytes: always terminated, cut to size - 1 characters when
    // longer. False (buffer untouched) as above, or for a null buffer or size 0.
    static bool Get(KxInfoStore store, const char* key, char* out, std::size_t size);
    // True when the key holds a value of any type.
    static bool Has(KxInfoStore store, const char* key);

    // Stores the value under key with the value's type, replacing any earlier value. A null
    // or empty key is ignored; so is a float that is not finite (the key keeps its value).
    static void Set(KxInfoStore store, const char* key, bool value);
    static void Set(KxInfoStore store, const char* key, int value);
    static void Set(KxInfoStore store, const char* key, float value);
    static void Set(KxInfoStore store, const char* key, double value);  // kept as a float
    // A null text clears the key, as Set with the key alone does.
    static void Set(KxInfoStore store, const char* key, const char* value);
    static void Set(KxInfoStore store, const char* key, const std::string& value);
    // The key alone: removes the key; afterwards every Get of it answers false.
    static void Set(KxInfoStore store, const char* key);

    // Writes the whole store to its file (SetFile) through a temporary file, so that a failed
    // save leaves the existing file as it was. False when no file is set or the write failed;
    // the reason goes out as a platform message.
    static bool Save(KxInfoStore store);

    // --- framework side ---
    // Adds the keys of a store file to the store (keys it does not name keep their values).
    // False with "file:line: what was expected" at the first bad line; the lines before it
    // stay applied. A file that cannot be read or does not parse (an open quote) changes
    // nothing. Does not change where Save writes.
    static bool Load(KxInfoStore store, const std::string& path, std::string& error);
    // Where Save writes; empty: nowhere (Save answers false).
    static void SetFile(KxInfoStore store, const std::string& path);
    static const std::string& GetFile(KxInfoStore store);
    // Removes every key of the store; its file setting stays.
    static void Clear(KxInfoStore store);
    // The keys held, in the order Save writes them.
    static std::vector<std::string> Keys(KxInfoStore store);
};
