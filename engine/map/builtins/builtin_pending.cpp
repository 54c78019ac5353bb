// Built-in codes whose names and kinds the table knows before their handlers
// exist. A code listed here without a handler is still answered as unknown;
// the file that builds it lists its row with the handler, which replaces
// this one. Every code of the table has its handler now.
#include "engine/map/builtins/builtin_table.h"

extern const BUILTIN_ROW kPendingBuiltins[] = {{}};
