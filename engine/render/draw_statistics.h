// The frame's draw statistics, which the renderer resets at the start of each
// frame and the sprite types and meshes count into.
#pragma once

// Draw statistics of the frame: requests and draws per layer, and totals.
extern int DrawRequests[16];
extern int DrawnPerLayer[16];
extern int DrawnTotal;
extern int VerticesDrawn;
extern int TrianglesDrawn;
extern int BuiltTerrainDrawn;
extern int ShadowsDrawn;
// Sets every draw statistic to 0; the frame does it first.
void ResetDrawStatistics();
