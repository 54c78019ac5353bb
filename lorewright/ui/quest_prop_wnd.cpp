/*
 * Shows one quest's properties in a tabbed window and writes the designer's changes back into the
 * quest. FillFromQuest loads the controls from the quest and ends by recording them as a baseline;
 * StoreToQuest later writes the fields that differ from it. Both work on the quest held in
 * m_Quest, on the state in m_iState and on the page in m_iShownPage, so a store has to come before
 * these change. Switching tabs and OK store and then fill again, while Cancel just fills again.
 * Texts are first tried against what the quest files can hold, and a refused one is reported
 * instead of stored.
 */
#include "lorewright/ui/quest_prop_wnd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lorewright/dialog/dialog_server.h"
#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "lorewright/quest/quest_text_check.h"
#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/ui/lorewright_main_wnd.h"
#include "lorewright/utils/assert.h"
#include "platform/base/codepage.h"
#include "platform/base/hooks.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/module_state.h"
#include "platform/win/cursor.h"
#include "platform/win/gdi.h"

namespace lw {

namespace {

constexpr COLORREF BACKGROUND = RGB(200, 200, 200);
constexpr BYTE RUSSIAN_CHARSET = 204;
// The clipboard's text block, its closing zero included, must be smaller.
constexpr size_t MAX_PASTE_BLOCK = 30;

// ES_NUMBER limits what is typed, not what SetWindowText puts in, so OnPaste can still place a
// negative coordinate in such a field.
constexpr DWORD NUMBER_STYLE = ES_NUMBER | ES_CENTER | ES_AUTOHSCROLL | ES_NOHIDESEL;
constexpr DWORD TEXT_STYLE = ES_AUTOHSCROLL | ES_NOHIDESEL;
// With ES_AUTOHSCROLL a multi-line edit does not wrap. The item lists depend on it: they are read
// line by line, and a wrapped name would count as two lines.
constexpr DWORD MULTILINE_STYLE = ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL | WS_VSCROLL;
// Unsorted on purpose: the dialog and info quest combos are read by position, and entry k must
// stay paired with element k of m_aDialogs or m_aInfoQuests. The sorted style below suits the item
// choosers, whose entries are read by name.
constexpr DWORD LIST_STYLE = CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr DWORD SORTED_LIST_STYLE = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL;

// The page ranges compare these numbers, so they must ascend in tab order. BEGIN to FAIL then
// means both state pages, and BEGIN to BONUS means every page.
constexpr int BEGIN = qQuestPropWnd::PAGE_BEGIN;
constexpr int FAIL = qQuestPropWnd::PAGE_FAIL;
constexpr int BONUS = qQuestPropWnd::PAGE_BONUS_MAIN;

// The labels, in UTF-8 here and painted in code page 1251.
struct Label {
  const char* text;
  // Position in client pixels. Two labels may share one, such as "Поднятие предмета" and "Добавить
  // деньги" at (1, 107), because their page ranges do not overlap.
  int x, y;
  // First and last page on which the label is painted, both included.
  int first, last;
};
constexpr Label LABELS[] = {
    {"Flagman Trigger", 1, 45, BEGIN, FAIL},
    {"x", 105, 30, BEGIN, FAIL},
    {"y", 165, 30, BEGIN, FAIL},
    {"z", 225, 30, BEGIN, FAIL},
    {"Radius", 270, 30, BEGIN, FAIL},
    {"События", 1, 82, BEGIN, FAIL},
    {"Имя предмета", 110, 82, BEGIN, FAIL},
    {"Действия на начало квеста", 40, 35, BONUS, BONUS},
    {"Поднятие предмета", 1, 107, BEGIN, FAIL},
    {"Добавить деньги", 1, 107, BONUS, BONUS},
    {"Смерть предмета", 1, 134, BEGIN, FAIL},
    {"Добавить опыта", 1, 134, BONUS, BONUS},
    {"Звук на начало квеста", 230, 186, BEGIN, FAIL},
    {"Рождение предмета", 1, 161, BEGIN, FAIL},
    {"Наличие предмета", 1, 183, BEGIN, FAIL},
    {"в начале уровня", 1, 193, BEGIN, FAIL},
    {"Звук на выполнение квеста", 230, 218, BEGIN, FAIL},
    {"Номер диалога", 1, 218, BEGIN, FAIL},
    {"Добавить предметы", 240, 35, BONUS, BONUS},
    {"Копировать своё инфо квесту", 220, 205, BONUS, BONUS},
    {"Удалить предметы из инвентаря", 15, 170, BONUS, BONUS},
    {"Диалог", 120, 252, BEGIN, FAIL},
    {"Инфо квеста", 120, 387, BEGIN, FAIL},
    {"Комментарий", 120, 467, BEGIN, FAIL},
    {"Инфо главного квеста", 120, 333, BEGIN, FAIL},
};

const char* const PAGE_NAMES[] = {"Begin", "Fail", "BonusMain"};
// Captions, CHECK_IDS, the rectangles in CreateControls and the values in FillFromQuest are all
// indexed by the CHECK_ constants. A new check box needs its entry at the same place in each of
// them.
const char* const CHECK_CAPTIONS[] = {"Instant Complete", "Complete on next level", "Unactual on next level",
                                      "Accomplished", "WinOnBegin"};
constexpr UINT CHECK_IDS[] = {qQuestPropWnd::ID_INSTANT_COMPLETE, qQuestPropWnd::ID_BEGIN_NEXT,
                              qQuestPropWnd::ID_UNACTUAL_NEXT, qQuestPropWnd::ID_ACCOMPLISHED,
                              qQuestPropWnd::ID_WIN_ON_BEGIN};

std::string Decimal(int _iValue) { return std::to_string(_iValue); }

// An empty field reads as 0, since atoi returns 0 when it finds no digits.
int ReadNumber(plat::mfc::Edit& _Edit) { return std::atoi(_Edit.GetWindowText().c_str()); }

// One integer as "%i" reads it: decimal, hexadecimal after "0x", octal after
// a leading 0, with blanks before it and a sign.
bool ReadInt(const char*& _p, int* _pValue) {
  char* end = nullptr;
  errno = 0;
  // Base 0 makes strtoll choose the base from the prefix: "31" and "0x1F" both give 31, and "037"
  // does too. The wide type leaves room to clamp a value beyond int instead of wrapping it.
  long long v = std::strtoll(_p, &end, 0);
  if (end == _p) return false;
  *_pValue = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  // The caller goes on right behind the number, where the next comma is expected.
  _p = end;
  return true;
}

// "%i,%i,%i": true when all three are read.
bool ReadThreeInts(const std::string& _sText, int _aValues[3]) {
  // "10, 20,0x1F" gives 10, 20 and 31. "10 ,20,31" fails, as the comma must follow the number
  // directly. Text after the third number is ignored. On failure the array may be partly written.
  const char* p = _sText.c_str();
  for (int i = 0; i < 3; ++i) {
    // At the end of the text this reads the closing zero, which is not a comma, so the function
    // returns before the pointer is used again.
    if (i > 0 && *p++ != ',') return false;
    if (!ReadInt(p, &_aValues[i])) return false;
  }
  return true;
}

// An item list line that the quest files cannot hold as one name: the
// reader splits values at blanks and command groups at "|", and ";" starts a
// comment.
bool IsItemName(const std::string& _sLine) { return _sLine.find_first_of(" \t;|") == std::string::npos; }

// A text line longer than the text reader takes is cut when it is stored.
bool LinesFitReader(const std::string& _sText) {
  // Either line-end character closes a line, so "\r\n" yields an extra empty line that passes the
  // length test. The loop condition includes size() so that the text after the last break is
  // measured too, and an empty text makes one pass.
  size_t start = 0;
  while (start <= _sText.size()) {
    size_t end = _sText.find_first_of("\r\n", start);
    if (end == std::string::npos) end = _sText.size();
    if (end - start > qRPGFrameWork::MAX_DESCRIPTION_LINE) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// The info quest combo and the edits have no entry here. Their changes are found only when the
// quest is stored, by comparing with the baseline of MarkShown.
GW_BEGIN_MESSAGE_MAP(qQuestPropWnd, plat::mfc::Window)
  GW_ON_WM_PAINT()
  GW_ON_WM_MOUSEMOVE()
  GW_ON_WM_LBUTTONUP()
  GW_ON_WM_KEYDOWN()
  GW_ON_WM_LBUTTONDOWN()
  GW_ON_WM_CLOSE()
  GW_ON_NOTIFY(TCN_SELCHANGE, qQuestPropWnd::ID_STATE_TAB, OnStateTabChange)
  GW_ON_COMMAND(qQuestPropWnd::ID_PASTE, OnPaste)
  GW_ON_COMMAND(qQuestPropWnd::ID_OK, OnOK)
  GW_ON_COMMAND(qQuestPropWnd::ID_CANCEL, OnCancel)
  GW_ON_COMMAND(qQuestPropWnd::ID_ACCOMPLISHED, OnAccomplished)
  GW_ON_CBN_SELCHANGE(qQuestPropWnd::ID_ADD_ITEM_CHOOSER, OnAddItemChosen)
  GW_ON_CBN_SELCHANGE(qQuestPropWnd::ID_REMOVE_ITEM_CHOOSER, OnRemoveItemChosen)
  GW_ON_CBN_SELCHANGE(qQuestPropWnd::ID_DIALOG, OnDialogPreviewChange)
GW_END_MESSAGE_MAP()

// ---- Creation ----

BOOL qQuestPropWnd::Create(const RECT& _Rect, HWND _hOwner) {
  // CS_DBLCLKS lets the window receive double clicks; the two redraw styles repaint it whole when
  // its size changes.
  std::string sClass = plat::mfc::RegisterWindowClass(
      CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, plat::LoadCursor(nullptr, IDC_ARROW),
      reinterpret_cast<HBRUSH>(plat::GetStockObject(GRAY_BRUSH)), plat::LoadIcon(nullptr, IDI_APPLICATION));
  if (sClass.empty()) return FALSE;
  // The controls are children of this window, so nothing below may run before it exists.
  if (!CreateEx(0, sClass.c_str(), WINDOW_NAME, WINDOW_STYLE, _Rect, _hOwner, 0)) return FALSE;
  m_hOwner = _hOwner;
  CreateControls();
  AddLabels();
  for (int page = 0; page < static_cast<int>(std::size(PAGE_NAMES)); ++page)
    m_StateTab.InsertItem(page, PAGE_NAMES[page]);
  // The choosers are filled from the framework, the dialog server and the quest server as they
  // stand now. Those have to be set before Create, or the lists hold no more than their blank
  // entries.
  FillItemChoosers();
  FillDialogs();
  FillInfoQuests();
  return TRUE;
}

// Makes each control through a small helper that also enters it in m_aPaged with its first and
// last page. ShowPage works from that list alone, so a control created without an entry would stay
// visible on every page.
void qQuestPropWnd::CreateControls() {
  // Old entries would double the list if the controls were created again.
  m_aPaged.clear();
  auto edit = [&](plat::mfc::Edit& _Edit, DWORD _dwStyle, UINT _nId, RECT _Rect, int _iFirst, int _iLast) {
    _Edit.Create(WS_VISIBLE | _dwStyle, _Rect, *this, _nId);
    m_aPaged.push_back({&_Edit, _iFirst, _iLast});
  };
  auto combo = [&](plat::mfc::ComboBox& _Combo, DWORD _dwStyle, UINT _nId, RECT _Rect, int _iFirst, int _iLast) {
    _Combo.Create(WS_VISIBLE | _dwStyle, _Rect, *this, _nId);
    m_aPaged.push_back({&_Combo, _iFirst, _iLast});
  };
  auto button = [&](plat::mfc::Button& _Button, const char* _sCaption, DWORD _dwStyle, UINT _nId, RECT _Rect,
                    int _iFirst, int _iLast) {
    _Button.Create(_sCaption, WS_VISIBLE | _dwStyle, _Rect, *this, _nId);
    m_aPaged.push_back({&_Button, _iFirst, _iLast});
  };
  edit(m_aTriggerEdit[0], NUMBER_STYLE, ID_TRIGGER_X, {80, 45, 130, 62}, BEGIN, FAIL);
  edit(m_aTriggerEdit[1], NUMBER_STYLE, ID_TRIGGER_Y, {140, 45, 190, 62}, BEGIN, FAIL);
  edit(m_aTriggerEdit[2], NUMBER_STYLE, ID_TRIGGER_Z, {200, 45, 250, 62}, BEGIN, FAIL);
  edit(m_aTriggerEdit[3], NUMBER_STYLE, ID_TRIGGER_RADIUS, {260, 45, 310, 62}, BEGIN, FAIL);
  button(m_PasteButton, "Paste", BS_PUSHBUTTON, ID_PASTE, {320, 45, 360, 62}, BEGIN, FAIL);
  edit(m_aStateItemEdit[CSI_TAKE], TEXT_STYLE, ID_ITEM_TAKE, {110, 107, 210, 124}, BEGIN, FAIL);
  // Same rectangle as the taken item's edit above. The page ranges are disjoint, so ShowPage never
  // shows both; the experience and death item edits share a place in the same way.
  edit(m_MoneyEdit, NUMBER_STYLE, ID_MONEY, {110, 107, 210, 124}, BONUS, BONUS);
  const RECT checkRects[CHECK_CNT] = {
      {230, 82, 380, 99}, {230, 104, 380, 121}, {230, 126, 380, 143}, {230, 148, 380, 165}, {260, 167, 410, 184}};
  for (int i = 0; i < CHECK_CNT; ++i)
    button(m_aCheck[i], CHECK_CAPTIONS[i], BS_AUTOCHECKBOX, CHECK_IDS[i], checkRects[i], BEGIN, FAIL);
  edit(m_aStateItemEdit[CSI_DEATH], TEXT_STYLE, ID_ITEM_DEATH, {110, 134, 210, 151}, BEGIN, FAIL);
  edit(m_ExperienceEdit, NUMBER_STYLE, ID_EXPERIENCE, {110, 134, 210, 151}, BONUS, BONUS);
  edit(m_SndBegunEdit, NUMBER_STYLE, ID_SND_BEGUN, {230, 201, 280, 218}, BEGIN, FAIL);
  edit(m_aStateItemEdit[CSI_BIRTH], TEXT_STYLE, ID_ITEM_BIRTH, {110, 161, 210, 178}, BEGIN, FAIL);
  edit(m_aStateItemEdit[CSI_HAVE], TEXT_STYLE, ID_ITEM_HAVE, {110, 188, 210, 205}, BEGIN, FAIL);
  edit(m_SndCompleteEdit, NUMBER_STYLE, ID_SND_COMPLETE, {230, 233, 280, 250}, BEGIN, FAIL);
  // The height of a drop-down combo's rectangle includes its opened list, which is why this one
  // reaches over the controls below it.
  combo(m_DialogCombo, LIST_STYLE, ID_DIALOG, {110, 218, 210, 418}, BEGIN, FAIL);
  edit(m_AddItemsEdit, MULTILINE_STYLE, ID_ADD_ITEMS, {220, 50, 370, 150}, BONUS, BONUS);
  combo(m_AddItemCombo, SORTED_LIST_STYLE, ID_ADD_ITEM_CHOOSER, {220, 160, 370, 310}, BONUS, BONUS);
  combo(m_InfoQuestCombo, LIST_STYLE, ID_INFO_QUEST, {220, 220, 370, 370}, BONUS, BONUS);
  edit(m_RemoveItemsEdit, MULTILINE_STYLE, ID_REMOVE_ITEMS, {15, 190, 195, 290}, BONUS, BONUS);
  combo(m_RemoveItemCombo, SORTED_LIST_STYLE, ID_REMOVE_ITEM_CHOOSER, {15, 300, 195, 450}, BONUS, BONUS);
  // Id 0 is enough for the four text boxes from here on, because no message map entry refers to
  // them.
  edit(m_DialogTextEdit, MULTILINE_STYLE, 0, {10, 270, 310, 330}, BEGIN, FAIL);
  edit(m_QuestInfoEdit, MULTILINE_STYLE, 0, {10, 405, 310, 460}, BEGIN, FAIL);
  edit(m_CommentEdit, TEXT_STYLE, 0, {10, 485, 310, 505}, BEGIN, FAIL);
  edit(m_MainInfoEdit, MULTILINE_STYLE, 0, {10, 351, 310, 386}, BEGIN, FAIL);
  RECT rc;
  // The two buttons are placed from the client area's lower right corner, so the window must have
  // its size by now. They are 60 by 25 pixels with a margin of 10.
  GetClientRect(&rc);
  int w = rc.right, h = rc.bottom;
  button(m_CancelButton, "Cancel", BS_PUSHBUTTON, ID_CANCEL, {w - 70, h - 35, w - 10, h - 10}, BEGIN, BONUS);
  button(m_OkButton, "OK", BS_PUSHBUTTON, ID_OK, {w - 70, h - 70, w - 10, h - 45}, BEGIN, BONUS);
  m_StateTab.Create(WS_VISIBLE, RECT{0, 0, 450, 30}, *this, ID_STATE_TAB);
  m_aPaged.push_back({&m_StateTab, BEGIN, BONUS});
}

void qQuestPropWnd::AddLabels() {
  for (const Label& l : LABELS) AddStaticText(plat::Utf8ToCp1251(l.text).c_str(), l.x, l.y, l.first, l.last);
}

// Adds a text only while fewer than MAX_STR_NUM - 1 are held; beyond that the check reports it and
// the text is left out. A null text is kept as an empty one.
void qQuestPropWnd::AddStaticText(const char* _sText, int _iX, int _iY, int _iFirstPage, int _iLastPage) {
  if (!LW_VERIFY(static_cast<int>(m_aStaticTexts.size()) < MAX_STR_NUM - 1, LT_CRIT,
                 "m_iStaticStrNum < MAX_STR_NUM - 1"))
    return;
  m_aStaticTexts.push_back({_sText ? _sText : "", _iX, _iY, _iFirstPage, _iLastPage});
}

// Gives both choosers the same names, those of the named base objects. The names matter as they
// are, because a chosen one is copied into an item list and StoreItemList looks the object up by
// it.
void qQuestPropWnd::FillItemChoosers() {
  m_AddItemCombo.ResetContent();
  m_RemoveItemCombo.ResetContent();
  if (!m_pRPGFrameWork) return;
  for (qRPGBaseObject* pObj = m_pRPGFrameWork->BeginFind(qRPGFrameWork::FIND_BASE | qRPGFrameWork::FIND_CLONE, 0, 0);
       pObj; pObj = m_pRPGFrameWork->FindNext()) {
    if (!pObj->IsBaseObject() || !pObj->GetName()) continue;
    m_AddItemCombo.AddString(pObj->GetName());
    m_RemoveItemCombo.AddString(pObj->GetName());
  }
}

void qQuestPropWnd::FillDialogs() {
  m_aDialogs.clear();
  m_DialogCombo.ResetContent();
  // The blank entry stands for no dialog and is paired with a null pointer, so the first valid
  // dialog is entry 1 in both the combo and m_aDialogs.
  m_DialogCombo.AddString("    ");
  m_aDialogs.push_back(nullptr);
  if (!g_pDlgSrv) return;
  // Only valid dialogs get an entry, so that entry k always previews the
  // dialog k of m_aDialogs.
  for (int i = 0; i < g_pDlgSrv->GetDialogsCount(); ++i) {
    DIALOG_ENTRY* pDialog = g_pDlgSrv->GetDialogByIndex(i);
    if (!pDialog || !pDialog->IsValid()) continue;
    STRING sName;
    m_DialogCombo.AddString(g_pDlgSrv->GetDialogNameByIndex(i, sName));
    m_aDialogs.push_back(pDialog);
  }
}

void qQuestPropWnd::FillInfoQuests() {
  m_InfoQuestCombo.ResetContent();
  m_aInfoQuests.clear();
  m_InfoQuestCombo.AddString("   ");
  // The pair (0, 0) belongs to the blank entry and means no target; StoreToQuest turns it into 0.
  m_aInfoQuests.emplace_back(0, 0);
  if (!m_pQuestServer) return;
  // Every quest number in use, gaps skipped; each entry keeps the quest's own
  // subquest number, which is what the quest model reads from the key.
  for (int n : m_pQuestServer->QuestNumbers()) {
    for (int j = 0; j < m_pQuestServer->GetSubQuestCount(n); ++j) {
      qQuestIface* pQuest = m_pQuestServer->GetQuest(n, j, true, true);
      // Skipping here passes over both the combo and m_aInfoQuests, which keeps their positions
      // equal.
      if (!LW_VERIFY(pQuest, LT_CRIT, "buf")) continue;
      const char* sName = ToQuest(pQuest)->GetName();
      // The first two characters of the name are not shown. A name of two characters or fewer
      // still gets an entry, an empty one, since leaving it out would shift the pairs after it.
      m_InfoQuestCombo.AddString(sName && std::strlen(sName) > 2 ? sName + 2 : "");
      m_aInfoQuests.emplace_back(n, pQuest->GetSubQuestNum());
    }
  }
}

// ---- Painting and pages ----

void qQuestPropWnd::OnPaint() {
  plat::mfc::PaintDC dc(*this);
  RECT rc;
  GetClientRect(&rc);
  DrawLabels(dc, rc.right, rc.bottom);
}

void qQuestPropWnd::DrawLabels(plat::mfc::DC& _Dc, int _iWidth, int _iHeight) {
  // Fills the whole area itself, which is why the tab handler can invalidate without erasing.
  _Dc.FillSolidRect(RECT{0, 0, _iWidth, _iHeight}, BACKGROUND);
  _Dc.SetBkMode(TRANSPARENT);
  plat::mfc::Font font;
  // The Russian character set makes the font read the label bytes as code page 1251; another set
  // could show other letters for them.
  font.CreateFont(FONT_HEIGHT, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
  HGDIOBJ oldFont = _Dc.SelectObject(font);
  int page = CurrentPage();
  for (const StaticText& t : m_aStaticTexts)
    if (t.m_iFirstPage <= page && page <= t.m_iLastPage) _Dc.TextOut(t.m_iX, t.m_iY, t.m_sText);
  // The font must leave the device context before it is destroyed at the end of the method, as GDI
  // does not delete a selected font.
  _Dc.SelectObject(oldFont);
}

// The tab's position is the page number. Without a tab window, or with no tab selected, the value
// is -1 and the clamp turns it into the first page.
int qQuestPropWnd::CurrentPage() {
  int sel = m_StateTab.HasWindow() ? m_StateTab.GetCurSel() : -1;
  return std::clamp(sel, static_cast<int>(PAGE_BEGIN), static_cast<int>(PAGE_BONUS_MAIN));
}

// Both ends of a range count. On the bonus page the money edit (BONUS to BONUS) is shown and the
// begin sound edit (BEGIN to FAIL) is hidden.
void qQuestPropWnd::ShowPage(int _iPage) {
  for (const PagedControl& c : m_aPaged)
    c.m_pWnd->ShowWindow(c.m_iFirstPage <= _iPage && _iPage <= c.m_iLastPage ? SW_SHOW : SW_HIDE);
}

// By the time this notice comes, the tab control has moved on: CurrentPage gives the new page,
// while m_iShownPage and m_iState still describe the old one. StoreToQuest needs those old values,
// so it runs before m_iState changes.
void qQuestPropWnd::OnStateTabChange(NMHDR*, LRESULT*) {
  // What was typed on the page shown before goes into the quest first; a text
  // the files could not hold keeps that page open.
  std::string sRefused = StoreToQuest();
  if (!sRefused.empty()) {
    // Setting the selection from code sends no change notice, so this does not enter the handler
    // again. The fields that did fit are already stored; the refused text stays in its control.
    m_StateTab.SetCurSel(m_iShownPage);
    plat::MessageBox(m_hWnd, sRefused, WINDOW_NAME, MB_OK | MB_ICONWARNING);
    return;
  }
  // The bonus page belongs to neither state and leaves m_iState alone. Coming from Fail to
  // BonusMain, the state remains QS_FAILED.
  int page = CurrentPage();
  if (page == PAGE_BEGIN) m_iState = QS_BEGUN;
  if (page == PAGE_FAIL) m_iState = QS_FAILED;
  // Passes false because the store was done above. The fill loads the values of the new state,
  // switches the visible controls and takes a new baseline.
  FillFromQuest(m_Quest.get(), false);
  Invalidate(false);
}

// ---- Mouse, keys and the caption ----

void qQuestPropWnd::OnMouseMove(UINT, POINT) { Default(); }
void qQuestPropWnd::OnLButtonUp(UINT, POINT) { Default(); }
void qQuestPropWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }

void qQuestPropWnd::OnLButtonDown(UINT, POINT) {
  Default();
  // A click on the bare window takes the keyboard focus away from the edit that had it.
  if (plat::GetFocus() != m_hWnd) SetFocus();
}

// The close box does nothing: the window closes through OK or Cancel.
void qQuestPropWnd::OnClose() {}

// ---- Commands ----

void qQuestPropWnd::OnOK() {
  // Checked before anything is written, so with a refused text the window stays open and the quest
  // is not changed by this OK.
  std::string sRefused = CheckTexts();
  if (!sRefused.empty()) {
    plat::MessageBox(m_hWnd, sRefused, WINDOW_NAME, MB_OK | MB_ICONWARNING);
    return;
  }
  StoreToQuest();
  // The controls now show what the quest holds, and count as unchanged.
  FillFromQuest(m_Quest.get(), false);
  ShowWindow(SW_HIDE);
  // The owner may have been destroyed in the meantime. If its parent is the main window, all views
  // are refreshed; otherwise only the owner is repainted. With a null handle the cast gives null
  // as well.
  HWND hOwner = plat::IsWindow(m_hOwner) ? m_hOwner : nullptr;
  HWND hMain = hOwner ? plat::GetParent(hOwner) : nullptr;
  if (auto* pMain = dynamic_cast<qLorewrightMainWnd*>(plat::mfc::Window::FromHandle(hMain)))
    pMain->RefreshViews(TRUE);
  else if (hOwner)
    plat::InvalidateRect(hOwner, nullptr, true);
}

// What is dropped is what was typed since the last fill. Edits on a page that was left through the
// tabs were stored at that moment.
void qQuestPropWnd::OnCancel() {
  // The edits are dropped: the controls show the quest as it is.
  FillFromQuest(m_Quest.get(), false);
  ShowWindow(SW_HIDE);
}

// Copies the new state of Accomplished to WinOnBegin. The user may change WinOnBegin on its own
// afterwards, as nothing is copied the other way.
void qQuestPropWnd::OnAccomplished() {
  m_aCheck[CHECK_WIN_ON_BEGIN].SetCheck(m_aCheck[CHECK_ACCOMPLISHED].GetCheck());
}

// Fills the x, y and z of the trigger from a clipboard text such as "120,-45,300" and leaves the
// radius alone. A text of another form changes nothing, because the edits are set only after all
// three numbers were read.
void qQuestPropWnd::OnPaste() {
  std::string sText;
  if (!plat::ClipboardGetText(sText)) return;
  // With the closing zero counted, 28 characters pass (29 < 30) and 29 do not.
  if (sText.size() + 1 >= MAX_PASTE_BLOCK) return;
  // The clipboard's text is a C string.
  sText = sText.c_str();
  int values[3];
  if (!ReadThreeInts(sText, values)) return;
  for (int i = 0; i < 3; ++i) {
    m_aTriggerEdit[i].SetWindowText(Decimal(values[i]).c_str());
    // SetWindowText clears an edit's modified flag. Without setting it again StoreToQuest would
    // take the pasted value for an unchanged one.
    m_aTriggerEdit[i].SetModify(true);
  }
}

// Adds the chosen name as a new last line: "sword" followed by a choice of "shield" becomes
// "sword\r\nshield". An empty list gets the name without a line break before it. Names already in
// the list are not looked for.
void qQuestPropWnd::AppendChosenItem(plat::mfc::ComboBox& _Chooser, plat::mfc::Edit& _Edit) {
  int sel = _Chooser.GetCurSel();
  if (sel < 0) return;
  std::string sName = _Chooser.GetLBText(sel);
  std::string sText = _Edit.GetWindowText();
  _Edit.SetWindowText((sText.empty() ? sName : sText + "\r\n" + sName).c_str());
  _Edit.SetModify(true);
}

void qQuestPropWnd::OnAddItemChosen() { AppendChosenItem(m_AddItemCombo, m_AddItemsEdit); }
void qQuestPropWnd::OnRemoveItemChosen() { AppendChosenItem(m_RemoveItemCombo, m_RemoveItemsEdit); }

void qQuestPropWnd::OnDialogPreviewChange() {
  int sel = m_DialogCombo.GetCurSel();
  // Nothing is selected at -1, and the upper bound protects the access to m_aDialogs.
  if (sel < 0 || sel >= static_cast<int>(m_aDialogs.size())) return;
  ShowDialogText(m_aDialogs[static_cast<size_t>(sel)], false);
}

// ---- Binding to the quest ----

void qQuestPropWnd::ShowDialogText(DIALOG_ENTRY* _pDialog, bool _bSelect) {
  if (!_pDialog) m_DialogCombo.SetCurSel(-1);
  int index = _pDialog && g_pDlgSrv ? g_pDlgSrv->GetDialogIndex(_pDialog) : 0;
  if (_bSelect) {
    if (!_pDialog) {
      m_DialogCombo.SetCurSel(0);
    } else if (g_pDlgSrv) {
      // The entry of exactly that name: "5_1" is not "5_10".
      STRING sName;
      // The search from -1 covers the whole list. If the name has no entry the result is -1, which
      // leaves the combo without a selection.
      m_DialogCombo.SetCurSel(m_DialogCombo.FindStringExact(-1, g_pDlgSrv->GetDialogNameByIndex(index, sName)));
    }
  }
  if (!_pDialog || !g_pDlgSrv) {
    m_DialogTextEdit.SetWindowText("");
    m_iDialogNum = -1;
    return;
  }
  m_DialogTextEdit.SetWindowText(_pDialog->GetTagText(true).c_str());
  m_iDialogNum = g_pDlgSrv->GetDialogKeyByIndex(index);
}

// Writes one line per item id. An id with no named object leaves its line empty, so the line count
// still equals the item count. Without a quest the edit is emptied.
void qQuestPropWnd::BuildItemList(qQuestIface* _pQuest, plat::mfc::Edit& _Edit, int _iList) {
  std::string sText;
  for (int i = 0; _pQuest && i < _pQuest->GetItemsCount(_iList); ++i) {
    if (i > 0) sText += "\r\n";
    qRPGBaseObject* pObj = m_pRPGFrameWork ? m_pRPGFrameWork->FindById(_pQuest->GetItem(_iList, i)) : nullptr;
    if (pObj && pObj->GetName()) sText += pObj->GetName();
  }
  _Edit.SetWindowText(sText.c_str());
}

// Makes the given quest the shown one and loads every control from it. With _bStoreFirst the edits
// go into the previous quest first; a refused text is reported, but the change of quest goes on.
void qQuestPropWnd::FillFromQuest(qRPGBaseObject* _pQuest, bool _bStoreFirst) {
  if (_bStoreFirst) {
    std::string sRefused = StoreToQuest();
    if (!sRefused.empty()) plat::MessageBox(m_hWnd, sRefused, WINDOW_NAME, MB_OK | MB_ICONWARNING);
  }
  // Only after the store above, which writes into whatever m_Quest holds.
  m_Quest.Set(_pQuest);
  for (plat::mfc::Edit* pEdit : {&m_aTriggerEdit[0], &m_aTriggerEdit[1], &m_aTriggerEdit[2], &m_aTriggerEdit[3],
                                 &m_aStateItemEdit[0], &m_aStateItemEdit[1], &m_aStateItemEdit[2],
                                 &m_aStateItemEdit[3], &m_SndBegunEdit, &m_SndCompleteEdit, &m_QuestInfoEdit,
                                 &m_CommentEdit, &m_MainInfoEdit, &m_MoneyEdit, &m_ExperienceEdit})
    pEdit->SetWindowText("");
  // Resets the preview, the dialog selection and m_iDialogNum, so that a quest without a dialog
  // does not keep the one shown before.
  ShowDialogText(nullptr, false);
  SetWindowText("");
  qQuestIface* pQuest = _pQuest ? cast_to<qQuestIface>(_pQuest) : nullptr;
  if (pQuest) {
    int coords[4];
    // When the quest has no trigger for this state the four edits stay blank, which tells it apart
    // from a trigger at 0, 0, 0.
    if (pQuest->GetFlagmanCoord(m_iState, &coords[0], &coords[1], &coords[2], &coords[3]))
      for (int i = 0; i < 4; ++i) m_aTriggerEdit[i].SetWindowText(Decimal(coords[i]).c_str());
    for (int c = 0; c < CSI_CNT; ++c) {
      const char* sItem = pQuest->GetChangeStateItem(m_iState, c);
      m_aStateItemEdit[c].SetWindowText(sItem ? sItem : "");
    }
    m_SndBegunEdit.SetWindowText(Decimal(_pQuest->GetSkillValue(QP_SND_BEGUN)).c_str());
    m_SndCompleteEdit.SetWindowText(Decimal(_pQuest->GetSkillValue(QP_SND_COMPLETE)).c_str());
    const bool checks[CHECK_CNT] = {_pQuest->GetSkillValue(QP_UNNEEDED) != 0, pQuest->GetBeginNext(),
                                    pQuest->GetUnactualNext(), _pQuest->GetSkillValue(QP_ACCOMPLISHED) != 0,
                                    _pQuest->GetSkillValue(QP_WIN_ON_BEGIN) != 0};
    for (int i = 0; i < CHECK_CNT; ++i) m_aCheck[i].SetCheck(checks[i] ? BST_CHECKED : BST_UNCHECKED);
    m_MoneyEdit.SetWindowText(Decimal(_pQuest->GetSkillValue(QP_ADD_MONEY_MAIN)).c_str());
    m_ExperienceEdit.SetWindowText(Decimal(_pQuest->GetSkillValue(QP_ADD_EXPERIENCE_MAIN)).c_str());
    if (int d = _pQuest->GetSkillValue(QP_DIALOG_NUM_MAIN))
      ShowDialogText(g_pDlgSrv ? g_pDlgSrv->GetDialog(d) : nullptr, true);
    LW_VERIFY(m_pRPGFrameWork, LT_CRIT, "m_pRPGFrameWork");
    // A target that no entry names shows the blank entry; the value itself
    // is kept unless the designer chooses another.
    int c = _pQuest->GetSkillValue(QP_SET_INFO_QUEST);
    // The stored key is the quest number times 1000 plus the subquest number: 5003 splits into (5,
    // 3), and the position of that pair in m_aInfoQuests is the combo entry to select.
    auto it = std::find(m_aInfoQuests.begin(), m_aInfoQuests.end(), std::make_pair(c / 1000, c % 1000));
    m_InfoQuestCombo.SetCurSel(c != 0 && it != m_aInfoQuests.end() ? static_cast<int>(it - m_aInfoQuests.begin()) : 0);
    if (m_pQuestServer) {
      m_QuestInfoEdit.SetWindowText(m_pQuestServer->GetItemDescription(_pQuest, false));
      const char* sName = _pQuest->GetName();
      std::string sCaption = plat::Utf8ToCp1251("Редактирование квеста ");
      if (sName && std::strlen(sName) > 2) sCaption += sName + 2;
      SetWindowText(sCaption.c_str());
    }
    const char* sComment = _pQuest->GetStrParam(QSP_COMMENT);
    m_CommentEdit.SetWindowText(sComment ? sComment : "");
    const char* sMainInfo = pQuest->GetMainInfo(false);
    m_MainInfoEdit.SetWindowText(sMainInfo ? sMainInfo : "");
  }
  BuildItemList(pQuest, m_AddItemsEdit, 0);
  BuildItemList(pQuest, m_RemoveItemsEdit, 1);
  if (!pQuest) m_InfoQuestCombo.SetCurSel(0);
  ShowPage(CurrentPage());
  // Has to be the last step, because a control set after it would count as edited by the user.
  MarkShown();
}

// Records the state against which StoreToQuest looks for changes: the page, the check boxes, the
// two selections, and cleared modified flags on the edits. The dialog text is not among them,
// since it is a preview and is not stored.
void qQuestPropWnd::MarkShown() {
  m_iShownPage = CurrentPage();
  for (int i = 0; i < CHECK_CNT; ++i) m_aShownCheck[i] = m_aCheck[i].GetCheck();
  m_iShownDialogSel = m_DialogCombo.GetCurSel();
  m_iShownInfoSel = m_InfoQuestCombo.GetCurSel();
  for (plat::mfc::Edit* pEdit : {&m_aTriggerEdit[0], &m_aTriggerEdit[1], &m_aTriggerEdit[2], &m_aTriggerEdit[3],
                                 &m_aStateItemEdit[0], &m_aStateItemEdit[1], &m_aStateItemEdit[2],
                                 &m_aStateItemEdit[3], &m_SndBegunEdit, &m_SndCompleteEdit, &m_MoneyEdit,
                                 &m_ExperienceEdit, &m_AddItemsEdit, &m_RemoveItemsEdit, &m_QuestInfoEdit,
                                 &m_CommentEdit, &m_MainInfoEdit})
    pEdit->SetModify(false);
}

// Lists the edits whose text must pass TextFits. The last two values say whether a field belongs
// to the bonus page and whether it is on every page; the number before them matters for state
// items only. An edit that can hold free text and is to be stored needs a row here, or it is not
// checked.
std::vector<qQuestPropWnd::TextField> qQuestPropWnd::TextFields() {
  return {
      {&m_aStateItemEdit[CSI_TAKE], "Item taken", TEXT_STATE_ITEM, CSI_TAKE, false, false},
      {&m_aStateItemEdit[CSI_DEATH], "Item death", TEXT_STATE_ITEM, CSI_DEATH, false, false},
      {&m_aStateItemEdit[CSI_BIRTH], "Item birth", TEXT_STATE_ITEM, CSI_BIRTH, false, false},
      {&m_aStateItemEdit[CSI_HAVE], "Item present at level start", TEXT_STATE_ITEM, CSI_HAVE, false, false},
      {&m_AddItemsEdit, "Items to add", TEXT_ITEM_LIST, 0, true, false},
      {&m_RemoveItemsEdit, "Items to remove", TEXT_ITEM_LIST, 0, true, false},
      {&m_CommentEdit, "Comment", TEXT_COMMENT, 0, false, true},
      {&m_MainInfoEdit, "Main quest info", TEXT_MAIN_INFO, 0, false, true},
      {&m_QuestInfoEdit, "Quest info", TEXT_QUEST_INFO, 0, false, true},
  };
}

// Decides whether a text would come back unchanged from the quest files. For all but item lists it
// hands the check a setter, never m_Quest itself. Each setter must match the call in StoreToQuest,
// or the text tried would not be the one stored.
bool qQuestPropWnd::TextFits(const TextField& _Field, const std::string& _sText) {
  switch (_Field.m_eKind) {
    case TEXT_ITEM_LIST:
      // Item lists are read from the control line by line, not from _sText, just as StoreItemList
      // reads them. A line such as "iron key" is refused for its blank; an empty line passes.
      for (int i = 0; i < _Field.m_pEdit->GetLineCount(); ++i)
        if (!IsItemName(_Field.m_pEdit->GetLine(i, MAX_ITEM_LINE))) return false;
      return true;
    case TEXT_STATE_ITEM:
      return QuestFieldSurvivesFiles([&](qQuestServer*, qRPGQuest* _pQuest) {
        _pQuest->SetChangeStateItem(m_iState, _Field.m_iCondition, _sText.c_str());
      });
    case TEXT_COMMENT:
      return QuestFieldSurvivesFiles(
          [&](qQuestServer*, qRPGQuest* _pQuest) { _pQuest->SetStrParam(QSP_COMMENT, _sText.c_str()); });
    case TEXT_MAIN_INFO:
      // The length test comes first, so a text with an overlong line never reaches the second
      // check.
      return LinesFitReader(_sText) && QuestFieldSurvivesFiles([&](qQuestServer*, qRPGQuest* _pQuest) {
               _pQuest->SetMainInfo(_sText.c_str(), false);
             });
    case TEXT_QUEST_INFO:
      return LinesFitReader(_sText) && QuestFieldSurvivesFiles([&](qQuestServer* _pServer, qRPGQuest* _pQuest) {
               _pServer->SetItemDescription(_pQuest, _sText.c_str());
             });
  }
  return false;
}

// Returns the message for the first field on the page that does not fit, or an empty string.
// Unmodified fields are passed over, so a text that came from the quest cannot block the user.
std::string qQuestPropWnd::FindRefusedText(int _iPage) {
  bool bBonus = _iPage == PAGE_BONUS_MAIN;
  for (const TextField& f : TextFields()) {
    // The item lists count only on the bonus page and the state items only on the other two; the
    // comment and both info texts count on every page.
    if (!f.m_bEveryPage && f.m_bBonusPage != bBonus) continue;
    if (!f.m_pEdit->GetModify() || TextFits(f, f.m_pEdit->GetWindowText())) continue;
    return std::string(f.m_sName) +
           ": the quest files cannot keep this text as it is. Leave out \";\" and \"|\", lines that begin a "
           "section or an object (\"[...]\", \"<...>\", \"Quest=...\"), lines of more than 999 characters, "
           "and blanks in item names.";
  }
  return std::string();
}

std::string qQuestPropWnd::CheckTexts() { return m_Quest.get() ? FindRefusedText(m_iShownPage) : std::string(); }

// Rebuilds the quest's list from the lines of the edit, in their order. The ids stored are base
// ids, with which BuildItemList finds the names again.
void qQuestPropWnd::StoreItemList(qQuestIface* _pQuest, plat::mfc::Edit& _Edit, int _iList) {
  _pQuest->ClearItems(_iList);
  if (!m_pRPGFrameWork) return;
  for (int i = 0; i < _Edit.GetLineCount(); ++i) {
    std::string sLine = _Edit.GetLine(i, MAX_ITEM_LINE);
    // Lines that name no object are dropped.
    if (qRPGBaseObject* pObj = m_pRPGFrameWork->FindObject(sLine.c_str(), false))
      _pQuest->AddItem(_iList, pObj->GetBaseId());
  }
}

// Writes the changed fields of the shown page into the quest and returns the message for the first
// refused text, or an empty string. A refused text does not hold back the others. Without a quest
// nothing is written and nothing counts as refused.
std::string qQuestPropWnd::StoreToQuest() {
  qRPGBaseObject* pObj = m_Quest.get();
  qQuestIface* pQuest = pObj ? cast_to<qQuestIface>(pObj) : nullptr;
  if (!pQuest) return std::string();
  // Only what changed since the last fill is written: a field rewritten
  // from its control would lose what the control cannot show.
  std::string sRefused = FindRefusedText(m_iShownPage);
  // True only for an edit changed since the last fill whose text the files can hold. An edit
  // without a row in TextFields needs just the change.
  auto changedAndFits = [&](plat::mfc::Edit& _Edit) {
    if (!_Edit.GetModify()) return false;
    for (const TextField& f : TextFields())
      if (f.m_pEdit == &_Edit) return TextFits(f, _Edit.GetWindowText());
    return true;
  };
  if (m_iShownPage == PAGE_BONUS_MAIN) {
    if (m_MoneyEdit.GetModify()) pObj->SetParam(QP_ADD_MONEY_MAIN, ReadNumber(m_MoneyEdit));
    if (m_ExperienceEdit.GetModify()) pObj->SetParam(QP_ADD_EXPERIENCE_MAIN, ReadNumber(m_ExperienceEdit));
    if (changedAndFits(m_AddItemsEdit)) StoreItemList(pQuest, m_AddItemsEdit, 0);
    if (changedAndFits(m_RemoveItemsEdit)) StoreItemList(pQuest, m_RemoveItemsEdit, 1);
    int sel = m_InfoQuestCombo.GetCurSel();
    // Comparing with the shown selection protects a target that has no entry: it is displayed as
    // blank, and storing that blank unasked would replace it with 0.
    if (m_pQuestServer && sel != m_iShownInfoSel && sel >= 0 && sel < static_cast<int>(m_aInfoQuests.size())) {
      auto [n, sub] = m_aInfoQuests[static_cast<size_t>(sel)];
      pObj->SetParam(QP_SET_INFO_QUEST, n == 0 && sub == 0 ? 0 : m_pQuestServer->MakeQuestKey(n, sub));
    }
  } else {
    auto modified = [](plat::mfc::Edit& _Edit) { return _Edit.GetModify(); };
    // The four values are set in one call, so a change in one writes all of them. Editing only the
    // radius sends x, y and z again as their edits show them, with a blank one as 0.
    if (std::any_of(std::begin(m_aTriggerEdit), std::end(m_aTriggerEdit), modified))
      pQuest->SetFlagmanCoord(m_iState, ReadNumber(m_aTriggerEdit[0]), ReadNumber(m_aTriggerEdit[1]),
                              ReadNumber(m_aTriggerEdit[2]), ReadNumber(m_aTriggerEdit[3]));
    for (int c = 0; c < CSI_CNT; ++c)
      if (changedAndFits(m_aStateItemEdit[c]))
        pQuest->SetChangeStateItem(m_iState, c, m_aStateItemEdit[c].GetWindowText().c_str());
    if (m_SndBegunEdit.GetModify()) pObj->SetParam(QP_SND_BEGUN, ReadNumber(m_SndBegunEdit));
    if (m_SndCompleteEdit.GetModify()) pObj->SetParam(QP_SND_COMPLETE, ReadNumber(m_SndCompleteEdit));
    // Check boxes have no modified flag, so their state is compared with the one MarkShown kept. A
    // box switched on and off again counts as unchanged.
    auto checkChanged = [&](int _i) { return m_aCheck[_i].GetCheck() != m_aShownCheck[_i]; };
    auto checked = [&](int _i) { return m_aCheck[_i].GetCheck() == BST_CHECKED; };
    if (checkChanged(CHECK_UNNEEDED)) pObj->SetParam(QP_UNNEEDED, checked(CHECK_UNNEEDED) ? 1 : 0);
    if (checkChanged(CHECK_BEGIN_NEXT)) pQuest->SetBeginNext(checked(CHECK_BEGIN_NEXT));
    if (checkChanged(CHECK_UNACTUAL_NEXT)) pQuest->SetUnactualNext(checked(CHECK_UNACTUAL_NEXT));
    if (checkChanged(CHECK_ACCOMPLISHED)) pObj->SetParam(QP_ACCOMPLISHED, checked(CHECK_ACCOMPLISHED) ? 1 : 0);
    if (checkChanged(CHECK_WIN_ON_BEGIN)) pObj->SetParam(QP_WIN_ON_BEGIN, checked(CHECK_WIN_ON_BEGIN) ? 1 : 0);
    // Needs both a previewed dialog and another selection than at the last fill. A quest whose
    // dialog the combo could not show keeps its number until the user picks one.
    if (m_iDialogNum != -1 && m_DialogCombo.GetCurSel() != m_iShownDialogSel)
      pObj->SetParam(QP_DIALOG_NUM_MAIN, m_iDialogNum);
  }
  // The comment and both info texts are on every page, so they are stored whichever branch ran
  // above.
  if (changedAndFits(m_CommentEdit)) pObj->SetStrParam(QSP_COMMENT, m_CommentEdit.GetWindowText().c_str());
  if (changedAndFits(m_MainInfoEdit)) pQuest->SetMainInfo(m_MainInfoEdit.GetWindowText().c_str(), false);
  if (m_pQuestServer && changedAndFits(m_QuestInfoEdit))
    m_pQuestServer->SetItemDescription(pObj, m_QuestInfoEdit.GetWindowText().c_str());
  return sRefused;
}

}  // namespace lw
