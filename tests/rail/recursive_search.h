// The searches written plainly, one call per dot, over the same search
// record as the engine's: the tests compare the engine's explicit-stack
// walks against them.
#pragma once

#include "engine/units/route_search.h"

namespace railtest {

int RecursivePushLine(R_DOT* dot, int first, DIRECTION dir);
// The train search as a caller starts it: RecursivePushLine, unless the goal
// lies in another connected part of the network (no route at once).
int RecursiveTrainSearch(R_DOT* dot, int first, DIRECTION dir);
int RecursiveCheckAhead(R_DOT* dot, int n, R_DOT* skip1, R_DOT* skip2, RAIL_CAR* train, DIRECTION dir);
int RecursivePushLineFindDot(R_DOT* dot);

}  // namespace railtest
