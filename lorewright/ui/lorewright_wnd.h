// qLorewrightWnd: the quest graph view, the child window that fills the main
// window above its buttons. It draws every quest as a box on a grid whose
// columns are time-line steps, one band of rows per quest number, with the
// NextQuests and LineQuests links between the boxes and a line where each
// level begins. It works on the main window's framework and quest server (it
// owns neither) and holds the quest-picking mode and the numbers of the quest
// picked in it.
#pragma once

#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/ui/quest_prop_wnd.h"
#include "lorewright/utils/ref_object.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/window.h"

namespace lw {

class qQuestIface;
class qRPGQuest;
class qRPGFrameWork;
class qQuestServer;

class qLorewrightWnd : public plat::mfc::Window {
 public:
  // The layout: boxes of 50 by 40 pixels, a time-line step of 68 pixels (50
  // of box, 18 of gap), rows 56 pixels apart, the grid's origin at (78, 65).
  static constexpr int BOX_WIDTH = 50;
  static constexpr int BOX_HEIGHT = 40;
  static constexpr int STEP_X = 68;
  static constexpr int STEP_Y = 56;
  static constexpr int ORIGIN_X = 78;
  static constexpr int ORIGIN_Y = 65;
  static constexpr int MAIN_INFO_Y = 35;  // the main info texts' row, which the slide does not move
  static constexpr UINT ID_QUEST_TAB = 700;
  static constexpr UINT ID_LEVEL_TAB = 701;
  static constexpr UINT ID_HSCROLL = 123;
  static constexpr UINT ID_VSCROLL = 124;
  static constexpr int SCROLL_RANGE = 1000;
  static constexpr const char* WINDOW_NAME = "qLorewrightWnd";

  qLorewrightWnd() = default;
  ~qLorewrightWnd() override = default;

  // Both go to the property window too.
  void SetFramework(qRPGFrameWork* _pFW) {
    m_pRPGFrameWork = _pFW;
    m_PropWnd.SetFramework(_pFW);
  }
  void SetQuestServer(qQuestServer* _pQS) {
    m_pQuestServer = _pQS;
    m_PropWnd.SetQuestServer(_pQS);
  }
  qRPGFrameWork* GetFramework() const { return m_pRPGFrameWork; }
  qQuestServer* GetQuestServer() const { return m_pQuestServer; }

  // Registers the view's class and creates the view as a visible child of
  // the parent with the rectangle and id 0, with its tabs and scroll bars.
  // False when the view's window could not be made.
  BOOL Create(const RECT& _Rect, HWND _hParent);

  // Quest-picking mode: a click on a quest picks it for the host.
  void SetGetQuestMode(int _bFlag) { m_bGetQuestMode = _bFlag; }
  int GetGetQuestMode() const { return m_bGetQuestMode; }
  int GetPickedQuestNum() const { return m_iPickedQuestNum; }
  int GetPickedSubQuestNum() const { return m_iPickedSubQuestNum; }

  // Lays out and draws the whole graph into the device, whose drawing area is
  // width by height pixels (the paint handler draws into a memory bitmap).
  void DrawGraph(plat::mfc::DC& _Dc, int _iWidth, int _iHeight);
  // The top-left corner of the box drawn for (quest number, position) in the
  // last paint; false when none was drawn.
  bool GetBox(int _iQuestNum, int _iPos, POINT* _pBox) const;
  int GetMaxX() const { return m_iMaxX; }
  int GetMaxY() const { return m_iMaxY; }
  int GetMinX() const { return m_iMinX; }
  int GetSlideX() const { return m_iSlideX; }
  int GetSlideY() const { return m_iSlideY; }
  void SetSlide(int _iSlideX, int _iSlideY) {
    m_iSlideX = _iSlideX;
    m_iSlideY = _iSlideY;
  }
  void SetSelectedQuest(qRPGBaseObject* _pQuest) { m_pSelectedQuest.Set(_pQuest); }
  void SetHoverQuest(qRPGBaseObject* _pQuest) { m_pHoverQuest.Set(_pQuest); }
  plat::mfc::ScrollBar& GetHScroll() { return m_HScroll; }
  plat::mfc::ScrollBar& GetVScroll() { return m_VScroll; }
  plat::mfc::TabControl& GetLevelTab() { return m_LevelTab; }
  plat::mfc::TabControl& GetQuestTab() { return m_QuestTab; }
  qQuestPropWnd& GetPropWnd() { return m_PropWnd; }
  qRPGBaseObject* GetSelectedQuest() const { return m_pSelectedQuest.get(); }
  qRPGBaseObject* GetHoverQuest() const { return m_pHoverQuest.get(); }
  POINT GetDragPoint() const { return m_DragPoint; }

  // Every quest the view creates carries this level number.
  static int GetCurLevelNum() { return 1; }
  // The base object of the quest whose box of the last paint holds the point;
  // the highest quest number wins, and within it the lowest position.
  qRPGBaseObject* HitTest(int _iX, int _iY);
  void InvalidateQuest(qRPGBaseObject* _pQuest);
  void InvalidateDragLine();
  void ClearDragLine();
  // Moves every level and quest whose time line + 1 is at least _iTimeLine
  // one step right.
  void ShiftTimeLinesFrom(int _iTimeLine);
  void FillLevelsTab();
  void FillQuestsTab();
  // Slides the graph so that _iX is its left edge, as a share of the extent.
  void SetSlideX(int _iX);
  // Moves the horizontal bar to the position and the graph with it, and keeps
  // the slide in the settings store.
  void StoreSlidePos(int _iPos);
  int GetSelectedQuestNum();

  // Where the slide is kept between runs.
  static constexpr const char* REGISTRY_PATH = "SOFTWARE\\Pellwick\\LWright";
  static constexpr const char* SLIDE_VALUE = "m_iSlideX";

 protected:
  void OnPaint();
  void OnSize(UINT _nType, int _cx, int _cy);
  void OnMouseMove(UINT _nFlags, POINT _Pt);
  void OnLButtonDown(UINT _nFlags, POINT _Pt);
  void OnLButtonDblClk(UINT _nFlags, POINT _Pt);
  void OnRButtonDown(UINT _nFlags, POINT _Pt);
  void OnLButtonUp(UINT _nFlags, POINT _Pt);
  void OnRButtonUp(UINT _nFlags, POINT _Pt);
  void OnKeyDown(UINT _nChar, UINT _nRepCnt, UINT _nFlags);
  void OnQuestTabChange(NMHDR* _pHeader, LRESULT* _pResult);
  void OnLevelTabChange(NMHDR* _pHeader, LRESULT* _pResult);
  void OnHScroll(UINT _nSBCode, UINT _nPos, plat::mfc::Window* _pScrollBar);
  void OnVScroll(UINT _nSBCode, UINT _nPos, plat::mfc::Window* _pScrollBar);

 private:
  // The bar's position after a scroll code, within its range.
  static int ScrollTarget(plat::mfc::ScrollBar& _Bar, UINT _nSBCode, UINT _nPos, int _iStep);
  // Selects the quest, repaints the old and the new selection, and shows the
  // quest in the property window after storing the edits of the quest shown
  // before.
  void Select(qRPGBaseObject* _pQuest);
  // A new main quest at the view's level number; the quest tabs follow.
  qQuestIface* MakeMainQuest();
  void MakeSubQuestAt(int _iX, int _iY);
  // The quests of one paint by quest number in position order, and the
  // (quest number, position) of each: made by one walk of the quest server.
  struct GraphIndex {
    std::map<int, std::vector<qRPGQuest*>> groups;
    std::map<const qRPGQuest*, std::pair<int, int>> places;
    bool PlaceOf(const qQuestIface* _pQuest, std::pair<int, int>* _pPlace) const;
  };
  GraphIndex MakeIndex();
  int DrawQuestTree(plat::mfc::DC& _Dc, const GraphIndex& _Index, int _iQuestNum, int _iX0, int _iY);
  int FindFreeRow(int _iMinX, int _iMaxX, int _iY, int _iYStart) const;
  int DrawQuest(plat::mfc::DC& _Dc, qQuestIface* _pQuest, int _iBaseX, int _iY);
  void DrawJumpLinks(plat::mfc::DC& _Dc, const GraphIndex& _Index, int _eType);
  // The box columns of the quests that have a main info text.
  void FindMainInfoColumns(const GraphIndex& _Index, int _iX0);
  void DrawMainInfo(plat::mfc::DC& _Dc, int _iX, std::string_view _sText);
  void RecordBox(int _iQuestNum, int _iPos, int _iX, int _iY);

  qRPGFrameWork* m_pRPGFrameWork = nullptr;
  qQuestServer* m_pQuestServer = nullptr;
  // The boxes of the last paint by (quest number, position); a box that was
  // not drawn is not there.
  std::map<std::pair<int, int>, POINT> m_Boxes;
  // For each box x of the last paint, the largest box y at it: the row search
  // looks up the columns of a chain's extent instead of every box.
  std::map<int, int> m_ColumnBottom;
  // Of this paint: the columns with a main info text, and those drawn.
  std::set<int> m_MainInfoColumns;
  std::set<int> m_MainInfoDrawn;
  int m_iMaxX = 0;  // largest box or level-line x of the last paint, without the slide
  int m_iMaxY = 0;  // largest box y of the last paint, without the slide
  int m_iMinX = 0;  // smallest box x of the last paint, on screen
  iref<qRPGBaseObject> m_pSelectedQuest;
  iref<qRPGBaseObject> m_pHoverQuest;
  POINT m_DragPoint{0, 0};  // end of the link line being dragged; (0, 0) = none
  plat::mfc::TabControl m_QuestTab;
  plat::mfc::TabControl m_LevelTab;
  plat::mfc::ScrollBar m_HScroll;
  plat::mfc::ScrollBar m_VScroll;
  qQuestPropWnd m_PropWnd;
  std::vector<int> m_aQuestTabNum;  // quest number of each tab of m_QuestTab
  std::vector<int> m_aLevelTabId;   // object id behind each tab of m_LevelTab, 0 for the first
  int m_iSlideX = 0;  // horizontal slide in pixels (0 or negative)
  int m_iSlideY = 0;  // vertical slide in pixels (0 or negative)
  int m_bGetQuestMode = 0;
  int m_iPickedQuestNum = 0;
  int m_iPickedSubQuestNum = 0;

  GW_DECLARE_MESSAGE_MAP()
};

}  // namespace lw
