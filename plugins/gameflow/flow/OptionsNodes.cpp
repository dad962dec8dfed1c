// The options and advanced options menus.
// Bodies not filled in yet: actions do nothing, guards answer false, choices name no branch.
#include "flow/Menus.h"

namespace gameflow {

void optionsEntry(R&, B*) {}
void optionsAdvanced(R&, B*) {}
void optionsCancel(R&, B*) {}
bool optionsValueGuard(R&, B*, int) { return false; }
void optionsDefaults(R&, B*) {}
void optionsOk(R&, B*) {}
void advOptionsEntry(R&, B*) {}
void advOptionsCancel(R&, B*) {}
bool advOptionsToggle(R&, B*, int) { return false; }
void advOptionsOk(R&, B*) {}
void advOptionsRecommend(R&, B*) {}


}  // namespace gameflow
