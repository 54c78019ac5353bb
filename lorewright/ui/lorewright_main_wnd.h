// qLorewrightMainWnd: the quest editor's main window, which the host opens
// through the library's exports. Building it loads every data file the quest
// editor needs into a fresh framework and quest server; OK writes
// "levels.cfg" and the mission texts back; OK and Cancel tell the host window
// with the command 666 and hide the window.
#pragma once

#include "lorewright/ui/lorewright_wnd.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/window.h"

namespace lw {

class qRPGFrameWork;
class qQuestServer;

class qLorewrightMainWnd : public plat::mfc::Dialog {
 public:
  // The buttons' ids, and the command the host receives (in both words of
  // its wParam) after OK, Cancel or a pick.
  static constexpr UINT ID_OK = 666;
  static constexpr UINT ID_CANCEL = 667;
  static constexpr WORD NOTIFY_HOST = 666;
  static constexpr const char* CAPTION = "Lorewright";
  // The data files, relative to the working directory.
  static constexpr const char* GAME_INI = "TarnHavoc.cfg";
  static constexpr const char* LEVELS_FILE = "levels.cfg";
  static constexpr const char* MISSION_SAVE_FILE = "Text/mission.txt";

  // Loads the game data; makes no window.
  qLorewrightMainWnd();
  ~qLorewrightMainWnd() override;

  // Registers the class and creates the window with its children, centred on
  // its parent or owner and shown. Nonzero on success.
  BOOL Create(HWND _hParent, bool _bTopMost);

  void LoadGameData();
  void ReleaseData();
  void ReloadGameData();
  void InitLayout();
  void RecalcLayout(int _iWidth, int _iHeight);
  void RefreshViews(BOOL _bErase);
  void SetGetQuestMode(int _iFlag);
  void GetCustomData(int* _pQuestNum, int* _pSubQuestNum);

  qRPGFrameWork* GetFramework() const { return m_pRPGFrameWork; }
  qQuestServer* GetQuestServer() const { return m_pQuestServer; }
  qLorewrightWnd& GetQuestWnd() { return m_QuestWnd; }
  plat::mfc::Button& GetOkButton() { return m_OkButton; }
  plat::mfc::Button& GetCancelButton() { return m_CancelButton; }

  // Command 666: saves, tells the host, hides. A save that fails is shown to
  // the designer and the window stays open without telling the host.
  void OnOK() override;
  // Command 667 (and a pick in quest-picking mode): tells the host and hides.
  void OnCancel() override;

 protected:
  void OnSize(UINT _nType, int _cx, int _cy);
  void OnShowWindow(BOOL _bShow, UINT _nStatus);

 private:
  BOOL CreateWindowAndChildren(const char* _sClass, HWND _hParent, bool _bTopMost);
  // Sends the host the command 666 (synchronously) and hides the window.
  void NotifyHostAndHide();

  qRPGFrameWork* m_pRPGFrameWork = nullptr;
  qQuestServer* m_pQuestServer = nullptr;
  qLorewrightWnd m_QuestWnd;
  plat::mfc::Button m_OkButton;
  plat::mfc::Button m_CancelButton;

  GW_DECLARE_MESSAGE_MAP()
};

// The library's one main window (null when there is none), and whether the
// next main window floats above other windows (true until the host says not).
extern qLorewrightMainWnd* g_pMainWnd;
extern bool g_bTopMost;

}  // namespace lw
