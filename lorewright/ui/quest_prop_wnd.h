// qQuestPropWnd: the small popup in which the designer edits one quest. The
// quest graph view owns it, refills it whenever its selection changes and
// shows it on a double click. Every control is made in code; the labels are
// painted texts. The tab "Begin", "Fail", "BonusMain" decides which half of
// the controls shows and which quest state the trigger and the state items
// belong to. Only what the designer changed is written back into the quest.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/utils/ref_object.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/window.h"

namespace lw {

class DIALOG_ENTRY;
class qQuestIface;
class qQuestServer;
class qRPGFrameWork;

class qQuestPropWnd : public plat::mfc::Window {
 public:
  static constexpr const char* WINDOW_NAME = "qQuestPropWnd";
  // WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU.
  static constexpr DWORD WINDOW_STYLE = 0x90C80000;
  static constexpr int MAX_STR_NUM = 70;
  static constexpr int FONT_HEIGHT = 14;
  // The longest line of an item list that is looked up.
  static constexpr int MAX_ITEM_LINE = 99;

  // Control ids. The four text edits (dialog preview, quest info, comment,
  // main quest info) have id 0.
  enum : UINT {
    ID_TRIGGER_X = 666,
    ID_TRIGGER_Y = 667,
    ID_TRIGGER_Z = 668,
    ID_TRIGGER_RADIUS = 669,
    ID_ITEM_TAKE = 680,
    ID_ITEM_DEATH = 681,
    ID_ITEM_BIRTH = 682,
    ID_ITEM_HAVE = 927,
    ID_MONEY = 780,
    ID_EXPERIENCE = 781,
    ID_DIALOG = 782,
    ID_ADD_ITEMS = 783,
    ID_REMOVE_ITEMS = 784,
    ID_ADD_ITEM_CHOOSER = 555,
    ID_REMOVE_ITEM_CHOOSER = 556,
    ID_INFO_QUEST = 2040,
    ID_SND_BEGUN = 1101,
    ID_SND_COMPLETE = 1102,
    ID_INSTANT_COMPLETE = 1070,
    ID_BEGIN_NEXT = 5439,
    ID_UNACTUAL_NEXT = 9281,
    ID_ACCOMPLISHED = 2956,
    ID_WIN_ON_BEGIN = 2957,
    ID_PASTE = 901,
    ID_OK = 902,
    ID_CANCEL = 903,
    ID_STATE_TAB = 700,
  };
  // The tab's pages.
  enum Page : int { PAGE_BEGIN = 0, PAGE_FAIL = 1, PAGE_BONUS_MAIN = 2 };
  // The five check boxes, in the order of their quest fields.
  enum Check : int {
    CHECK_UNNEEDED,
    CHECK_BEGIN_NEXT,
    CHECK_UNACTUAL_NEXT,
    CHECK_ACCOMPLISHED,
    CHECK_WIN_ON_BEGIN,
    CHECK_CNT
  };

  struct StaticText {
    std::string m_sText;  // code page 1251
    int m_iX, m_iY;
    int m_iFirstPage, m_iLastPage;
  };

  qQuestPropWnd() = default;
  ~qQuestPropWnd() override = default;

  void SetFramework(qRPGFrameWork* _pFW) { m_pRPGFrameWork = _pFW; }
  void SetQuestServer(qQuestServer* _pQS) { m_pQuestServer = _pQS; }

  // Makes the window with every control and label, and fills the choosers
  // from the framework, the dialog server and the quest server.
  BOOL Create(const RECT& _Rect, HWND _hOwner);
  void AddStaticText(const char* _sText, int _iX, int _iY, int _iFirstPage, int _iLastPage);

  // Shows the quest (or none); with _bStoreFirst the quest shown so far first
  // gets what the designer changed.
  void FillFromQuest(qRPGBaseObject* _pQuest, bool _bStoreFirst);
  // Writes what the designer changed on the page shown into the quest. A
  // text the quest files could not carry is not written: the name of its
  // field comes back (empty when everything was written).
  std::string StoreToQuest();
  // The first changed text of the page shown that the quest files could not
  // carry, as a message naming its field; empty when there is none.
  std::string CheckTexts();
  void BuildItemList(qQuestIface* _pQuest, plat::mfc::Edit& _Edit, int _iList);
  void ShowDialogText(DIALOG_ENTRY* _pDialog, bool _bSelect);

  qRPGBaseObject* GetQuest() const { return m_Quest.get(); }
  int GetState() const { return m_iState; }
  int GetDialogNum() const { return m_iDialogNum; }
  int GetStaticTextCount() const { return static_cast<int>(m_aStaticTexts.size()); }
  const StaticText& GetStaticText(int _i) const { return m_aStaticTexts[static_cast<size_t>(_i)]; }
  int GetInfoQuestCount() const { return static_cast<int>(m_aInfoQuests.size()); }
  // (quest number, subquest number) of a copy-info entry; entry 0 is (0, 0).
  std::pair<int, int> GetInfoQuest(int _i) const { return m_aInfoQuests[static_cast<size_t>(_i)]; }
  DIALOG_ENTRY* GetDialogEntry(int _i) const { return m_aDialogs[static_cast<size_t>(_i)]; }
  int GetDialogEntryCount() const { return static_cast<int>(m_aDialogs.size()); }
  plat::mfc::Edit& GetDialogTextEdit() { return m_DialogTextEdit; }
  plat::mfc::Edit& GetQuestInfoEdit() { return m_QuestInfoEdit; }
  plat::mfc::Edit& GetCommentEdit() { return m_CommentEdit; }
  plat::mfc::Edit& GetMainInfoEdit() { return m_MainInfoEdit; }
  plat::mfc::TabControl& GetStateTab() { return m_StateTab; }
  // Draws the labels of the page shown on the grey background.
  void DrawLabels(plat::mfc::DC& _Dc, int _iWidth, int _iHeight);

 protected:
  void OnPaint();
  void OnMouseMove(UINT _nFlags, POINT _Pt);
  void OnLButtonUp(UINT _nFlags, POINT _Pt);
  void OnKeyDown(UINT _nChar, UINT _nRepCnt, UINT _nFlags);
  void OnLButtonDown(UINT _nFlags, POINT _Pt);
  void OnClose();
  void OnStateTabChange(NMHDR* _pHeader, LRESULT* _pResult);
  void OnPaste();
  void OnOK();
  void OnCancel();
  void OnAccomplished();
  void OnAddItemChosen();
  void OnRemoveItemChosen();
  void OnDialogPreviewChange();

 private:
  // A control shown on the pages from first to last.
  struct PagedControl {
    plat::mfc::Window* m_pWnd;
    int m_iFirstPage, m_iLastPage;
  };
  // The texts that go into the quest files, with the field's name.
  enum TextKind : int { TEXT_COMMENT, TEXT_MAIN_INFO, TEXT_QUEST_INFO, TEXT_STATE_ITEM, TEXT_ITEM_LIST };
  struct TextField {
    plat::mfc::Edit* m_pEdit;
    const char* m_sName;
    TextKind m_eKind;
    int m_iCondition;  // TEXT_STATE_ITEM: the CSI_ condition
    bool m_bBonusPage;  // stored from "BonusMain" (else from "Begin" and "Fail")
    bool m_bEveryPage;  // stored from every page
  };
  void CreateControls();
  std::vector<TextField> TextFields();
  bool TextFits(const TextField& _Field, const std::string& _sText);
  void AddLabels();
  void FillItemChoosers();
  void FillDialogs();
  void FillInfoQuests();
  // Shows the controls of the page and hides the others'.
  void ShowPage(int _iPage);
  int CurrentPage();
  // Remembers what the controls show now, so that a store writes only what
  // changed after this.
  void MarkShown();
  void StoreItemList(qQuestIface* _pQuest, plat::mfc::Edit& _Edit, int _iList);
  void AppendChosenItem(plat::mfc::ComboBox& _Chooser, plat::mfc::Edit& _Edit);
  // The first refused text among the changed fields of the page, with its
  // field's name; empty when there is none.
  std::string FindRefusedText(int _iPage);

  int m_iDialogNum = -1;
  HWND m_hOwner = nullptr;  // the graph view, whose main window refreshes after OK
  qRPGFrameWork* m_pRPGFrameWork = nullptr;
  qQuestServer* m_pQuestServer = nullptr;
  iref<qRPGBaseObject> m_Quest;
  int m_iState = 1;  // QS_BEGUN or QS_FAILED
  plat::mfc::Edit m_aTriggerEdit[4];    // x, y, z, radius
  plat::mfc::Edit m_aStateItemEdit[4];  // CSI_TAKE, CSI_DEATH, CSI_BIRTH, CSI_HAVE
  plat::mfc::Edit m_SndBegunEdit;
  plat::mfc::Edit m_SndCompleteEdit;
  plat::mfc::Edit m_MoneyEdit;
  plat::mfc::Edit m_ExperienceEdit;
  plat::mfc::ComboBox m_DialogCombo;
  std::vector<DIALOG_ENTRY*> m_aDialogs;  // paired with the entries of m_DialogCombo; entry 0 is none
  plat::mfc::Edit m_AddItemsEdit;
  plat::mfc::ComboBox m_AddItemCombo;
  plat::mfc::Edit m_RemoveItemsEdit;
  plat::mfc::ComboBox m_RemoveItemCombo;
  plat::mfc::ComboBox m_InfoQuestCombo;
  // (quest number, subquest number) of each entry of m_InfoQuestCombo.
  std::vector<std::pair<int, int>> m_aInfoQuests;
  plat::mfc::Edit m_DialogTextEdit;
  plat::mfc::Edit m_QuestInfoEdit;
  plat::mfc::Edit m_CommentEdit;
  plat::mfc::Edit m_MainInfoEdit;
  plat::mfc::Button m_PasteButton;
  plat::mfc::Button m_OkButton;
  plat::mfc::Button m_CancelButton;
  plat::mfc::TabControl m_StateTab;
  plat::mfc::Button m_aCheck[CHECK_CNT];
  std::vector<StaticText> m_aStaticTexts;
  std::vector<PagedControl> m_aPaged;

  // What the last fill showed: the page, the check states and the two
  // choosers' selections.
  int m_iShownPage = PAGE_BEGIN;
  int m_aShownCheck[CHECK_CNT] = {};
  int m_iShownDialogSel = -1;
  int m_iShownInfoSel = -1;

  GW_DECLARE_MESSAGE_MAP()
};

}  // namespace lw
