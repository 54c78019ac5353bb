// The two editions of the editor are one program with one run-time value,
// fixed by main() before start-up; tests set it to cover both.
#pragma once

enum class Edition { First, Later };

Edition GetEdition();
void SetEdition(Edition edition);
inline bool IsLaterEdition() { return GetEdition() == Edition::Later; }
