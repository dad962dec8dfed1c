#pragma once
// Seats: a unit that can carry a rider lists, under COMPOUND_NAME, the type codes that may be
// attached to it ("" while a rider is aboard).
class KxActor;

class KxCompoundLogic {
public:
    static constexpr const char* COMPOUND_NAME = "SeatTypes";

    // True when target's list holds unit's type code (whole, case included). False for a
    // null unit or target, a unit that is the target or carries it, a missing or empty list.
    static bool CanAttach(const KxActor* unit, const KxActor* target);
};
