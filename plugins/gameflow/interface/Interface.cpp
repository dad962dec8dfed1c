// Bodies that the play interface's own work fills in.
#include "interface/Interface.h"

namespace gameflow {
}  // namespace gameflow
