// What units read of the map's input record: the skip-dialog action of the
// current frame. The running map points SkipDialogSource at its record's
// answer; without a source the action is never set.
#pragma once

using SkipDialogQuery = bool (*)();
extern SkipDialogQuery SkipDialogSource;

// The input action IA_SKIP_DIALOG is set in this frame.
inline bool IsSkipDialogAction() { return SkipDialogSource && SkipDialogSource(); }
