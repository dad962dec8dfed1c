// A library that looks like a behaviour plug-in but lacks getBehavior.
class KxBehavior;
extern "C" __attribute__((visibility("default"))) int getNumBehaviors() { return 1; }
extern "C" __attribute__((visibility("default"))) KxBehavior* getBehaviorByName(const char*) { return nullptr; }
