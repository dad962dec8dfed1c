// A library with the three exports that offers no behaviour at all.
class KxBehavior;
extern "C" __attribute__((visibility("default"))) int getNumBehaviors() { return 0; }
extern "C" __attribute__((visibility("default"))) KxBehavior* getBehavior(int) { return nullptr; }
extern "C" __attribute__((visibility("default"))) KxBehavior* getBehaviorByName(const char*) { return nullptr; }
