#pragma once
// Event codes are plain integers of the framework type; common/EventCodes.h names them.
using EventEnum = int;
