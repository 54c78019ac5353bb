// Window objects: their binding to handles, message maps and class registration.
#include <string>
#include <vector>

#include "platform/mfc/module_state.h"
#include "platform/mfc/window.h"
#include "platform/win/gdi.h"
#include "tests/mfc/mfc_fixture.h"

using namespace plat;
using mfctest::MfcTest;

namespace {

// Tests how window objects receive messages, bind to handles, take a parent or owner, and share
// registered classes. The handlers of the test classes append a line to this one log, and a test
// clears it before the messages it wants to examine. Messages are sent straight to an object's
// window, so the log is complete when SendMessage returns. The log is static and outlives a single
// test, so entries from an earlier test remain until someone clears them.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class Base : public mfc::Window {
 public:
  void OnSize(UINT type, int cx, int cy) { Calls().push_back("Base::OnSize " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy)); }
  void OnOpen() { Calls().push_back("Base::OnOpen"); }
  void OnSave() { Calls().push_back("Base::OnSave"); }
  void OnKeyDown(UINT vk, UINT repeat, UINT) {
    Calls().push_back("Base::OnKeyDown " + std::to_string(vk) + " " + std::to_string(repeat));
  }

  GW_DECLARE_MESSAGE_MAP()
};

// Derived has no entries for size, key or command 10, so these cases pass only if the lookup goes
// on from its map to this one.
GW_BEGIN_MESSAGE_MAP(Base, mfc::Window)
  GW_ON_WM_SIZE()
  GW_ON_COMMAND(10, OnOpen)
  GW_ON_COMMAND(11, OnSave)
  GW_ON_WM_KEYDOWN()
GW_END_MESSAGE_MAP()

class Derived : public Base {
 public:
  void OnSaveDerived() { Calls().push_back("Derived::OnSave"); }
  void OnPick() { Calls().push_back("Derived::OnPick"); }
  void OnTab(NMHDR* h, LRESULT* result) {
    Calls().push_back("Derived::OnTab " + std::to_string(h->idFrom));
    *result = 42;
  }
  void OnLButtonDblClk(UINT keys, POINT p) {
    Calls().push_back("Derived::OnLButtonDblClk " + std::to_string(keys) + " " + std::to_string(p.x) + "," +
                      std::to_string(p.y));
  }
  // Mouse coordinates are signed 16-bit values. The test packs -5 as the word 0xFFFB, and it must
  // come out as -5, not 65531.
  void OnRButtonUp(UINT, POINT p) { Calls().push_back("Derived::OnRButtonUp " + std::to_string(p.x) + "," + std::to_string(p.y)); }
  // Compares addresses, so the handle in the message has to lead back to the very object that
  // created the bar. A null bar reads as "none" only while barObject is set.
  void OnHScroll(UINT code, UINT pos, mfc::Window* bar) {
    Calls().push_back("Derived::OnHScroll " + std::to_string(code) + " " + std::to_string(pos) +
                      (bar == barObject ? " bar" : " none"));
  }
  void OnShowWindow(BOOL show, UINT) {
    Calls().push_back(show ? "Derived::OnShowWindow 1" : "Derived::OnShowWindow 0");
    // Passes the message being handled on to the default procedure; without this the handler would
    // end its processing.
    Default();
  }
  mfc::Window* barObject = nullptr;

  GW_DECLARE_MESSAGE_MAP()
};

// Id 11 stands here twice with different codes: a plain command goes to OnSaveDerived and a combo
// selection to OnPick. The second argument names the map searched next.
GW_BEGIN_MESSAGE_MAP(Derived, Base)
  GW_ON_COMMAND(11, OnSaveDerived)
  GW_ON_CBN_SELCHANGE(11, OnPick)
  GW_ON_NOTIFY(TCN_SELCHANGE, 701, OnTab)
  GW_ON_WM_LBUTTONDBLCLK()
  GW_ON_WM_RBUTTONUP()
  GW_ON_WM_HSCROLL()
  GW_ON_WM_SHOWWINDOW()
GW_END_MESSAGE_MAP()

std::string MakeClass() { return mfc::RegisterWindowClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))); }

TEST_F(MfcTest, MessagesGoToTheDerivedClassFirstThenTheBaseThenTheDefault) {
  std::string cls = MakeClass();
  ASSERT_FALSE(cls.empty());
  Derived d;
  ASSERT_TRUE(d.CreateEx(0, cls.c_str(), "view", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
  mfc::Window bar;
  // Set before any scroll message is sent, because OnHScroll compares against it.
  d.barObject = &bar;
  ASSERT_TRUE(bar.CreateEx(0, "ScrollBar", "", WS_CHILD | SBS_HORZ, RECT{0, 80, 200, 100}, d.GetSafeHwnd(), 123));
  // The handler reads the id from this header, and the message's wParam repeats it. The second
  // header differs only in its id, for which there is no entry.
  NMHDR tab{nullptr, 701, TCN_SELCHANGE};
  NMHDR otherTab{nullptr, 702, TCN_SELCHANGE};
  // For WM_COMMAND the low word of wParam is the id and the high word the code; for WM_HSCROLL
  // they are the scroll code and the position, so SB_THUMBTRACK with 250 logs "5 250". The low
  // word of a key message's lParam is the repeat count, here 3.
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    const char* call;  // null: nothing of the maps runs
    LRESULT result;
  } cases[] = {
      {WM_COMMAND, MAKEWPARAM(10, 0), 0, "Base::OnOpen", 0},
      {WM_COMMAND, MAKEWPARAM(11, 0), 0, "Derived::OnSave", 0},  // the derived entry hides the base's
      {WM_COMMAND, MAKEWPARAM(11, CBN_SELCHANGE), 0, "Derived::OnPick", 0},
      {WM_COMMAND, MAKEWPARAM(10, CBN_SELCHANGE), 0, nullptr, 0},  // (code, id) must both match
      {WM_COMMAND, MAKEWPARAM(12, 0), 0, nullptr, 0},
      {WM_NOTIFY, 701, reinterpret_cast<LPARAM>(&tab), "Derived::OnTab 701", 42},
      {WM_NOTIFY, 702, reinterpret_cast<LPARAM>(&otherTab), nullptr, 0},
      {WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 100), "Base::OnSize 0 200x100", 0},
      {WM_KEYDOWN, VK_DELETE, 3, "Base::OnKeyDown 46 3", 0},
      {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, 40), "Derived::OnLButtonDblClk 1 30,40", 0},
      {WM_RBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-5), 7), "Derived::OnRButtonUp -5,7", 0},
      {WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 250), reinterpret_cast<LPARAM>(bar.GetSafeHwnd()),
       "Derived::OnHScroll 5 250 bar", 0},
      {WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0, "Derived::OnHScroll 0 0 none", 0},
  };
  for (const Case& c : cases) {
    // Creating the window or running an earlier case may have logged something, and each case must
    // see its own entries only.
    Calls().clear();
    LRESULT r = d.SendMessage(c.msg, c.wParam, c.lParam);
    if (c.call) {
      // Exactly one entry means that a derived handler does not also run the base's. It stops the
      // test on failure because the next line reads the first entry.
      ASSERT_EQ(Calls().size(), 1u) << c.call;
      EXPECT_EQ(Calls()[0], c.call);
    } else {
      // The streamed text is evaluated only when the check fails, and then the log has a first
      // entry to read.
      EXPECT_TRUE(Calls().empty()) << c.msg << " " << Calls()[0];
    }
    EXPECT_EQ(r, c.result);
  }
  // What no map handles gets the default procedure.
  Calls().clear();
  EXPECT_TRUE(d.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("renamed")));
  EXPECT_EQ(d.GetWindowText(), "renamed");
  // A handler that asks for the default handling gets it.
  d.ShowWindow(SW_SHOW);
  // One entry also means that showing the window sends no size message here, since Base would have
  // logged it.
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0], "Derived::OnShowWindow 1");
  EXPECT_TRUE(d.IsWindowVisible());
}

// Follows the link between object and handle through creation, destruction and reuse. Handles are
// copied into locals because the object no longer holds them once its window is gone.
TEST_F(MfcTest, AStaleHandleFindsNoObjectAndTheObjectOutlivesItsWindow) {
  std::string cls = MakeClass();
  Base b;
  ASSERT_TRUE(b.CreateEx(0, cls.c_str(), "one", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
  HWND first = b.GetSafeHwnd();
  EXPECT_EQ(mfc::Window::FromHandle(first), &b);
  // An object can have one window at a time, so a second creation fails while the first window
  // lives.
  EXPECT_FALSE(b.CreateEx(0, cls.c_str(), "twice", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
  EXPECT_TRUE(b.DestroyWindow());
  EXPECT_FALSE(b.HasWindow());
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(mfc::Window::FromHandle(first), nullptr);
  // The same object makes a new window; the old handle still finds nothing.
  ASSERT_TRUE(b.CreateEx(0, cls.c_str(), "two", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
  // The new window gets a different handle, so an old copy cannot reach it by accident.
  EXPECT_NE(b.GetSafeHwnd(), first);
  EXPECT_EQ(mfc::Window::FromHandle(first), nullptr);
  EXPECT_EQ(mfc::Window::FromHandle(b.GetSafeHwnd()), &b);
  // A window destroyed by its parent's teardown unbinds too.
  mfc::Window child;
  // The parent is b's second window. Only b is told to destroy its window, so the child's object
  // has to learn of the loss through its own window's destruction.
  ASSERT_TRUE(child.CreateEx(0, "Button", "c", WS_CHILD, RECT{0, 0, 10, 10}, b.GetSafeHwnd(), 5));
  HWND childHwnd = child.GetSafeHwnd();
  EXPECT_EQ(GetDlgCtrlID(childHwnd), 5);
  EXPECT_TRUE(b.DestroyWindow());
  EXPECT_FALSE(child.HasWindow());
  EXPECT_EQ(mfc::Window::FromHandle(childHwnd), nullptr);
  // Deleting an object takes its window with it.
  HWND gone = nullptr;
  {
    // The block ends the object's life while its window still exists; the copied handle is what
    // remains to check.
    Base scoped;
    ASSERT_TRUE(scoped.CreateEx(0, cls.c_str(), "scoped", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
    gone = scoped.GetSafeHwnd();
  }
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_EQ(mfc::Window::FromHandle(gone), nullptr);
  EXPECT_EQ(mfc::Window::FromHandle(nullptr), nullptr);
}

TEST_F(MfcTest, ChildrenGetTheirIdAndTopLevelWindowsTheirOwnerAndCentring) {
  std::string cls = MakeClass();
  mfc::Window host;
  ASSERT_TRUE(host.CreateEx(0, cls.c_str(), "host", WS_OVERLAPPEDWINDOW, RECT{0, 0, 1000, 800}, nullptr, 0));
  mfc::Window owned;
  // WS_POPUP wins over WS_CHILD: the window is top level, and the handle passed as parent becomes
  // its owner. That is why IsChild is false although GetParentHwnd gives the host.
  ASSERT_TRUE(owned.CreateEx(0, cls.c_str(), "owned", WS_CHILD | WS_POPUP | WS_CAPTION, RECT{100, 100, 500, 300},
                             host.GetSafeHwnd(), 0));
  EXPECT_FALSE(IsChild(host.GetSafeHwnd(), owned.GetSafeHwnd()));
  EXPECT_EQ(owned.GetParentHwnd(), host.GetSafeHwnd());
  ASSERT_TRUE(owned.CenterWindow());
  RECT hr, r;
  host.GetWindowRect(&hr);
  owned.GetWindowRect(&r);
  // The window is 500 - 100 = 400 wide and 300 - 100 = 200 high. An owned window is centred on the
  // owner's whole window rectangle, so for a host of 1000 by 800 both offsets are 300.
  EXPECT_EQ(r.left - hr.left, (hr.right - hr.left - 400) / 2);
  EXPECT_EQ(r.top - hr.top, (hr.bottom - hr.top - 200) / 2);
  mfc::Window child;
  ASSERT_TRUE(child.CreateEx(0, cls.c_str(), "child", WS_CHILD | WS_CAPTION, RECT{100, 100, 500, 300},
                             host.GetSafeHwnd(), 9));
  EXPECT_TRUE(IsChild(host.GetSafeHwnd(), child.GetSafeHwnd()));
  EXPECT_EQ(child.GetDlgCtrlID(), 9);
  ASSERT_TRUE(child.CenterWindow());
  RECT client;
  host.GetClientRect(&client);
  POINT p{0, 0};
  child.GetWindowRect(&r);
  p.x = r.left;
  p.y = r.top;
  // A child is centred in its parent's client area, which leaves out the frame and caption. Its
  // rectangle is in screen coordinates and must be converted before comparing.
  ScreenToClient(host.GetSafeHwnd(), &p);
  EXPECT_EQ(p.x, (client.right - 400) / 2);
  EXPECT_EQ(p.y, (client.bottom - 200) / 2);
}

// Handles WM_CLOSE without asking for the default handling, which would destroy the window. It has
// no entries for OK and Cancel, so those fall through to the Dialog map.
class Closer : public mfc::Dialog {
 public:
  void OnClose() { Calls().push_back("Closer::OnClose"); }
  GW_DECLARE_MESSAGE_MAP()
};

GW_BEGIN_MESSAGE_MAP(Closer, mfc::Dialog)
  GW_ON_WM_CLOSE()
GW_END_MESSAGE_MAP()

TEST_F(MfcTest, ADialogMadeAsAPlainWindowHidesOnOkAndCancel) {
  std::string cls = MakeClass();
  Closer d;
  ASSERT_TRUE(d.CreateEx(0, cls.c_str(), "dialog", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
  EXPECT_TRUE(d.IsWindowVisible());
  d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
  EXPECT_FALSE(d.IsWindowVisible());
  // Shown again so that Cancel has a visible window to hide.
  d.ShowWindow(SW_SHOW);
  d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  EXPECT_FALSE(d.IsWindowVisible());
  Calls().clear();
  d.SendMessage(WM_CLOSE);  // handled: the window stays
  EXPECT_EQ(Calls(), std::vector<std::string>{"Closer::OnClose"});
  EXPECT_TRUE(d.HasWindow());
}

TEST_F(MfcTest, ClassesAreRegisteredPerModuleAndGoWithIt) {
  mfc::ModuleState library;
  // A made-up instance value that sets this module apart from the program's own.
  library.instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x1234));
  std::string cls;
  {
    // The library is the current module only while this object lives; the check after the block
    // shows that the program's module is current again.
    mfc::ModuleStateScope scope(library);
    EXPECT_EQ(&mfc::CurrentModuleState(), &library);
    cls = mfc::RegisterWindowClass(CS_HREDRAW | CS_VREDRAW, nullptr, nullptr, nullptr);
    // The same settings give the same name and add no class, while a different style gives
    // another. Three calls therefore leave two classes in the module.
    EXPECT_EQ(mfc::RegisterWindowClass(CS_HREDRAW | CS_VREDRAW, nullptr, nullptr, nullptr), cls);
    EXPECT_NE(mfc::RegisterWindowClass(CS_HREDRAW, nullptr, nullptr, nullptr), cls);
  }
  EXPECT_EQ(&mfc::CurrentModuleState(), &mfc::ProgramModuleState());
  ASSERT_FALSE(cls.empty());
  EXPECT_EQ(library.classes.size(), 2u);
  WNDCLASSA wc;
  ASSERT_TRUE(GetClassInfo(nullptr, cls.c_str(), &wc));
  EXPECT_EQ(wc.style, CS_HREDRAW | CS_VREDRAW);
  // The class is registered with the layer's shared procedure, the one through which messages
  // reach the window objects.
  EXPECT_EQ(wc.lpfnWndProc, &mfc::WindowProcedure);
  // A class with a window stays until the window goes.
  mfc::Window w;
  ASSERT_TRUE(w.CreateEx(0, cls.c_str(), "w", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
  // Returns how many classes went. The unused one goes now; the one w uses has to wait, and the
  // second call removes it after the window is destroyed.
  EXPECT_EQ(mfc::UnregisterModuleClasses(library), 1);
  EXPECT_TRUE(GetClassInfo(nullptr, cls.c_str(), &wc));
  w.DestroyWindow();
  EXPECT_EQ(mfc::UnregisterModuleClasses(library), 1);
  EXPECT_FALSE(GetClassInfo(nullptr, cls.c_str(), &wc));
  EXPECT_TRUE(library.classes.empty());
}

}  // namespace
