// qLorewrightWnd: the quest graph view, the child window that fills the main
// window above its buttons. It works on the main window's framework and quest
// server (it owns neither) and holds the quest-picking mode and the numbers of
// the quest picked in it.
#pragma once

#include "platform/mfc/window.h"

namespace lw {

class qRPGFrameWork;
class qQuestServer;

class qLorewrightWnd : public plat::mfc::Window {
 public:
  qLorewrightWnd() = default;
  ~qLorewrightWnd() override = default;

  void SetFramework(qRPGFrameWork* _pFW) { m_pRPGFrameWork = _pFW; }
  void SetQuestServer(qQuestServer* _pQS) { m_pQuestServer = _pQS; }
  qRPGFrameWork* GetFramework() const { return m_pRPGFrameWork; }
  qQuestServer* GetQuestServer() const { return m_pQuestServer; }

  // Registers the view's class and creates the view as a visible child of
  // the parent with the rectangle and id 0. False when creation failed.
  BOOL Create(const RECT& _Rect, HWND _hParent);

  // Quest-picking mode: a click on a quest picks it for the host.
  void SetGetQuestMode(int _bFlag) { m_bGetQuestMode = _bFlag; }
  int GetGetQuestMode() const { return m_bGetQuestMode; }
  int GetPickedQuestNum() const { return m_iPickedQuestNum; }
  int GetPickedSubQuestNum() const { return m_iPickedSubQuestNum; }

  static constexpr const char* WINDOW_NAME = "qLorewrightWnd";

 private:
  qRPGFrameWork* m_pRPGFrameWork = nullptr;
  qQuestServer* m_pQuestServer = nullptr;
  int m_iMaxX = 0;  // largest box or level-line x of the last paint, without the slide
  int m_iMaxY = 0;  // largest box y of the last paint, without the slide
  int m_iMinX = 0;  // smallest box x of the last paint, on screen
  POINT m_DragPoint{0, 0};  // end of the link line being dragged; (0, 0) = none
  int m_iSlideX = 0;  // horizontal slide in pixels (0 or negative)
  int m_iSlideY = 0;  // vertical slide in pixels (0 or negative)
  int m_bGetQuestMode = 0;
  int m_iPickedQuestNum = 0;
  int m_iPickedSubQuestNum = 0;
};

}  // namespace lw
