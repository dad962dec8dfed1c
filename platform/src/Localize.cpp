/*
 * Keeps two program-wide string tables, texts by key and file names by cue, and turns a count of
 * seconds into a date and a time of day. Load passes each line of a data file to applyLine, which
 * fills the tables; GetText and FileName read them through lookUp. Loads add up, a later entry
 * replacing an earlier one of the same key, until Clear empties both tables.
 */
#include "stagecore/Localize.h"

#include <cstdio>
#include <map>

#include "data/DataFile.h"

namespace {

struct Language {
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, std::string, std::less<>> files;
};

Language& language() {
    static Language l;
    return l;
}

// Returns a copy, so the result outlives a later Clear. A null key, an unknown key and a stored
// empty text all give an empty string.
std::string lookUp(const std::map<std::string, std::string, std::less<>>& m, const char* key) {
    if (!key) return {};
    auto it = m.find(std::string_view(key));
    return it == m.end() ? std::string() : it->second;
}

bool applyLine(Language& l, const kxdata::Line& line, std::string& what) {
    const auto& f = line.fields;
    const bool isText = line.key() == "text";
    if (!isText && line.key() != "file") {
        what = "\"text\" or \"file\" instead of \"" + kxdata::Excerpt(line.key()) + "\"";
        return false;
    }
    if (f.size() < 2 || f[1].empty()) {
        what = isText ? "a key after text" : "a cue after file";
        return false;
    }
    if (isText) {
        if (f.size() < 3) {
            what = "the text after the key";
            return false;
        }
        std::string text = f[2];
        // Fields past the third become further lines of the same text.
        for (std::size_t i = 3; i < f.size(); ++i) text += "\n" + f[i];
        l.texts.insert_or_assign(f[1], std::move(text));
        return true;
    }
    if (f.size() != 3 || f[2].empty()) {
        what = "one file name after the cue";
        return false;
    }
    l.files.insert_or_assign(f[1], f[2]);
    return true;
}

// Days since 1970-01-01 to a date of the Gregorian calendar (carried on before 1582 too),
// by whole 400-year eras so that it holds for any day count without the C library's
// time-zone and range rules.
void civilFromDays(long long days, long long& year, unsigned& month, unsigned& day) {
    days += 719468;  // from 0000-03-01, so that the leap day ends a year
    // Division truncates towards zero, so a negative count is lowered first to get the floor: -1
    // gives era -1 and day 146096 of it.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and five of them span 153 days. For 1970-01-01 dayOfYear is
    // 306, so shiftedMonth is 10, which gives day 1, month 1 and one more year.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::string Localize::GetText(const char* key) { return lookUp(language().texts, key); }

std::string Localize::FileName(const char* cue) { return lookUp(language().files, cue); }

void Localize::SecondsToDateTime(long seconds, std::string& date, std::string& time) {
    constexpr long long kSecondsPerDay = 86400;
    long long days = seconds / kSecondsPerDay;
    long long rest = seconds % kSecondsPerDay;
    // The remainder takes the sign of seconds: -1 gives days 0 and rest -1, corrected to day -1
    // and 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    long long year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", year, month, day);
    date = buf;
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", rest / 3600, rest / 60 % 60, rest % 60);
    time = buf;
}

// Stops at the first bad line; the entries of the lines above it stay in the tables.
bool Localize::Load(const std::string& path, std::string& error) {
    kxdata::Document doc;
    if (!doc.Load(path, error)) return false;
    for (const kxdata::Line& line : doc.Lines()) {
        std::string what;
        if (!applyLine(language(), line, what)) {
            error = doc.Error(line, what);
            return false;
        }
    }
    return true;
}

void Localize::Clear() {
    language().texts.clear();
    language().files.clear();
}
