/*
 * Keeps the program's edition in one file-local variable.
 */
#include "engine/foundation/edition.h"

namespace {
// Constant-initialized, so any read before SetEdition gives First.
Edition g_edition = Edition::First;
}

Edition GetEdition() { return g_edition; }
void SetEdition(Edition edition) { g_edition = edition; }
