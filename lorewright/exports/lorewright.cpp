// The entry points of liblorewright.so. The map editor finds them by name
// (they are listed in lorewright.map); the library's code is in lw_core.
#include "lorewright/exports/export.h"
