#include "lorewright/ui/lorewright_main_wnd.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/foundation/file_utils.h"
#include "engine/foundation/ini_file.h"
#include "lorewright/dialog/dialog_server.h"
#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/quest/quest_server.h"
#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/utils/assert.h"
#include "lorewright/utils/log_console.h"
#include "platform/base/hooks.h"
#include "platform/mfc/module_state.h"
#include "platform/win/cursor.h"
#include "platform/win/gdi.h"
#include "platform/win/window.h"

namespace lw {

qLorewrightMainWnd* g_pMainWnd = nullptr;
bool g_bTopMost = true;

namespace {

// The files the framework reads, in this order, and then those the quest
// server reads (levels, their texts, the survival objects).
constexpr const char* FRAMEWORK_FILES[] = {"text\\skills_text.txt", "Weapon.cfg",         "text\\ranks.txt",
                                           "text\\Heroes.txt",      "text\\Weapon.txt",   "text\\Skils.txt",
                                           "text\\MouseTips.txt"};
constexpr const char* QUEST_FILES[] = {"levels.cfg", "text\\mission.txt", "Survive.cfg"};

}  // namespace

GW_BEGIN_MESSAGE_MAP(qLorewrightMainWnd, plat::mfc::Dialog)
  GW_ON_COMMAND(qLorewrightMainWnd::ID_OK, OnOK)
  GW_ON_COMMAND(qLorewrightMainWnd::ID_CANCEL, OnCancel)
  GW_ON_WM_SIZE()
  GW_ON_WM_SHOWWINDOW()
GW_END_MESSAGE_MAP()

qLorewrightMainWnd::qLorewrightMainWnd() { LoadGameData(); }

qLorewrightMainWnd::~qLorewrightMainWnd() {
  // The window goes before the data it shows.
  DestroyWindow();
  delete g_pDlgSrv;
  g_pDlgSrv = nullptr;
  ReleaseData();
  if (g_pMainWnd == this) g_pMainWnd = nullptr;
  // The buttons, the graph view and the base go with the members.
}

void qLorewrightMainWnd::LoadGameData() {
  INI_FILE ini(GetCurrentDir() + "\\" + GAME_INI);
  if (!g_pDlgSrv) g_pDlgSrv = new qDlgSrv();
  // The dialog server makes the console when there is none; one console is
  // enough for the library.
  if (!g_pLogConsole) CreateLogConsole(&g_pLogConsole);
  g_pDlgSrv->Load(ini.IniGetString("game", "Dialogs", ""));

  qRPGFrameWorkIface* pFW = nullptr;
  CreateRPGFrameWork(&pFW);
  qQuestServerIface* pQS = nullptr;
  CreateQuestServer(&pQS);
  // The factories make exactly these classes.
  m_pRPGFrameWork = static_cast<qRPGFrameWork*>(pFW);
  m_pQuestServer = static_cast<qQuestServer*>(pQS);
  qIniParserIface* pParser = nullptr;
  CreateIniParser(&pParser);
  if (pParser && m_pRPGFrameWork && m_pQuestServer) {
    pParser->SetMainFramework(m_pRPGFrameWork);
    pParser->SetTargetFramework(m_pRPGFrameWork);
    for (const char* sFile : FRAMEWORK_FILES) pParser->LoadFile(sFile);
    // Levels, quests and their texts live in the quest server; their item
    // names are looked up in the main framework.
    pParser->SetMainFramework(m_pRPGFrameWork);
    pParser->SetTargetFramework(cast_to<qRPGFrameWorkIface>(m_pQuestServer));
    for (const char* sFile : QUEST_FILES) pParser->LoadFile(sFile);
  }
  m_QuestWnd.SetFramework(m_pRPGFrameWork);
  m_QuestWnd.SetQuestServer(m_pQuestServer);
  if (pParser) pParser->Destroy();
}

void qLorewrightMainWnd::ReleaseData() {
  if (m_pRPGFrameWork) m_pRPGFrameWork->Destroy();
  if (m_pQuestServer) m_pQuestServer->Destroy();
  if (g_pLogConsole) g_pLogConsole->Destroy();
  // Nothing may reach the destroyed objects through these pointers.
  m_pRPGFrameWork = nullptr;
  m_pQuestServer = nullptr;
  g_pLogConsole = nullptr;
  m_QuestWnd.SetFramework(nullptr);
  m_QuestWnd.SetQuestServer(nullptr);
}

void qLorewrightMainWnd::ReloadGameData() {
  ReleaseData();
  LoadGameData();
}

BOOL qLorewrightMainWnd::Create(HWND _hParent, bool _bTopMost) {
  UINT nClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  if (_hParent) nClassStyle |= CS_PARENTDC;
  std::string sClass =
      plat::mfc::RegisterWindowClass(nClassStyle, nullptr, reinterpret_cast<HBRUSH>(plat::GetStockObject(GRAY_BRUSH)),
                                     plat::LoadIcon(nullptr, IDI_APPLICATION));
  if (!LW_VERIFY(!sClass.empty(), LT_CRIT, "!ClassName.IsEmpty()")) return FALSE;
  BOOL bRet = CreateWindowAndChildren(sClass.c_str(), _hParent, _bTopMost);
  if (!LW_VERIFY(bRet, LT_CRIT, "ret")) return bRet;
  CenterWindow();
  ShowWindow(SW_SHOW);
  return bRet;
}

BOOL qLorewrightMainWnd::CreateWindowAndChildren(const char* _sClass, HWND _hParent, bool _bTopMost) {
  DWORD dwStyle = _hParent ? WS_CHILD : (WS_POPUP | WS_BORDER | WS_SYSMENU);
  dwStyle |= WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX |
             WS_MAXIMIZEBOX;
  if (_bTopMost) dwStyle |= WS_POPUP;
  // With a parent and topmost both set, the window carries WS_CHILD and
  // WS_POPUP: a top-level window owned by the parent that stays on top.
  DWORD dwExStyle = (_hParent && _bTopMost) ? WS_EX_TOPMOST : 0;
  RECT rc{100, 100, 800, 600};
  BOOL ret = CreateEx(dwExStyle, _sClass, CAPTION, dwStyle, rc, _hParent, 0);
  if (!ret) {
    LW_REPORT(LT_CRIT, "ret");
    return FALSE;
  }
  RECT empty{0, 0, 0, 0};
  m_QuestWnd.Create(empty, m_hWnd);
  m_OkButton.Create("OK", WS_CHILD | BS_PUSHBUTTON, empty, *this, ID_OK);
  m_OkButton.ShowWindow(SW_SHOW);
  m_CancelButton.Create("Cancel", WS_CHILD | BS_PUSHBUTTON, empty, *this, ID_CANCEL);
  m_CancelButton.ShowWindow(SW_SHOW);
  InitLayout();
  return TRUE;
}

void qLorewrightMainWnd::InitLayout() {
  RECT rc;
  GetClientRect(&rc);
  RecalcLayout(rc.right - rc.left, rc.bottom - rc.top);
}

void qLorewrightMainWnd::RecalcLayout(int _iWidth, int _iHeight) {
  if (m_QuestWnd.HasWindow()) m_QuestWnd.MoveWindow(RECT{5, 5, _iWidth - 5, _iHeight - 30}, true);
  if (m_CancelButton.HasWindow())
    m_CancelButton.MoveWindow(RECT{_iWidth - 65, _iHeight - 25, _iWidth - 5, _iHeight - 5}, true);
  if (m_OkButton.HasWindow()) m_OkButton.MoveWindow(RECT{_iWidth - 135, _iHeight - 25, _iWidth - 75, _iHeight - 5}, true);
}

void qLorewrightMainWnd::OnSize(UINT, int _cx, int _cy) { RecalcLayout(_cx, _cy); }

void qLorewrightMainWnd::OnShowWindow(BOOL, UINT) { Default(); }

void qLorewrightMainWnd::RefreshViews(BOOL _bErase) {
  Invalidate(true);
  if (m_QuestWnd.HasWindow()) m_QuestWnd.Invalidate(_bErase != FALSE);
}

void qLorewrightMainWnd::SetGetQuestMode(int _iFlag) { m_QuestWnd.SetGetQuestMode(_iFlag); }

void qLorewrightMainWnd::GetCustomData(int* _pQuestNum, int* _pSubQuestNum) {
  if (_pQuestNum) *_pQuestNum = m_QuestWnd.GetPickedQuestNum();
  if (_pSubQuestNum) *_pSubQuestNum = m_QuestWnd.GetPickedSubQuestNum();
}

void qLorewrightMainWnd::OnOK() {
  if (m_pQuestServer) {
    // Each file that was not written, with what the system said of it.
    std::string sFailed;
    auto failed = [&sFailed](const char* _sFile) {
      const int iError = errno;
      sFailed += std::string(sFailed.empty() ? "" : "\n") + _sFile + " (" +
                 (iError ? std::strerror(iError) : "no cause was reported") + ")";
    };
    errno = 0;
    if (!m_pQuestServer->Save(LEVELS_FILE, m_pRPGFrameWork)) failed(LEVELS_FILE);
    qRPGDataIface* pTexts = cast_to<qRPGDataIface>(m_pQuestServer);
    errno = 0;
    if (!pTexts || !pTexts->SaveTexts(MISSION_SAVE_FILE)) failed(MISSION_SAVE_FILE);
    if (!sFailed.empty()) {
      // The designer's work is not on disk: say so, and keep the window and
      // its data so that the designer can try again.
      plat::MessageBox(m_hWnd, "Can't write to file:\n" + sFailed, CAPTION, MB_OK | MB_ICONERROR);
      return;
    }
  }
  NotifyHostAndHide();
}

void qLorewrightMainWnd::OnCancel() { NotifyHostAndHide(); }

void qLorewrightMainWnd::NotifyHostAndHide() {
  if (HWND hParent = GetParentHwnd())
    plat::SendMessage(hParent, WM_COMMAND, MAKEWPARAM(NOTIFY_HOST, NOTIFY_HOST), 0);
  ShowWindow(SW_HIDE);
}

}  // namespace lw
