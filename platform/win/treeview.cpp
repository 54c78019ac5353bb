// The tree view: items with children, text, item data and state; one
// selected item (the caret), reported to the parent as it changes.
#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/win/controls_impl.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"

namespace plat::win {

// Packs a node's generation into the high 16 bits and its index plus one into the low 16.
// Generation 3 at index 4 gives 0x00030005. The added one keeps the low half above zero, so an
// item's handle is never null; a negative index gives null.
HTREEITEM TreeData::Handle(int index) const {
  if (index < 0) return nullptr;
  uint32_t v = (static_cast<uint32_t>(nodes[static_cast<size_t>(index)].generation) << 16) |
               static_cast<uint32_t>(index + 1);
  return reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(v));
}

// Reverses Handle and checks each part, returning -1 for anything that names no present item. Code
// given a handle from outside must pass it through here before indexing nodes.
int TreeData::Index(HTREEITEM item) const {
  uintptr_t raw = reinterpret_cast<uintptr_t>(item);
  // Handle produces 32-bit values only, so a larger one cannot name an item.
  if (raw == 0 || raw > 0xFFFFFFFFu) return -1;
  uint32_t v = static_cast<uint32_t>(raw);
  size_t i = v & 0xFFFF;
  if (i == 0 || i > nodes.size()) return -1;
  const TreeNode& n = nodes[i - 1];
  // This catches stale handles. If 0x00030005 was given out and slot 4 now holds an item of
  // generation 4, the high half 3 no longer matches and the handle is refused.
  if (!n.used || n.generation != static_cast<uint16_t>(v >> 16)) return -1;
  return static_cast<int>(i - 1);
}

namespace {

// Creates the tree's data on first use; the window must be a tree view, because the cast is not
// checked.
TreeData* TreeState(Window* w) {
  if (!w->control) w->control = std::make_unique<TreeData>();
  return static_cast<TreeData*>(w->control.get());
}

// Looks the data up from the window again. Code that has just notified the parent uses this,
// because the handler may have destroyed the window, and then the result is null.
TreeData* TreeStateOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? TreeState(w) : nullptr;
}

// Null and TVI_ROOT both stand for the level above the top items. Index returns -1 for null, as it
// does for a stale handle, so handlers ask this first to tell the two apart.
bool IsRootHandle(HTREEITEM item) { return item == nullptr || item == TVI_ROOT; }

// Returns the live list that holds the item, so edits through it change the tree. The reference
// can point inside an element of nodes and must not be kept while nodes may grow.
std::vector<int>& SiblingsOf(TreeData* d, int index) {
  int p = d->nodes[static_cast<size_t>(index)].parent;
  return p < 0 ? d->roots : d->nodes[static_cast<size_t>(p)].children;
}

// Describes a node for a notification. For index -1 it writes a null handle and leaves the other
// fields as they were.
void FillItem(const TreeData* d, int index, TVITEMA* out) {
  out->hItem = d->Handle(index);
  if (index < 0) return;
  const TreeNode& n = d->nodes[static_cast<size_t>(index)];
  // The selection is kept only in d->selected, never in a node's state, so the bit is added here
  // when a node is reported.
  out->state = (n.state | (index == d->selected ? TVIS_SELECTED : 0u));
  out->lParam = n.data;
  // A child count set by the caller takes precedence, which lets an item claim children before any
  // are inserted. With zero, the actual list decides.
  out->cChildren = n.cChildren ? n.cChildren : (n.children.empty() ? 0 : 1);
  out->iImage = n.image;
  out->iSelectedImage = n.selectedImage;
}

// Sends TVN_SELCHANGING (which may refuse) and TVN_SELCHANGED around a change of the caret.
bool Select(HWND hwnd, int index, UINT action) {
  TreeData* d = TreeStateOf(hwnd);
  // Choosing the item already selected succeeds at once, with no notifications.
  if (!d || index == d->selected) return true;
  NMTREEVIEWA nm;
  nm.action = action;
  nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  FillItem(d, d->selected, &nm.itemOld);
  FillItem(d, index, &nm.itemNew);
  // A non-zero answer refuses the change. Nothing has been modified yet, so there is nothing to
  // undo.
  if (NotifyParent(hwnd, TVN_SELCHANGINGA, &nm.hdr)) return false;
  // The handler ran the parent's code, so the earlier pointer can't be relied on.
  d = TreeStateOf(hwnd);
  if (!d) return false;
  if (index >= 0 && index >= static_cast<int>(d->nodes.size())) return false;
  d->selected = index;
  // The selected item is made visible.
  for (int p = index >= 0 ? d->nodes[static_cast<size_t>(index)].parent : -1; p >= 0;
       p = d->nodes[static_cast<size_t>(p)].parent)
    d->nodes[static_cast<size_t>(p)].state |= TVIS_EXPANDED;
  Changed(hwnd);
  // Filled again because the new item's state now includes TVIS_SELECTED. itemOld keeps what was
  // true before the change.
  FillItem(d, index, &nm.itemNew);
  NotifyParent(hwnd, TVN_SELCHANGEDA, &nm.hdr);
  return true;
}

// Frees a node and everything below it, sending TVN_DELETEITEMA for each item before its children
// and while its data is still there, so the parent can release what lParam refers to. It does not
// take the node out of its sibling list or move the selection; callers do both.
void FreeSubtree(HWND hwnd, int index) {
  TreeData* d = TreeStateOf(hwnd);
  if (!d) return;
  NMTREEVIEWA nm;
  nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
  FillItem(d, index, &nm.itemOld);
  NotifyParent(hwnd, TVN_DELETEITEMA, &nm.hdr);
  d = TreeStateOf(hwnd);
  if (!d) return;
  // Works on a copy, since each step of the recursion runs the parent's handler and the list in
  // the node may not stay put.
  std::vector<int> kids = d->nodes[static_cast<size_t>(index)].children;
  for (int k : kids) FreeSubtree(hwnd, k);
  d = TreeStateOf(hwnd);
  if (!d) return;
  TreeNode& n = d->nodes[static_cast<size_t>(index)];
  // The generation outlives the reset so that the next item in this slot gets a higher one.
  // Starting again from the default could make an old handle match a new item.
  uint16_t gen = n.generation;
  n = TreeNode();
  n.generation = gen;
  // These two hold indices as well; left alone, they would point to an emptied slot, or later to
  // an unrelated item placed in it.
  if (d->dropHilite == index) d->dropHilite = -1;
  if (d->firstVisible == index) d->firstVisible = -1;
}

// Climbs from index through the parents until it meets root or passes the top. An item counts as
// part of its own subtree, and an index of -1 gives false.
bool IsInSubtree(const TreeData* d, int root, int index) {
  for (int i = index; i >= 0; i = d->nodes[static_cast<size_t>(i)].parent)
    if (i == root) return true;
  return false;
}

// Deletes one item with its subtree and moves the selection if it was inside. The replacement has
// to be chosen while the item is still in its sibling list, because the choice depends on its
// neighbours.
void DeleteItem(HWND hwnd, int index) {
  TreeData* d = TreeStateOf(hwnd);
  int newSel = -1;
  bool selGone = d->selected >= 0 && IsInSubtree(d, index, d->selected);
  if (selGone) {
    auto& sib = SiblingsOf(d, index);
    auto it = std::find(sib.begin(), sib.end(), index);
    int parent = d->nodes[static_cast<size_t>(index)].parent;
    // The next sibling is preferred, then the parent, and the previous sibling only at the top
    // level. With top items A, B and C, deleting B selects C and deleting C selects B; deleting
    // the last child of P selects P even if earlier children remain.
    if (it + 1 != sib.end())
      newSel = *(it + 1);
    else if (parent >= 0)
      newSel = parent;
    else if (it != sib.begin())
      newSel = *(it - 1);
  }
  auto& sib = SiblingsOf(d, index);
  // Unlinked before the nodes are freed, so a walk through the tree made during TVN_DELETEITEMA
  // does not reach the item.
  sib.erase(std::remove(sib.begin(), sib.end(), index), sib.end());
  FreeSubtree(hwnd, index);
  d = TreeStateOf(hwnd);
  if (!d) return;
  if (selGone) {
    // Cleared first so that Select does not describe the freed slot as the old item. If there is
    // no replacement, Select sees -1 equal to -1 and sends nothing; if the parent refuses the
    // replacement, the tree stays without a selection.
    d->selected = -1;
    Select(hwnd, newSel, TVC_UNKNOWN);
  }
  Changed(hwnd);
}

// Lists the rows in the order they are shown, each item followed by its children if it is
// expanded. An expanded A with children A1 and A2, followed by B, gives A, A1, A2, B; with A
// collapsed it gives A, B.
void VisibleOrder(const TreeData* d, const std::vector<int>& level, std::vector<int>* out) {
  for (int i : level) {
    out->push_back(i);
    if (d->nodes[static_cast<size_t>(i)].state & TVIS_EXPANDED) VisibleOrder(d, d->nodes[static_cast<size_t>(i)].children, out);
  }
}

// Answers each TVGN code with a node index, or -1 for none. The codes in the switch and TVGN_CHILD
// don't need a starting item, so they are handled before the index is used.
int Neighbour(const TreeData* d, int index, UINT code) {
  switch (code) {
    case TVGN_ROOT: return d->roots.empty() ? -1 : d->roots.front();
    case TVGN_CARET: return d->selected;
    case TVGN_DROPHILITE: return d->dropHilite;
    // Until a first row has been chosen, the first top-level item stands in for it.
    case TVGN_FIRSTVISIBLE: return d->firstVisible >= 0 ? d->firstVisible : (d->roots.empty() ? -1 : d->roots.front());
    default: break;
  }
  if (code == TVGN_CHILD) {
    const auto& kids = d->ChildrenOf(index);
    return kids.empty() ? -1 : kids.front();
  }
  if (index < 0) return -1;
  const TreeNode& n = d->nodes[static_cast<size_t>(index)];
  if (code == TVGN_PARENT) return n.parent;
  const auto& sib = d->ChildrenOf(n.parent);
  auto it = std::find(sib.begin(), sib.end(), index);
  if (code == TVGN_NEXT) return (it == sib.end() || it + 1 == sib.end()) ? -1 : *(it + 1);
  if (code == TVGN_PREVIOUS) return (it == sib.end() || it == sib.begin()) ? -1 : *(it - 1);
  // The rows are listed afresh for each such request. An item below a collapsed parent is not
  // among them, so it has no next or previous visible row.
  std::vector<int> order;
  VisibleOrder(d, d->roots, &order);
  auto v = std::find(order.begin(), order.end(), index);
  if (code == TVGN_NEXTVISIBLE) return (v == order.end() || v + 1 == order.end()) ? -1 : *(v + 1);
  if (code == TVGN_PREVIOUSVISIBLE) return (v == order.end() || v == order.begin()) ? -1 : *(v - 1);
  if (code == TVGN_LASTVISIBLE) return order.empty() ? -1 : order.back();
  return -1;
}

// Sorts by text without regard to case, and items with equal texts keep their order. Only the
// lists of indices are rearranged; nodes stay in their slots, so handles remain valid.
void SortLevel(TreeData* d, std::vector<int>& level, bool recurse) {
  std::stable_sort(level.begin(), level.end(), [d](int a, int b) {
    return CompareNoCase(d->nodes[static_cast<size_t>(a)].text, d->nodes[static_cast<size_t>(b)].text) < 0;
  });
  if (recurse)
    for (int i : level) SortLevel(d, d->nodes[static_cast<size_t>(i)].children, true);
}

// Counts used slots, because deleted items leave empty ones behind and the size of nodes can
// exceed the number of items.
int CountNodes(const TreeData* d) {
  return static_cast<int>(std::count_if(d->nodes.begin(), d->nodes.end(), [](const TreeNode& n) { return n.used; }));
}

// ---- The messages, one handler each ----

// What a handler of a tree view's message works on.
struct TreeMessage {
  HWND hwnd;
  // Valid until the handler notifies the parent; after that it has to be fetched again with
  // TreeStateOf.
  TreeData* d;
  WPARAM wParam;
  LPARAM lParam;
};

// A free node for a new item: a slot left by a deleted item, or a new one
// while there are fewer than 0xFFFF; -1 when the tree is full.
int FreeSlot(TreeData* d) {
  // Takes the lowest free slot but does not mark it used; that is left to the caller. nodes may
  // grow here, so references to nodes or their child lists must be taken after this call.
  size_t slot = 0;
  while (slot < d->nodes.size() && d->nodes[slot].used) ++slot;
  if (slot == d->nodes.size()) {
    // The limit comes from the handle: the last slot allowed is 0xFFFE, whose index plus one is
    // 0xFFFF, the largest value that fits the low 16 bits.
    if (slot >= 0xFFFF) return -1;
    d->nodes.emplace_back();
  }
  return static_cast<int>(slot);
}

// The new item among its siblings: first, in sorted place, or after the
// sibling named (at the end for TVI_LAST or one not among them).
void PlaceAmongSiblings(TreeData* d, std::vector<int>& level, int index, HTREEITEM insertAfter) {
  if (insertAfter == TVI_FIRST) {
    level.insert(level.begin(), index);
  } else if (insertAfter == TVI_SORT) {
    // Goes before the first sibling with a greater text, so items with equal texts stay in order
    // of insertion. "B" among "a" and "c" lands before "c". This relies on the level being sorted
    // already and on the new node having its text.
    auto pos = std::find_if(level.begin(), level.end(), [&](int other) {
      return CompareNoCase(d->nodes[static_cast<size_t>(other)].text, d->nodes[static_cast<size_t>(index)].text) > 0;
    });
    level.insert(pos, index);
  } else {
    // No sibling has the index -1, so the search fails and the item goes to the end. A stale
    // handle ends up there the same way.
    int after = (insertAfter == TVI_LAST || !insertAfter) ? -1 : d->Index(insertAfter);
    auto pos = std::find(level.begin(), level.end(), after);
    level.insert(pos == level.end() ? level.end() : pos + 1, index);
  }
}

// A node takes a new generation, so that handles of the slot's earlier
// items no longer name it; it never selects itself.
LRESULT OnInsertItem(const TreeMessage& m) {
  TreeData* d = m.d;
  auto* ins = reinterpret_cast<const TVINSERTSTRUCTA*>(m.lParam);
  if (!ins) return 0;
  // -1 means the top level. A parent handle that names no item makes the insertion fail instead of
  // falling back to the top.
  int parent = -1;
  if (!IsRootHandle(ins->hParent)) {
    parent = d->Index(ins->hParent);
    if (parent < 0) return 0;
  }
  const int index = FreeSlot(d);
  if (index < 0) return 0;
  TreeNode& n = d->nodes[static_cast<size_t>(index)];
  uint16_t gen = static_cast<uint16_t>(n.generation + 1);
  // Adding one to 0xFFFF wraps to 0 in 16 bits; that is moved on to 1, so an inserted item never
  // has generation 0.
  if (gen == 0) gen = 1;
  n = TreeNode();
  n.generation = gen;
  n.used = true;
  n.parent = parent;
  const TVITEMA& it = ins->item;
  // A pointer value of -1 is the marker for text supplied by callback, not an address, so it must
  // not be read; such an item keeps an empty text.
  if ((it.mask & TVIF_TEXT) && it.pszText && reinterpret_cast<intptr_t>(it.pszText) != -1) n.text = it.pszText;
  if (it.mask & TVIF_PARAM) n.data = it.lParam;
  // Only bits named in stateMask are taken, and never the selected one, which belongs to
  // d->selected.
  if (it.mask & TVIF_STATE) n.state = it.state & it.stateMask & ~TVIS_SELECTED;
  if (it.mask & TVIF_CHILDREN) n.cChildren = it.cChildren;
  if (it.mask & TVIF_IMAGE) n.image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) n.selectedImage = it.iSelectedImage;
  std::vector<int>& level = parent < 0 ? d->roots : d->nodes[static_cast<size_t>(parent)].children;
  PlaceAmongSiblings(d, level, index, ins->hInsertAfter);
  Changed(m.hwnd);
  return reinterpret_cast<LRESULT>(d->Handle(index));
}

// The root handle deletes every item.
LRESULT OnDeleteItem(const TreeMessage& m) {
  TreeData* d = m.d;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(m.lParam);
  if (IsRootHandle(item)) {
    // The list is copied and the tree emptied before the first notification, so handlers find
    // neither top items nor a selection. Unlike DeleteItem, this path sends no selection
    // notifications.
    std::vector<int> roots = d->roots;
    d->roots.clear();
    d->selected = -1;
    for (int r : roots) FreeSubtree(m.hwnd, r);
    Changed(m.hwnd);
    return TRUE;
  }
  int i = d->Index(item);
  if (i < 0) return FALSE;
  DeleteItem(m.hwnd, i);
  return TRUE;
}

// Without an item only the codes that need none answer.
LRESULT OnGetNextItem(const TreeMessage& m) {
  TreeData* d = m.d;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(m.lParam);
  int index = -1;
  if (!IsRootHandle(item)) {
    index = d->Index(item);
    // A stale handle gets no answer, so it isn't mistaken for the root.
    if (index < 0) return 0;
  }
  // The low four bits hold the relation asked for; higher bits are dropped.
  UINT code = static_cast<UINT>(m.wParam) & 0x0F;
  if (index < 0 && code != TVGN_CHILD && code != TVGN_ROOT && code != TVGN_CARET && code != TVGN_DROPHILITE &&
      code != TVGN_FIRSTVISIBLE && code != TVGN_LASTVISIBLE)
    return 0;
  return reinterpret_cast<LRESULT>(d->Handle(Neighbour(d, index, code)));
}

// The selection (caret), the drop target or the first row shown.
LRESULT OnSelectItem(const TreeMessage& m) {
  TreeData* d = m.d;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(m.lParam);
  // Null clears the caret, drop target or first row, whichever wParam names, while a handle that
  // names no item is refused. The two must be told apart because both come out as -1.
  int index = item ? d->Index(item) : -1;
  if (item && index < 0) return FALSE;
  switch (static_cast<UINT>(m.wParam) & 0x0F) {
    case TVGN_CARET: return Select(m.hwnd, index, TVC_UNKNOWN) ? TRUE : FALSE;
    case TVGN_DROPHILITE: d->dropHilite = index; Changed(m.hwnd); return TRUE;
    case TVGN_FIRSTVISIBLE: d->firstVisible = index; Changed(m.hwnd); return TRUE;
    default: return FALSE;
  }
}

// The fields the mask asks for; an item without cChildren of its own says
// whether it has children.
LRESULT OnGetItem(const TreeMessage& m) {
  TreeData* d = m.d;
  auto* it = reinterpret_cast<TVITEMA*>(m.lParam);
  if (!it) return FALSE;
  int index = d->Index(it->hItem);
  if (index < 0) return FALSE;
  const TreeNode& n = d->nodes[static_cast<size_t>(index)];
  // Text is written only when the caller supplied a buffer with room, and cchTextMax is passed on
  // as its size.
  if ((it->mask & TVIF_TEXT) && it->pszText && it->cchTextMax > 0) CopyOut(n.text, it->pszText, it->cchTextMax);
  if (it->mask & TVIF_PARAM) it->lParam = n.data;
  // A stateMask of zero is read as a request for all the bits.
  if (it->mask & TVIF_STATE)
    it->state = (n.state | (index == d->selected ? TVIS_SELECTED : 0u)) & (it->stateMask ? it->stateMask : ~0u);
  if (it->mask & TVIF_CHILDREN) it->cChildren = n.cChildren ? n.cChildren : (n.children.empty() ? 0 : 1);
  if (it->mask & TVIF_IMAGE) it->iImage = n.image;
  if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n.selectedImage;
  return TRUE;
}

// The fields the mask names; the selection is not set through the state.
LRESULT OnSetItem(const TreeMessage& m) {
  TreeData* d = m.d;
  auto* it = reinterpret_cast<const TVITEMA*>(m.lParam);
  if (!it) return FALSE;
  int index = d->Index(it->hItem);
  if (index < 0) return FALSE;
  TreeNode& n = d->nodes[static_cast<size_t>(index)];
  if ((it->mask & TVIF_TEXT) && it->pszText) n.text = it->pszText;
  if (it->mask & TVIF_PARAM) n.data = it->lParam;
  // Bits outside stateMask keep their value. An expanded item (0x20) given TVIS_BOLD (0x10) with a
  // mask of 0x10 ends up as 0x30.
  if (it->mask & TVIF_STATE) n.state = (n.state & ~it->stateMask) | (it->state & it->stateMask & ~TVIS_SELECTED);
  if (it->mask & TVIF_CHILDREN) n.cChildren = it->cChildren;
  if (it->mask & TVIF_IMAGE) n.image = it->iImage;
  if (it->mask & TVIF_SELECTEDIMAGE) n.selectedImage = it->iSelectedImage;
  Changed(m.hwnd);
  return TRUE;
}

// Changes the expanded bit directly and sends no notifications; UserExpandTreeItem is the route
// that asks the parent first.
LRESULT OnExpand(const TreeMessage& m) {
  TreeData* d = m.d;
  int index = d->Index(reinterpret_cast<HTREEITEM>(m.lParam));
  if (index < 0) return FALSE;
  TreeNode& n = d->nodes[static_cast<size_t>(index)];
  // TVE_COLLAPSE, TVE_EXPAND and TVE_TOGGLE are 1, 2 and 3, so two bits are enough to tell them
  // apart.
  UINT code = static_cast<UINT>(m.wParam) & 3;
  if (code == TVE_EXPAND)
    n.state |= TVIS_EXPANDED;
  else if (code == TVE_COLLAPSE)
    n.state &= ~TVIS_EXPANDED;
  else if (code == TVE_TOGGLE)
    n.state ^= TVIS_EXPANDED;
  Changed(m.hwnd);
  return TRUE;
}

// Every item above it expanded.
LRESULT OnEnsureVisible(const TreeMessage& m) {
  TreeData* d = m.d;
  int index = d->Index(reinterpret_cast<HTREEITEM>(m.lParam));
  if (index < 0) return FALSE;
  // Starts at the parent, so the item's own expanded state is left as it is.
  for (int p = d->nodes[static_cast<size_t>(index)].parent; p >= 0; p = d->nodes[static_cast<size_t>(p)].parent)
    d->nodes[static_cast<size_t>(p)].state |= TVIS_EXPANDED;
  Changed(m.hwnd);
  return TRUE;
}

// The root handle sorts the top level; wParam sorts every level below too.
LRESULT OnSortChildren(const TreeMessage& m) {
  TreeData* d = m.d;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(m.lParam);
  if (IsRootHandle(item)) {
    SortLevel(d, d->roots, m.wParam != 0);
  } else {
    int index = d->Index(item);
    if (index < 0) return FALSE;
    SortLevel(d, d->nodes[static_cast<size_t>(index)].children, m.wParam != 0);
  }
  Changed(m.hwnd);
  return TRUE;
}

// Rows of 16 pixels.
LRESULT OnGetVisibleCount(const TreeMessage& m) {
  RECT r;
  GetClientRect(m.hwnd, &r);
  // The division rounds down, so a partly shown row is not counted: a client area 100 high holds
  // 6.
  return r.bottom / 16;
}

// The rectangle's first bytes name the item; its row among the rows shown.
LRESULT OnGetItemRect(const TreeMessage& m) {
  TreeData* d = m.d;
  RECT* r = reinterpret_cast<RECT*>(m.lParam);
  if (!r) return FALSE;
  // The handle has to be read before SetRect writes over the same memory.
  int index = d->Index(*reinterpret_cast<HTREEITEM*>(r));
  if (index < 0) return FALSE;
  std::vector<int> order;
  VisibleOrder(d, d->roots, &order);
  auto v = std::find(order.begin(), order.end(), index);
  // An item below a collapsed parent has no row and therefore no rectangle.
  if (v == order.end()) return FALSE;
  int row = static_cast<int>(v - order.begin());
  RECT c;
  GetClientRect(m.hwnd, &c);
  // Rows are numbered from 0, so row 2 spans 32 to 48.
  SetRect(r, 0, row * 16, c.right, row * 16 + 16);
  return TRUE;
}

// Up and Down move the selection through the rows shown (Down or Home
// without one selects the first); Right and Left expand and collapse.
LRESULT OnKeyDown(const TreeMessage& m) {
  TreeData* d = m.d;
  HWND hwnd = m.hwnd;
  int vk = static_cast<int>(m.wParam);
  int next = -1;
  if (vk == VK_DOWN) next = Neighbour(d, d->selected, TVGN_NEXTVISIBLE);
  if (vk == VK_UP) next = Neighbour(d, d->selected, TVGN_PREVIOUSVISIBLE);
  // With nothing selected the lookups above give -1, so the first top-level item is supplied here.
  if (d->selected < 0 && (vk == VK_DOWN || vk == VK_HOME)) next = Neighbour(d, -1, TVGN_ROOT);
  // Goes through the same path as a user's click, so the parent is notified and can refuse.
  if (vk == VK_RIGHT && d->selected >= 0) UserExpandTreeItem(hwnd, d->Handle(d->selected), true);
  if (vk == VK_LEFT && d->selected >= 0) UserExpandTreeItem(hwnd, d->Handle(d->selected), false);
  // At the first or last row next stays -1, and the selection does not move.
  if (next >= 0) Select(hwnd, next, TVC_BYKEYBOARD);
  return 0;
}

}  // namespace

// Bundles the message with the tree's data and hands it to one handler per message. What is not
// listed goes to DefWindowProc.
LRESULT TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  TreeData* d = TreeState(w);
  const TreeMessage m{hwnd, d, wParam, lParam};
  switch (msg) {
    // The items.
    case TVM_INSERTITEMA: return OnInsertItem(m);
    case TVM_DELETEITEM: return OnDeleteItem(m);
    case TVM_GETITEMA: return OnGetItem(m);
    case TVM_SETITEMA: return OnSetItem(m);
    case TVM_GETCOUNT: return CountNodes(d);
    case TVM_SORTCHILDREN: return OnSortChildren(m);
    // Moving through the tree, the selection and what is shown.
    case TVM_GETNEXTITEM: return OnGetNextItem(m);
    case TVM_SELECTITEM: return OnSelectItem(m);
    case TVM_EXPAND: return OnExpand(m);
    case TVM_ENSUREVISIBLE: return OnEnsureVisible(m);
    // The layout.
    case TVM_GETINDENT: return d->indent;
    case TVM_SETINDENT: d->indent = static_cast<int>(wParam); return 0;
    case TVM_GETVISIBLECOUNT: return OnGetVisibleCount(m);
    case TVM_GETITEMRECT: return OnGetItemRect(m);
    case TVM_HITTEST: return 0;
    // The keyboard and the mouse.
    case WM_KEYDOWN: return OnKeyDown(m);
    // Only takes the focus; selecting an item with the mouse goes through UserSelectTreeItem.
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    // Asks for the arrow keys, which a dialog would otherwise use to move between its controls, so
    // that OnKeyDown receives them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::win

namespace plat {

using namespace win;

// Selects an item as a mouse click would, and only in an enabled tree view. The result is false if
// the parent refused the change.
bool UserSelectTreeItem(HWND tree, HTREEITEM item) {
  Window* w = Find(tree);
  if (!w || ClassOf(w).kind != ControlKind::Tree || !IsWindowEnabled(tree)) return false;
  int index = TreeState(w)->Index(item);
  if (index < 0) return false;
  bool ok = Select(tree, index, TVC_BYMOUSE);
  // The click is reported whether or not the selection changed. The window is looked up first,
  // because a selection handler may have destroyed it.
  if (Find(tree)) NotifyParent(tree, NM_CLICK, nullptr);
  return ok;
}

// A double click is a selecting click followed by NM_DBLCLK; if the selection is refused, the rest
// does not happen.
bool UserDoubleClickTreeItem(HWND tree, HTREEITEM item) {
  if (!UserSelectTreeItem(tree, item)) return false;
  if (!Find(tree)) return false;
  // A non-zero answer means that the parent dealt with the double click, so the item is not
  // expanded or collapsed.
  if (NotifyParent(tree, NM_DBLCLK, nullptr) != 0) return true;
  Window* w = Find(tree);
  if (!w) return true;
  TreeData* d = TreeState(w);
  // Resolved again from the handle, since the parent's handler may have deleted the item.
  int index = d->Index(item);
  if (index >= 0) UserExpandTreeItem(tree, item, !(d->nodes[static_cast<size_t>(index)].state & TVIS_EXPANDED));
  return true;
}

// Expands or collapses an item with the notifications a user's action brings. An item already in
// the wanted state counts as success, and the parent hears nothing.
bool UserExpandTreeItem(HWND tree, HTREEITEM item, bool expand) {
  Window* w = Find(tree);
  if (!w || ClassOf(w).kind != ControlKind::Tree) return false;
  TreeData* d = TreeState(w);
  int index = d->Index(item);
  if (index < 0) return false;
  bool expanded = (d->nodes[static_cast<size_t>(index)].state & TVIS_EXPANDED) != 0;
  if (expanded == expand) return true;
  NMTREEVIEWA nm;
  nm.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
  nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  FillItem(d, index, &nm.itemNew);
  if (NotifyParent(tree, TVN_ITEMEXPANDINGA, &nm.hdr)) return false;
  // After the handler has run, both the window and the item must still exist. The index itself can
  // be kept, because a handle that still resolves names the same slot.
  if (!(d = TreeStateOf(tree)) || d->Index(item) < 0) return false;
  if (expand)
    d->nodes[static_cast<size_t>(index)].state |= TVIS_EXPANDED;
  else
    d->nodes[static_cast<size_t>(index)].state &= ~TVIS_EXPANDED;
  Changed(tree);
  // Filled again so that the second notification reports the state after the change.
  FillItem(d, index, &nm.itemNew);
  NotifyParent(tree, TVN_ITEMEXPANDEDA, &nm.hdr);
  return true;
}

}  // namespace plat
