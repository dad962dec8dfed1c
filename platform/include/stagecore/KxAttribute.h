#pragma once
// A typed actor attribute: text, integer or float.
#include <string>

struct KxAttrValue {
    enum Type { Int, Float, Text };
    Type type = Int;
    long i = 0;
    float f = 0.0f;
    std::string s;

    static KxAttrValue OfInt(long v) { KxAttrValue a; a.type = Int; a.i = v; return a; }
    static KxAttrValue OfFloat(float v) { KxAttrValue a; a.type = Float; a.f = v; return a; }
    static KxAttrValue OfText(std::string v) { KxAttrValue a; a.type = Text; a.s = std::move(v); return a; }

    // Reads in another type where that is sensible: int and float convert; text converts
    // when it is wholly a number. False otherwise.
    bool AsInt(long& out) const;
    bool AsFloat(float& out) const;
    // Every value has a text form (numbers as the data files write them).
    std::string AsText() const;
    // The type letter of the data files: i, f or s.
    char Letter() const { return type == Int ? 'i' : type == Float ? 'f' : 's'; }
    // Parses a value given its type letter; false for a bad letter or number.
    static bool FromField(const std::string& letter, const std::string& field, KxAttrValue& out);
};
