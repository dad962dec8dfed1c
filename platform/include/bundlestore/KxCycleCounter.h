#pragma once
// Bundlestore's cycle counters: numbered accumulators of processor time that the framework
// adds to while it works and that a profiler reads and zeroes. Numbers outside 0..kCount-1
// read as 0 and are otherwise ignored.
class KxCycleCounter {
public:
    static constexpr int kCount = 32;
    static unsigned long Get(int counter);
    static void Zero(int counter);

    // --- framework side ---
    static void Add(int counter, unsigned long cycles);
    static void ZeroAll();
};
