// What a user's action does to a control: the same change of state and the
// same notifications to the parent as on the real system. The SDL backend's
// drawn controls and the headless test driver both act through these, so a
// dialog procedure sees one behaviour in tests and in use.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/commctrl_defs.h"

namespace plat {

bool UserClickButton(HWND button);        // BN_CLICKED; auto check boxes and radios change state first
bool UserDoubleClickButton(HWND button);  // BN_DOUBLECLICKED for radio buttons and BS_NOTIFY buttons
// Replaces an edit's text (or a combo box's edit field) with what the user
// made of it in an editor of the backend's own: one EN_UPDATE and EN_CHANGE
// (CBN_EDITUPDATE and CBN_EDITCHANGE), the limit as for typing. Read-only
// edits refuse it; number-only edits refuse anything but digits.
bool UserTypeText(HWND edit, std::string_view text);
// Types a text into an edit or a combo box's edit field key by key: the
// control takes the focus as the keyboard gives it (its text selected), then
// gets WM_CHAR for each character, so each notifies as typing does. Refused as
// UserTypeText refuses.
bool UserTypeChars(HWND control, std::string_view text);
// The user's mouse put the caret of an edit (or of a combo box's edit field)
// at `caret`, selecting from `anchor` to it: the control takes the focus
// first, as a click into it gives it.
bool UserSelectEditText(HWND control, int anchor, int caret);
bool UserSelectComboItem(HWND combo, int index);  // CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP
// The list of a combo box dropped down (the combo box takes the focus first,
// then CBN_DROPDOWN), or closed by a click elsewhere (CBN_SELENDCANCEL and
// CBN_CLOSEUP).
bool UserDropDownCombo(HWND combo, bool open);
// A click on a combo box's face: the focus, then its list drops down
// (CBN_DROPDOWN) or, dropped, closes with the choice made (CBN_SELENDOK and
// CBN_CLOSEUP).
bool UserClickCombo(HWND combo);
bool UserClickListItem(HWND list, int index, bool ctrl, bool shift);  // LBN_SELCHANGE
bool UserDoubleClickListItem(HWND list, int index);                   // LBN_DBLCLK
bool UserSelectTab(HWND tab, int index);  // TCN_SELCHANGING (may refuse), TCN_SELCHANGE
bool UserSelectTreeItem(HWND tree, HTREEITEM item);  // TVN_SELCHANGING / TVN_SELCHANGED by mouse, NM_CLICK
bool UserDoubleClickTreeItem(HWND tree, HTREEITEM item);
bool UserExpandTreeItem(HWND tree, HTREEITEM item, bool expand);
// Drags the thumb to a position: TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK.
bool UserSetTrackbarPos(HWND trackbar, int pos);
// A scroll-bar action (SB_LINEUP ... SB_THUMBTRACK) reported to the parent.
bool UserScroll(HWND scrollBar, WORD code, int thumbPos);
// An up-down arrow: UDN_DELTAPOS (may refuse), the buddy's text, then the scroll message.
bool UserSpin(HWND upDown, int delta);
bool UserClickToolbarButton(HWND toolbar, int command);
// The tool-tip of a toolbar button, asked of the toolbar's parent.
std::string ToolbarTooltip(HWND toolbar, int command);

}  // namespace plat
