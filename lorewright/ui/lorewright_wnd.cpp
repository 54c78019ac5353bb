/*
 * Draws the quests of a quest server as boxes on a grid whose columns are time lines, and turns
 * mouse and key input into edits of those quests. Painting drives the rest: DrawGraph indexes the
 * quests by number, lays the chains out in rows, and records the place of each drawn box and the
 * extent of the whole. Hit tests, partial redraws, link drawing and scrolling read these records,
 * which match the data only from one paint to the next. An edit therefore changes the server first
 * and then invalidates the view. The slide moves the drawing under the window; the horizontal one
 * is kept in the registry.
 */
#include "lorewright/ui/lorewright_wnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/registry.h"
#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/utils/assert.h"
#include "platform/mfc/module_state.h"
#include "platform/win/cursor.h"
#include "platform/win/gdi.h"

namespace lw {

namespace {

constexpr COLORREF BACKGROUND = RGB(200, 200, 200);
constexpr COLORREF GRID_BOX = RGB(190, 190, 190);
constexpr COLORREF SELECTED_BOX = RGB(150, 255, 150);
constexpr COLORREF HOVER_BOX = RGB(150, 150, 255);
constexpr COLORREF MAIN_QUEST_BOX = RGB(255, 180, 180);
constexpr COLORREF SUBQUEST_BOX = RGB(255, 255, 255);
constexpr COLORREF LINE_LINK = RGB(115, 0, 0);  // LineQuests links and level lines
constexpr int TEXT_LINE_STEP = 10;
constexpr int DOT_SIZE = 8;
constexpr int LEVEL_LINE_OFFSET = 9;  // a level line stands in the middle of the gap left of its column
constexpr int MAIN_INFO_GAP = 4;      // between a main info text and the next one in its row
constexpr BYTE RUSSIAN_CHARSET = 204;

// The text of a box, one piece per line: a piece ends before the next blank,
// but a first word shorter than three characters takes the next word along.
std::vector<std::string_view> WrapBoxText(std::string_view text) {
  // The pieces are views into the caller's text, which must outlive them. "Go to the mill" gives
  // "Go to", "the" and "mill": "Go" has two characters, so its piece runs on to the second blank.
  std::vector<std::string_view> pieces;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t blank = text.find(' ', pos);
    if (blank == std::string_view::npos) break;
    size_t end = blank;
    if (blank - pos < 3) {
      size_t next = text.find(' ', blank + 1);
      end = next == std::string_view::npos ? text.size() : next;
    }
    pieces.push_back(text.substr(pos, end - pos));
    // When a short word took the last word along, pos ends up one past the length, which ends the
    // loop and also skips the remainder below.
    pos = end + 1;
  }
  if (pos < text.size()) pieces.push_back(text.substr(pos));
  return pieces;
}

}  // namespace

GW_BEGIN_MESSAGE_MAP(qLorewrightWnd, plat::mfc::Window)
  GW_ON_WM_PAINT()
  GW_ON_WM_MOUSEMOVE()
  GW_ON_WM_LBUTTONDOWN()
  GW_ON_WM_LBUTTONDBLCLK()
  GW_ON_WM_RBUTTONDOWN()
  GW_ON_WM_LBUTTONUP()
  GW_ON_WM_RBUTTONUP()
  GW_ON_WM_KEYDOWN()
  GW_ON_NOTIFY(TCN_SELCHANGE, qLorewrightWnd::ID_QUEST_TAB, OnQuestTabChange)
  GW_ON_NOTIFY(TCN_SELCHANGE, qLorewrightWnd::ID_LEVEL_TAB, OnLevelTabChange)
  GW_ON_WM_HSCROLL()
  GW_ON_WM_VSCROLL()
  GW_ON_WM_SIZE()
GW_END_MESSAGE_MAP()

BOOL qLorewrightWnd::Create(const RECT& _Rect, HWND _hParent) {
  // Without CS_DBLCLKS Windows sends no double-click messages, and the double click is what
  // creates quests and opens the property window.
  std::string sClass = plat::mfc::RegisterWindowClass(
      CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, plat::LoadCursor(nullptr, IDC_ARROW),
      reinterpret_cast<HBRUSH>(plat::GetStockObject(GRAY_BRUSH)), plat::LoadIcon(nullptr, IDI_APPLICATION));
  if (sClass.empty()) return FALSE;
  if (!CreateEx(0, sClass.c_str(), WINDOW_NAME, WS_CHILD | WS_VISIBLE, _Rect, _hParent, 0)) return FALSE;
  // The property window's place is given for a host window that fills the
  // screen; it is kept at that place relative to the host's window.
  RECT rcProp{300, 125, 700, 665};
  // Climbs to the outermost window, since the property window is placed against that one and not
  // against this child. With its corner at (40, 20) the rectangle becomes 340, 145, 740, 685.
  HWND hRoot = m_hWnd;
  while (HWND hUp = plat::GetParent(hRoot)) hRoot = hUp;
  RECT rcRoot;
  plat::GetWindowRect(hRoot, &rcRoot);
  plat::OffsetRect(&rcProp, rcRoot.left, rcRoot.top);
  m_PropWnd.Create(rcProp, m_hWnd);
  m_PropWnd.ShowWindow(SW_HIDE);
  m_LevelTab.Create(WS_VISIBLE, RECT{0, 0, 450, 25}, *this, ID_LEVEL_TAB);
  m_HScroll.Create(WS_VISIBLE | SBS_HORZ, RECT{500, 0, 700, 25}, *this, ID_HSCROLL);
  m_HScroll.SetScrollRange(0, SCROLL_RANGE);
  m_VScroll.Create(WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, RECT{0, 0, 450, 500}, *this, ID_VSCROLL);
  m_VScroll.SetScrollRange(0, SCROLL_RANGE);
  // The quest tabs stay hidden for the life of the view.
  m_QuestTab.Create(0, RECT{500, 25, 700, 45}, *this, ID_QUEST_TAB);
  // The current slide serves as the default, so a missing registry value changes nothing.
  // StoreSlidePos writes the value.
  m_iSlideX = REGISTRY(REGISTRY_PATH).GetInt(SLIDE_VALUE, m_iSlideX);
  // Needs both tab controls, as it goes on to fill the quest tabs too.
  FillLevelsTab();
  return TRUE;
}

void qLorewrightWnd::OnSize(UINT, int, int) {
  RECT rc;
  GetClientRect(&rc);
  int w = rc.right, h = rc.bottom;
  // Sizes can arrive while Create is still running, before the children exist, so each child is
  // tested before it is moved.
  if (m_HScroll.HasWindow()) m_HScroll.MoveWindow(RECT{0, h - 16, w - 16, h}, true);
  if (m_LevelTab.HasWindow()) m_LevelTab.MoveWindow(RECT{0, 0, w, 25}, true);
  if (m_VScroll.HasWindow()) m_VScroll.MoveWindow(RECT{w - 16, 0, w, h - 16}, true);
}

void qLorewrightWnd::OnPaint() {
  plat::mfc::PaintDC dc(*this);
  RECT rc;
  GetClientRect(&rc);
  if (rc.right <= 0 || rc.bottom <= 0) return;
  // Drawn into a bitmap and copied in one block, so the view never flickers.
  plat::mfc::Bitmap bitmap;
  if (!bitmap.CreateCompatibleBitmap(dc, rc.right, rc.bottom)) return;
  // Declared after the bitmap and so destroyed before it: GDI does not delete a bitmap that is
  // still selected into a device context.
  plat::mfc::MemoryDC mem(&dc);
  mem.SelectObject(bitmap);
  DrawGraph(mem, rc.right, rc.bottom);
  dc.BitBlt(0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
}

void qLorewrightWnd::DrawGraph(plat::mfc::DC& _Dc, int _iWidth, int _iHeight) {
  _Dc.FillSolidRect(RECT{0, 0, _iWidth, _iHeight}, BACKGROUND);
  if (!LW_VERIFY(m_pQuestServer, LT_CRIT, "m_pQuestServer")) return;
  plat::mfc::Font font;
  font.CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
  HGDIOBJ oldFont = _Dc.SelectObject(font);
  HGDIOBJ oldPen = _Dc.SelectStockObject(BLACK_PEN);
  _Dc.SetTextColor(RGB(0, 0, 0));
  _Dc.SetBkMode(TRANSPARENT);

  // The empty grid, from the first row and column that can be seen.
  int x0 = m_iSlideX + ORIGIN_X, y0 = m_iSlideY + ORIGIN_Y;
  // Skips the whole steps that lie above the window and keeps the grid in phase with the slide.
  // Were STEP_Y 50 and y0 -120, two steps would be skipped and the first row would start at -20.
  int gy = y0 < 0 ? y0 + (-y0 / STEP_Y) * STEP_Y : y0;
  int gx = x0 < 0 ? x0 + (-x0 / STEP_X) * STEP_X : x0;
  for (int y = gy; y < _iHeight; y += STEP_Y)
    for (int x = gx; x < _iWidth; x += STEP_X) _Dc.FillSolidRect(RECT{x, y, x + BOX_WIDTH, y + BOX_HEIGHT}, GRID_BOX);

  // The old extents are kept so that the bars are moved only when the drawn extent has changed.
  int iOldMaxX = m_iMaxX, iOldMaxY = m_iMaxY;
  m_iMaxX = 0;
  m_iMaxY = 0;
  m_iMinX = 999999;
  // The layout starts from nothing in each paint, because FindFreeRow must see only the boxes of
  // this pass.
  m_Boxes.clear();
  m_ColumnBottom.clear();
  // Only the quest numbers in use: a gap in the numbering neither hides the
  // groups after it nor pushes them away.
  GraphIndex index = MakeIndex();
  // Must run before a box is drawn: a main info text is cut at the next column that has one, and
  // that column may belong to a group drawn later.
  FindMainInfoColumns(index, x0);
  int y = y0;
  // Each group returns the row below its lowest box, which is where the next group starts.
  for (const auto& group : index.groups) y = DrawQuestTree(_Dc, index, group.first, x0, y);

  // Links wait until the boxes of all groups are recorded, since a link may lead into a group
  // drawn later. This pass uses the black pen, the JT_LINE pass the coloured one.
  DrawJumpLinks(_Dc, index, JT_NEXT);
  // A drag point of (0, 0) means that no link is being dragged. The line is not drawn either when
  // the selected quest got no box.
  if (m_DragPoint.x > 0 && m_DragPoint.y > 0 && m_pSelectedQuest.get()) {
    std::pair<int, int> place;
    POINT box;
    if (index.PlaceOf(cast_to<qQuestIface>(m_pSelectedQuest.get()), &place) &&
        GetBox(place.first, place.second, &box)) {
      _Dc.MoveTo(box.x, box.y);
      _Dc.LineTo(m_DragPoint.x, m_DragPoint.y);
    }
  }
  plat::mfc::Pen pen;
  pen.CreatePen(PS_SOLID, 1, LINE_LINK);
  _Dc.SelectObject(pen);
  DrawJumpLinks(_Dc, index, JT_LINE);
  for (qRPGQuest* pLevel : m_pQuestServer->Walk(TYPE_LEVEL)) {
    int x = pLevel->GetTimeLine() * STEP_X + x0 - LEVEL_LINE_OFFSET;
    _Dc.MoveTo(x, 0);
    _Dc.LineTo(x, _iHeight);
    // Level lines count towards the extent too, so a level to the right of the last quest can
    // still be scrolled to.
    m_iMaxX = std::max(m_iMaxX, x - m_iSlideX);
  }
  // The bars show the slide as a share of the drawn extent; with nothing
  // drawn there is nothing to scroll.
  if (m_iMaxX != iOldMaxX) m_HScroll.SetScrollPos(m_iMaxX ? -m_iSlideX * SCROLL_RANGE / m_iMaxX : 0, true);
  if (m_iMaxY != iOldMaxY) m_VScroll.SetScrollPos(m_iMaxY ? -m_iSlideY * SCROLL_RANGE / m_iMaxY : 0, true);
  // The pen and the font are selected out before they go out of scope, for the same reason as the
  // bitmap in OnPaint.
  _Dc.SelectObject(oldPen);
  _Dc.SelectObject(oldFont);
}

qLorewrightWnd::GraphIndex qLorewrightWnd::MakeIndex() {
  GraphIndex index;
  // Positions count the quests of a number in the server's walk order, as
  // the server's look-ups by position do. Quest numbers below 1 form no group.
  for (qRPGQuest* pQuest : m_pQuestServer->Walk(TYPE_QUEST)) {
    int q = pQuest->GetQuestNum();
    if (q < 1) continue;
    std::vector<qRPGQuest*>& group = index.groups[q];
    // The size before the push is the position the quest is about to take: the third quest met
    // with number 5 gets {5, 2}.
    index.places[pQuest] = {q, static_cast<int>(group.size())};
    group.push_back(pQuest);
  }
  return index;
}

bool qLorewrightWnd::GraphIndex::PlaceOf(const qQuestIface* _pQuest, std::pair<int, int>* _pPlace) const {
  // False for null and for a quest left out of the index, with *_pPlace untouched. The const is
  // cast away only to reach the object, whose address is the key.
  const qRPGQuest* pQuest = _pQuest ? ToQuest(const_cast<qQuestIface*>(_pQuest)) : nullptr;
  auto it = pQuest ? places.find(pQuest) : places.end();
  if (it == places.end()) return false;
  *_pPlace = it->second;
  return true;
}

int qLorewrightWnd::DrawQuestTree(plat::mfc::DC& _Dc, const GraphIndex& _Index, int _iQuestNum, int _iX0, int _iY) {
  // Splits the group into chains and gives each chain one row. With links 0 to 2 and 1 to 3 among
  // four quests, the chains are {0, 2} and {1, 3}. The number must be a key of the index, as at()
  // throws otherwise; a group there has at least one quest, so lowest gets a real value.
  const std::vector<qRPGQuest*>& group = _Index.groups.at(_iQuestNum);
  int n = static_cast<int>(group.size());
  std::vector<bool> placed(static_cast<size_t>(n), false);
  int lowest = -99999;
  int ystart = _iY;
  int placedCount = 0;
  std::vector<int> chain;
  while (placedCount < n) {
    // A chain follows the NextQuests links inside the group from the first
    // position not placed yet.
    chain.clear();
    int p = static_cast<int>(std::find(placed.begin(), placed.end(), false) - placed.begin());
    qQuestIface* pQuest = group[static_cast<size_t>(p)];
    // The placed test also ends a chain that runs into an earlier chain or back into itself, so
    // links in a circle can't loop forever. As p starts at a free position, each round places at
    // least one quest.
    while (pQuest && !placed[static_cast<size_t>(p)]) {
      placed[static_cast<size_t>(p)] = true;
      ++placedCount;
      chain.push_back(p);
      qQuestIface* pNext = pQuest->GetJump(JT_NEXT);
      pQuest = nullptr;
      std::pair<int, int> place;
      // A link that leaves the group ends the chain; DrawJumpLinks still draws its line.
      if (_Index.PlaceOf(pNext, &place) && place.first == _iQuestNum) {
        p = place.second;
        pQuest = pNext;
      }
    }
    int minx = 99999, maxx = -99999;
    for (int pos : chain) {
      int x = pos == 0 ? _iX0 - STEP_X : _iX0 + group[static_cast<size_t>(pos)]->GetTimeLine() * STEP_X;
      minx = std::min(minx, x);
      maxx = std::max(maxx, x);
    }
    // The row found for one chain is where the search for the next one starts, but FindFreeRow can
    // climb back as far as ystart.
    _iY = FindFreeRow(minx, maxx, _iY, ystart);
    for (int pos : chain) {
      // Position 0 gets a base one column further left than the others. DrawQuest adds the time
      // line and returns the real left edge, and that is the value to record.
      int bx = DrawQuest(_Dc, group[static_cast<size_t>(pos)], pos == 0 ? _iX0 - STEP_X : _iX0, _iY);
      RecordBox(_iQuestNum, pos, bx, _iY);
      lowest = std::max(lowest, _iY);
      // The slide is taken out of the maxima, so the extent stays the same while scrolling. The
      // minimum keeps it, because MakeSubQuestAt compares it with mouse positions.
      m_iMaxX = std::max(m_iMaxX, bx - m_iSlideX);
      m_iMaxY = std::max(m_iMaxY, _iY - m_iSlideY);
      m_iMinX = std::min(m_iMinX, bx);
    }
  }
  return lowest + STEP_Y;
}

int qLorewrightWnd::FindFreeRow(int _iMinX, int _iMaxX, int _iY, int _iYStart) const {
  // Finds the lowest box in the columns of the span, climbs while the row above is still clear of
  // it, then goes down until the row is clear. With a step of 40, a start of 100 and a box at 100,
  // a chain arriving at 180 climbs to 140 and one arriving at 100 drops to 140. Moving in whole
  // steps keeps the boxes on the grid. With no box in the span the chain climbs back to the start.
  int top = -999999;
  for (auto it = m_ColumnBottom.lower_bound(_iMinX); it != m_ColumnBottom.end() && it->first <= _iMaxX; ++it)
    top = std::max(top, it->second);
  while (_iY > _iYStart && top + STEP_Y < _iY) _iY -= STEP_Y;
  while (_iY < top + STEP_Y) _iY += STEP_Y;
  return _iY;
}

void qLorewrightWnd::RecordBox(int _iQuestNum, int _iPos, int _iX, int _iY) {
  m_Boxes[{_iQuestNum, _iPos}] = POINT{_iX, _iY};
  // A column remembers only its lowest box, so a gap above that box is not filled by a later
  // chain.
  auto [it, added] = m_ColumnBottom.emplace(_iX, _iY);
  if (!added) it->second = std::max(it->second, _iY);
}

bool qLorewrightWnd::GetBox(int _iQuestNum, int _iPos, POINT* _pBox) const {
  auto it = m_Boxes.find({_iQuestNum, _iPos});
  // The place is in window coordinates as of the last paint. A null _pBox just asks whether the
  // quest was drawn.
  if (it == m_Boxes.end()) return false;
  if (_pBox) *_pBox = it->second;
  return true;
}

int qLorewrightWnd::DrawQuest(plat::mfc::DC& _Dc, qQuestIface* _pQuest, int _iBaseX, int _iY) {
  if (!LW_VERIFY(_Dc.GetSafeHdc(), LT_CRIT, "_pDc")) return _iBaseX;
  qRPGQuest* pObj = ToQuest(_pQuest);
  if (!LW_VERIFY(pObj, LT_CRIT, "_pQuest")) return _iBaseX;
  COLORREF fill = SUBQUEST_BOX;
  // The order sets the precedence: a selected quest under the mouse stays in the selection colour,
  // and a main quest shows its own colour only when it is neither selected nor hovered over.
  if (pObj == cast_to<qRPGQuest>(m_pSelectedQuest.get()))
    fill = SELECTED_BOX;
  else if (pObj == cast_to<qRPGQuest>(m_pHoverQuest.get()))
    fill = HOVER_BOX;
  else if (_pQuest->GetSubQuestNum() == 0)
    fill = MAIN_QUEST_BOX;
  int x = _iBaseX + _pQuest->GetTimeLine() * STEP_X;
  _Dc.FillSolidRect(RECT{x, _iY, x + BOX_WIDTH, _iY + BOX_HEIGHT}, fill);

  // The name without its level number ("1_2_3" shows "2_3").
  const char* sName = pObj->GetName();
  if (sName && std::strlen(sName) > 2) _Dc.TextOut(x - 3, _iY - 15, sName + 2);
  const char* sMainInfo = _pQuest->GetMainInfo(false);
  if (sMainInfo && *sMainInfo) DrawMainInfo(_Dc, x, sMainInfo);
  const char* sText = pObj->GetStrParam(QSP_COMMENT);
  // The designer's comment goes before the title. With neither, the box stays without text.
  if (!sText || !*sText) {
    qRPGFrameWorkIface* pFW = cast_to<qRPGFrameWorkIface>(m_pQuestServer);
    sText = pFW ? pFW->GetTitle(pObj) : nullptr;
  }
  int line = 0;
  for (std::string_view piece : WrapBoxText(sText ? sText : ""))
    _Dc.TextOut(x + 1, _iY + TEXT_LINE_STEP * line++, piece);

  struct Flag {
    bool set;
    COLORREF colour;
  } flags[] = {{pObj->GetParam(QP_UNNEEDED) != 0, RGB(255, 0, 0)},
               {_pQuest->GetBeginNext(), RGB(0, 0, 255)},
               {pObj->GetParam(QP_ACCOMPLISHED) != 0, RGB(0, 255, 0)},
               {pObj->GetParam(QP_WIN_ON_BEGIN) != 0, RGB(0, 255, 255)},
               {_pQuest->GetUnactualNext(), RGB(59, 150, 100)}};
  for (int i = 0; i < static_cast<int>(std::size(flags)); ++i) {
    // An unset flag still uses up its place, so a dot can be told by its height as well as its
    // colour: the green one lies 16 to 24 pixels below the top of the box.
    if (!flags[i].set) continue;
    plat::mfc::Brush brush;
    brush.CreateSolidBrush(flags[i].colour);
    HGDIOBJ oldBrush = _Dc.SelectObject(brush);
    HGDIOBJ oldPen = _Dc.SelectStockObject(BLACK_PEN);
    _Dc.Ellipse(x + BOX_WIDTH - DOT_SIZE, _iY + i * DOT_SIZE, x + BOX_WIDTH, _iY + i * DOT_SIZE + DOT_SIZE);
    // The brush dies at the end of this round, so it must be selected out first.
    _Dc.SelectObject(oldPen);
    _Dc.SelectObject(oldBrush);
  }
  return x;
}

void qLorewrightWnd::FindMainInfoColumns(const GraphIndex& _Index, int _iX0) {
  // The columns must come out exactly as DrawQuest computes a box's left edge, since DrawMainInfo
  // searches them by that value.
  m_MainInfoColumns.clear();
  m_MainInfoDrawn.clear();
  for (const auto& [q, group] : _Index.groups)
    for (size_t p = 0; p < group.size(); ++p)
      if (const char* s = group[p]->GetMainInfo(false); s && *s)
        m_MainInfoColumns.insert((p == 0 ? _iX0 - STEP_X : _iX0) + group[p]->GetTimeLine() * STEP_X);
}

void qLorewrightWnd::DrawMainInfo(plat::mfc::DC& _Dc, int _iX, std::string_view _sText) {
  // All main infos share one text row: each gets the room up to the next
  // column that has one, and of several in one column the first is shown.
  if (!m_MainInfoDrawn.insert(_iX).second) return;
  auto next = m_MainInfoColumns.upper_bound(_iX);
  if (next != m_MainInfoColumns.end()) {
    // With this column at 100 and the next at 160 there is room for 56 pixels. The last column has
    // no limit.
    int room = *next - _iX - MAIN_INFO_GAP;
    if (_Dc.GetTextExtent(_sText).cx > room) {
      // The longest start of the text that fits.
      size_t lo = 0, hi = _sText.size();
      // Halving works because a longer start is never narrower. A start of lo characters fits, or
      // lo is 0, and one longer than hi does not fit. The middle is rounded up so that lo moves
      // on: with lo 4 and hi 5, rounding down would try 4 forever.
      while (lo < hi) {
        size_t mid = (lo + hi + 1) / 2;
        if (_Dc.GetTextExtent(_sText.substr(0, mid)).cx <= room)
          lo = mid;
        else
          hi = mid - 1;
      }
      _sText = _sText.substr(0, lo);
    }
  }
  if (!_sText.empty()) _Dc.TextOut(_iX, MAIN_INFO_Y, _sText);
}

void qLorewrightWnd::DrawJumpLinks(plat::mfc::DC& _Dc, const GraphIndex& _Index, int _eType) {
  for (const auto& [q, group] : _Index.groups) {
    for (int p = 0; p < static_cast<int>(group.size()); ++p) {
      qQuestIface* pTarget = group[static_cast<size_t>(p)]->GetJump(_eType);
      std::pair<int, int> place;
      POINT from, to;
      // A link whose box or target's box was not drawn has no line.
      if (!_Index.PlaceOf(pTarget, &place) || !GetBox(q, p, &from) || !GetBox(place.first, place.second, &to))
        continue;
      // Both kinds are drawn from left to right in the usual case: a JT_NEXT target lies later and
      // is entered at its left side, while a JT_LINE target lies earlier and is left at its right
      // side.
      if (_eType == JT_NEXT) {
        _Dc.MoveTo(from.x + BOX_WIDTH, from.y + BOX_HEIGHT / 2);
        _Dc.LineTo(to.x, to.y + BOX_HEIGHT / 2);
      } else {
        _Dc.MoveTo(to.x + BOX_WIDTH, to.y + BOX_HEIGHT / 2);
        _Dc.LineTo(from.x, from.y + BOX_HEIGHT / 2);
      }
    }
  }
}

// ---- Input ----

qRPGBaseObject* qLorewrightWnd::HitTest(int _iX, int _iY) {
  if (!m_pQuestServer) return nullptr;
  // The boxes are ordered by quest number and then position: the last quest
  // number with a box under the point wins, and within it the first position.
  int hitQ = 0, hitPos = -1;
  for (const auto& [key, b] : m_Boxes)
    if (key.first != hitQ && b.x <= _iX && _iX <= b.x + BOX_WIDTH && b.y <= _iY && _iY <= b.y + BOX_HEIGHT) {
      hitQ = key.first;
      hitPos = key.second;
    }
  if (hitPos < 0) return nullptr;
  // The boxes date from the last paint but the position is looked up in the server as it is now,
  // so an edit that adds, removes or reorders quests must be followed by a repaint.
  return ToQuest(m_pQuestServer->GetQuest(hitQ, hitPos, true, true));
}

void qLorewrightWnd::InvalidateQuest(qRPGBaseObject* _pQuest) {
  // Does nothing for a quest without a box, so callers can pass the selected or hovered quest even
  // when there is none.
  qRPGQuest* pQuest = cast_to<qRPGQuest>(_pQuest);
  POINT b;
  if (!pQuest || !m_pQuestServer || !GetBox(pQuest->GetQuestNum(), m_pQuestServer->GetSubQuestIndex(pQuest), &b))
    return;
  RECT r{b.x, b.y, b.x + BOX_WIDTH, b.y + BOX_HEIGHT};
  InvalidateRect(&r, true);
}

void qLorewrightWnd::InvalidateDragLine() {
  qRPGQuest* pSel = cast_to<qRPGQuest>(m_pSelectedQuest.get());
  POINT b;
  if (m_DragPoint.x < 1 || m_DragPoint.y < 1 || !pSel || !m_pQuestServer ||
      !GetBox(pSel->GetQuestNum(), m_pQuestServer->GetSubQuestIndex(pSel), &b))
    return;
  RECT r{std::min<int>(b.x, m_DragPoint.x), std::min<int>(b.y, m_DragPoint.y), std::max<int>(b.x, m_DragPoint.x),
         std::max<int>(b.y, m_DragPoint.y)};
  // A level or upright line spans a rectangle without height or width, which would redraw nothing;
  // the right and bottom edges are also outside a rectangle.
  plat::InflateRect(&r, 1, 1);
  InvalidateRect(&r, true);
}

void qLorewrightWnd::ClearDragLine() {
  // The old line has to be invalidated while its end point is still known.
  InvalidateDragLine();
  m_DragPoint = POINT{0, 0};
}

void qLorewrightWnd::Select(qRPGBaseObject* _pQuest) {
  // The old box is invalidated before the selection changes, as it can't be reached through
  // m_pSelectedQuest afterwards.
  InvalidateQuest(m_pSelectedQuest.get());
  m_pSelectedQuest.Set(_pQuest);
  InvalidateQuest(_pQuest);
  m_PropWnd.FillFromQuest(_pQuest, true);
}

void qLorewrightWnd::OnMouseMove(UINT _nFlags, POINT _Pt) {
  Default();
  qRPGBaseObject* pHit = HitTest(_Pt.x, _Pt.y);
  if (pHit != m_pHoverQuest.get()) {
    InvalidateQuest(m_pHoverQuest.get());
    m_pHoverQuest.Set(pHit);
    InvalidateQuest(pHit);
  }
  if (m_pSelectedQuest.get() && (_nFlags & MK_LBUTTON)) {
    // Called once with the old end point, to wipe the previous line, and once with the new one, to
    // draw the next.
    InvalidateDragLine();
    m_DragPoint = _Pt;
    InvalidateDragLine();
  } else {
    // Also removes a line whose button was released outside the view, where OnLButtonUp did not
    // see it.
    ClearDragLine();
  }
}

void qLorewrightWnd::OnLButtonDown(UINT, POINT _Pt) {
  Default();
  // Key messages go to the window with the focus, and OnKeyDown needs them.
  if (plat::GetFocus() != m_hWnd) SetFocus();
  qRPGBaseObject* pHit = HitTest(_Pt.x, _Pt.y);
  if (!pHit) return;
  if (!m_bGetQuestMode) {
    Select(pHit);
    return;
  }
  qRPGQuest* pQuest = cast_to<qRPGQuest>(pHit);
  // The picked numbers are stored before the message goes out: SendMessage returns only after the
  // main window has told the host, which may ask for them through GetCustomData meanwhile.
  m_iPickedQuestNum = pQuest ? pQuest->GetQuestNum() : 0;
  m_iPickedSubQuestNum = pQuest ? pQuest->GetSubQuestNum() : 0;
  // The main window's Cancel tells the host and hides the window.
  if (HWND hMain = GetParentHwnd()) plat::SendMessage(hMain, WM_COMMAND, MAKEWPARAM(667, BN_CLICKED), 0);
}

void qLorewrightWnd::OnLButtonUp(UINT, POINT _Pt) {
  Default();
  ClearDragLine();
  qRPGQuest* pSel = cast_to<qRPGQuest>(m_pSelectedQuest.get());
  if (!pSel) return;
  qRPGQuest* pHit = cast_to<qRPGQuest>(HitTest(_Pt.x, _Pt.y));
  if (pHit && pHit != pSel) {
    int eType = pSel->GetTimeLine() > pHit->GetTimeLine() ? JT_LINE : JT_NEXT;
    if (pSel->SetJump(eType, pHit, true)) Invalidate(false);
  }
  InvalidateQuest(pSel);
}

void qLorewrightWnd::OnRButtonDown(UINT, POINT _Pt) {
  Default();
  qRPGQuest* pHit = cast_to<qRPGQuest>(HitTest(_Pt.x, _Pt.y));
  if (!pHit) return;
  // One click clears one link: JT_LINE while there is one, and JT_NEXT otherwise.
  pHit->SetJump(pHit->GetJump(JT_LINE) ? JT_LINE : JT_NEXT, nullptr, false);
  Invalidate(false);
}

void qLorewrightWnd::OnRButtonUp(UINT, POINT _Pt) {
  Default();
  if (!m_pQuestServer) return;
  // Only a release in the gap left of a grid column counts.
  int d = _Pt.x - 10 - m_iSlideX;
  if (d < 0 || d % STEP_X <= BOX_WIDTH) return;
  // The number of the gap is the time line of its level. A release where a level stands deletes
  // it, elsewhere it makes one, and gap 0 does neither.
  int t = d / STEP_X;
  bool bDeleted = false;
  for (int i = 0; i < m_pQuestServer->GetLevelCount() && t != 0; ++i) {
    qQuestIface* pLevel = m_pQuestServer->GetLevel(i);
    if (!LW_VERIFY(pLevel, LT_CRIT, "buf")) continue;
    if (pLevel->GetTimeLine() == t) {
      m_pQuestServer->DeleteQuest(pLevel);
      bDeleted = true;
      break;
    }
  }
  if (!bDeleted && t != 0) m_pQuestServer->NewLevel(t);
  Invalidate(false);
  FillLevelsTab();
}

qQuestIface* qLorewrightWnd::MakeMainQuest() {
  qQuestIface* pMain = m_pQuestServer->NewQuest(GetCurLevelNum());
  if (pMain) pMain->SetLevelNum(GetCurLevelNum());
  FillQuestsTab();
  Invalidate(true);
  return pMain;
}

void qLorewrightWnd::OnLButtonDblClk(UINT, POINT _Pt) {
  Default();
  if (!m_pQuestServer) return;
  if (qRPGBaseObject* pHit = HitTest(_Pt.x, _Pt.y)) {
    Select(pHit);
    m_PropWnd.ShowWindow(m_pSelectedQuest.get() ? SW_SHOW : SW_HIDE);
    return;
  }
  // The level tabs take the top 25 pixels. Empty space below ORIGIN_Y makes a subquest, the strip
  // under the tabs a main quest.
  if (_Pt.y > ORIGIN_Y)
    MakeSubQuestAt(_Pt.x, _Pt.y);
  else if (_Pt.y > 25 && _Pt.y <= 50)
    MakeMainQuest();
}

void qLorewrightWnd::MakeSubQuestAt(int _iX, int _iY) {
  // Looks along the clicked row, one column at a time, for the nearest quest on either side, and
  // counts the steps to it. A main quest on the left ends the search but gets no link to the new
  // quest.
  qRPGQuest* pLeft = nullptr;
  int stepsL = 0;
  for (int x = _iX; x > m_iMinX;) {
    x -= STEP_X;
    ++stepsL;
    if (qRPGQuest* pHit = cast_to<qRPGQuest>(HitTest(x, _iY))) {
      if (pHit->GetSubQuestNum() != 0) pLeft = pHit;
      break;
    }
  }
  qRPGQuest* pRight = nullptr;
  int stepsR = 0;
  for (int x = _iX; x < m_iMaxX;) {
    x += STEP_X;
    ++stepsR;
    if ((pRight = cast_to<qRPGQuest>(HitTest(x, _iY)))) break;
  }
  // A quest number with room for a subquest: one that has its main quest and
  // nothing more, or else a new one.
  int q = 0;
  for (int n : m_pQuestServer->QuestNumbers())
    if (m_pQuestServer->GetSubQuestCount(n) <= 1 && m_pQuestServer->GetQuest(n, 0, false, false)) {
      q = n;
      break;
    }
  // A neighbour's quest number takes precedence over the one found above, and the left neighbour
  // over the right.
  if (pLeft)
    q = pLeft->GetQuestNum();
  else if (pRight)
    q = pRight->GetQuestNum();
  if (!q) {
    qQuestIface* pMain = MakeMainQuest();
    if (!pMain) return;
    q = pMain->GetQuestNum();
  }
  qQuestIface* pNew = m_pQuestServer->NewSubQuest(GetCurLevelNum(), q);
  if (!pNew) return;
  if (pLeft) {
    // The new quest's time line is counted from its neighbour. Two columns right of a quest at 2
    // and three left of one at 7 both give 4; with two neighbours the value from the right is the
    // one that stays.
    pNew->SetTimeLine(pLeft->GetTimeLine() + stepsL);
    pLeft->SetJump(JT_NEXT, pNew, true);
  } else if (stepsL > 0) {
    pNew->SetTimeLine(stepsL - 1);
  }
  if (pRight) {
    pNew->SetTimeLine(pRight->GetTimeLine() - stepsR);
    pNew->SetJump(JT_NEXT, pRight, true);
  }
  m_pSelectedQuest.Set(ToQuest(pNew));
  Invalidate(false);
}

void qLorewrightWnd::OnKeyDown(UINT _nChar, UINT, UINT) {
  Default();
  qRPGQuest* pSel = cast_to<qRPGQuest>(m_pSelectedQuest.get());
  if (!pSel || !m_pQuestServer) return;
  if (_nChar == static_cast<UINT>(VK_DELETE)) {
    // A main quest is not deleted by key.
    if (pSel->GetSubQuestNum() != 0) {
      m_pQuestServer->DeleteQuest(pSel);
      // The holder must have let go of the quest during the deletion, since later messages and the
      // next paint use it without asking the server.
      LW_VERIFY(m_pSelectedQuest.get() == nullptr, LT_CRIT, "buf && m_pSelectedQuest.get() == 0");
      Invalidate(false);
    }
  } else if (_nChar == static_cast<UINT>(VK_LEFT) || _nChar == 'A') {
    int t = pSel->GetTimeLine() - 1;
    // The value from GetMaxPrevTimeLine must stay below the new time line: with 2 there, a quest
    // at 3 does not move, as 2 < 2 fails.
    if (t >= 0 && m_pQuestServer->GetMaxPrevTimeLine(pSel) < t) {
      pSel->SetTimeLine(t);
      Invalidate(false);
    }
  } else if (_nChar == static_cast<UINT>(VK_RIGHT) || _nChar == 'D') {
    int t = pSel->GetTimeLine() + 1;
    qQuestIface* pNext = pSel->GetJump(JT_NEXT);
    // The next quest must stay later than this one. With this quest at 3 and the next at 4, room
    // is made from 4 on before the move.
    if (pNext && pNext->GetTimeLine() <= t) ShiftTimeLinesFrom(t);
    // Set outright and not raised by one, because the shift may have moved this quest already.
    pSel->SetTimeLine(t);
    Invalidate(false);
  }
}

void qLorewrightWnd::ShiftTimeLinesFrom(int _iTimeLine) {
  if (!m_pQuestServer) return;
  // Moves whatever stands at _iTimeLine - 1 or later by one column. For 4, levels and quests at 3
  // go to 4 and those at 4 go to 5, so the distances among them stay the same.
  for (int i = 0; i < m_pQuestServer->GetLevelCount(); ++i)
    if (qQuestIface* pLevel = m_pQuestServer->GetLevel(i))
      if (pLevel->GetTimeLine() + 1 >= _iTimeLine) pLevel->SetTimeLine(pLevel->GetTimeLine() + 1);
  for (qRPGQuest* pQuest : m_pQuestServer->QuestsByNumber())
    if (pQuest->GetTimeLine() + 1 >= _iTimeLine) pQuest->SetTimeLine(pQuest->GetTimeLine() + 1);
  Invalidate(false);
}

// ---- Tabs ----

void qLorewrightWnd::FillLevelsTab() {
  m_aLevelTabId.clear();
  m_LevelTab.DeleteAllItems();
  if (!m_pQuestServer) return;
  std::vector<int> aTimeLines;
  m_LevelTab.InsertItem(0, "01");
  m_aLevelTabId.push_back(0);
  aTimeLines.push_back(0);
  int k = 0;
  for (int i = 0; i < m_pQuestServer->GetLevelCount(); ++i) {
    qQuestIface* pLevel = m_pQuestServer->GetLevel(i);
    if (!LW_VERIFY(pLevel, LT_CRIT, "buf")) continue;
    if (pLevel->GetTimeLine() == 0) continue;  // "01" stands for it
    ++k;
    char sLabel[16];
    std::snprintf(sLabel, sizeof sLabel, "%.2d", k + 1);
    m_LevelTab.InsertItem(i, sLabel);
    // An id is kept instead of a pointer because the level may be deleted while its tab is still
    // there; OnLevelTabChange looks it up again.
    m_aLevelTabId.push_back(ToQuest(pLevel)->GetId());
    aTimeLines.push_back(pLevel->GetTimeLine());
  }
  // Sorted by time line: the largest of entries 0..j moves to place j, the
  // earliest of equal ones, and entry j stays on a tie.
  for (int j = static_cast<int>(aTimeLines.size()) - 1; j >= 0; --j) {
    int iMax = j;
    for (int i = 0; i < j; ++i)
      if (aTimeLines[static_cast<size_t>(i)] > aTimeLines[static_cast<size_t>(iMax)]) iMax = i;
    std::swap(aTimeLines[static_cast<size_t>(iMax)], aTimeLines[static_cast<size_t>(j)]);
    std::swap(m_aLevelTabId[static_cast<size_t>(iMax)], m_aLevelTabId[static_cast<size_t>(j)]);
  }
  FillQuestsTab();
}

void qLorewrightWnd::FillQuestsTab() {
  m_QuestTab.DeleteAllItems();
  if (!m_pQuestServer) return;
  // Maps the place of a tab to its quest number, as the two differ once there is a gap in the
  // numbering: numbers 1 and 4 stand at places 0 and 1.
  m_aQuestTabNum.clear();
  for (int n : m_pQuestServer->QuestNumbers()) {
    if (!LW_VERIFY(m_pQuestServer->GetQuest(n, 0, false, false), LT_CRIT, "quest")) continue;
    m_QuestTab.InsertItem(static_cast<int>(m_aQuestTabNum.size()), std::to_string(n).c_str());
    m_aQuestTabNum.push_back(n);
  }
}

int qLorewrightWnd::GetSelectedQuestNum() {
  int sel = m_QuestTab.GetCurSel();
  return sel >= 0 && sel < static_cast<int>(m_aQuestTabNum.size()) ? m_aQuestTabNum[static_cast<size_t>(sel)] : 0;
}

void qLorewrightWnd::OnQuestTabChange(NMHDR*, LRESULT*) { Invalidate(false); }

void qLorewrightWnd::OnLevelTabChange(NMHDR*, LRESULT*) {
  FillQuestsTab();
  int sel = m_LevelTab.GetCurSel();
  if (sel < 0 || sel >= static_cast<int>(m_aLevelTabId.size())) return;
  int t = 0;
  int id = m_aLevelTabId[static_cast<size_t>(sel)];
  qRPGFrameWorkIface* pFW = cast_to<qRPGFrameWorkIface>(m_pQuestServer);
  if (id && pFW) {
    if (qRPGBaseObject* pObj = pFW->FindById(id)) {
      qQuestIface* pLevel = cast_to<qQuestIface>(pObj);
      // Slides to one column before the level, so that its line is in view with some space to the
      // left: a level at 5 slides by 4 columns. The first tab has id 0 and goes back to the start.
      if (LW_VERIFY(pLevel, LT_CRIT, "buf")) t = std::max(0, pLevel->GetTimeLine() - 1);
    }
  }
  SetSlideX(-t * STEP_X);
}

// ---- Sliding ----

void qLorewrightWnd::SetSlideX(int _iX) {
  // The extent is 0 until something has been drawn, and the position below is divided by it.
  if (!LW_VERIFY(m_iMaxX != 0, LT_CRIT, "m_iMaxX")) return;
  StoreSlidePos(-_iX * SCROLL_RANGE / m_iMaxX);
}

void qLorewrightWnd::StoreSlidePos(int _iPos) {
  m_HScroll.SetScrollPos(_iPos, true);
  // The slide is computed back from the bar's position and so is rounded to it. Were SCROLL_RANGE
  // 100 and the extent 1230, a wish for -300 would become position 24 and then a slide of -295.
  m_iSlideX = -(m_iMaxX * _iPos) / SCROLL_RANGE;
  REGISTRY(REGISTRY_PATH).SetInt(SLIDE_VALUE, m_iSlideX);
  Invalidate(false);
}

int qLorewrightWnd::ScrollTarget(plat::mfc::ScrollBar& _Bar, UINT _nSBCode, UINT _nPos, int _iStep) {
  int lo = 0, hi = 0;
  _Bar.GetScrollRange(&lo, &hi);
  // The limit replaces the end of the range, since a bar with a page size stops short of that end.
  hi = _Bar.GetScrollLimit();
  int cur = _Bar.GetScrollPos();
  // The codes for up and down have the same values in Windows as those for left and right, so one
  // switch serves both bars.
  switch (_nSBCode) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
      // A step that would pass the end is dropped and not shortened: at 5 with a step of 10 the
      // bar stays at 5, and dragging the thumb covers the rest.
      if (cur - _iStep >= lo) cur -= _iStep;
      break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
      if (cur + _iStep <= hi) cur += _iStep;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: cur = static_cast<int>(_nPos); break;
    case SB_LEFT: cur = lo; break;
    case SB_RIGHT: cur = hi; break;
    default: break;
  }
  return cur;
}

void qLorewrightWnd::OnHScroll(UINT _nSBCode, UINT _nPos, plat::mfc::Window*) {
  // One grid column expressed in bar units: with columns of 60, an extent of 1200 and a range of
  // 100 it is 5. With nothing drawn, 1 avoids a division by zero.
  int step = m_iMaxX ? STEP_X * SCROLL_RANGE / m_iMaxX : 1;
  StoreSlidePos(ScrollTarget(m_HScroll, _nSBCode, _nPos, step));
  Default();
}

void qLorewrightWnd::OnVScroll(UINT _nSBCode, UINT _nPos, plat::mfc::Window*) {
  int step = m_iMaxY ? STEP_Y * SCROLL_RANGE / m_iMaxY : 1;
  int cur = ScrollTarget(m_VScroll, _nSBCode, _nPos, step);
  m_VScroll.SetScrollPos(cur, true);
  // Unlike the horizontal slide this one is not written to the registry.
  m_iSlideY = -(m_iMaxY * cur) / SCROLL_RANGE;
  Invalidate(false);
  Default();
}

}  // namespace lw
