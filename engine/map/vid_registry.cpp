// The map's table of sprite types: loading every type of "objects.res" as the
// load list "objects_load_list.txt" allows, the weapon table, lookups by
// number, the editor's walks and pickers, run-time swaps and copies of types,
// the release of the types a map brought, and device loss and restore.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/ini_file.h"
#include "engine/foundation/resource.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/render/format_names.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "engine/world/vid_font.h"
#include "engine/world/vid_surface.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/window.h"
#include "platform/win/winuser_defs.h"

INI_FILE* TextIni = nullptr;
STRING LoadingText;
VID* LoadingVid = nullptr;

STRING MAP::GetGameText(const STRING& section, const STRING& key, const STRING& defaultText) {
  return TextIni ? TextIni->IniGetString(section, key, defaultText) : defaultText;
}

namespace {

constexpr uint32_t kObjTag = FourCC("OBJ ");
constexpr uint32_t kWeaponTag = FourCC("WEAP");
constexpr const char* kLoadList = "objects_load_list.txt";
// Sizes the log lines name: the records as the file and the types know them.
constexpr int kWeaponRecordBytes = 572;
constexpr int kVidBytes = 1344;
constexpr int kSpriteBytes = 104;
// A load list may include others this deep.
constexpr int kMaxLoadListDepth = 16;
// The load list reads lines of at most this many characters.
constexpr int kLoadListLine = 255;
// The largest load list read: 4,096 types, each a line, fit many times over.
constexpr unsigned long long kMaxLoadListBytes = 1ull << 20;
// What the lists of one start read together, includes of includes counted
// each time: a list may include another twice, but the work stays bounded.
constexpr unsigned long long kMaxLoadListTotalBytes = 16ull << 20;
// The loading screen stays up at least this long after the last type.
constexpr uint32_t kLoadScreenMs = 300;

void Report(unsigned kind, const char* text, int number) {
  if (ErrorLog) ErrorLog->Error("MAP", kind, text, number);
}

// The weapon of types while the table holds no record: all zero.
WEAPON& NoWeapon() {
  static WEAPON none;
  return none;
}

// The extension classes of a type's file name (lower case).
bool IsFontFace(const STRING& file) { return !file.Contains("."); }
bool IsFontFile(const STRING& file) { return file.Contains(".fon") || file.Contains(".ttf"); }
bool IsImageFile(const STRING& file) {
  for (const char* ext : {".jpg", ".tiff", ".gif", ".png", ".tga", ".bmp"})
    if (file.Contains(ext)) return true;
  return false;
}

// The font type of a face: the type that draws text in that face. The font
// class takes the face name and the head values.
VID* MakeFontVid(STREAM& head, int number, const STRING& name, const STRING& face) {
  VID values;
  values.Number = number;
  values.Name = name;
  values.Format = VID_FONT::FORMAT_FONT;
  if (!values.LoadHead(head)) return nullptr;
  return new VID_FONT(values, face);
}

// ---- The load list ----

// Applies one line of a load list to the mask; the name of a list it
// includes, or empty.
STRING ApplyLoadListLine(const char* line, std::vector<char>& mask) {
  const char* open = std::strchr(line, '<');
  const char* close = open ? std::strchr(open, '>') : nullptr;
  if (open && close) return STRING(std::string(open + 1, close).c_str());
  const char enable = line[0] == '+';
  const char* from = std::strchr(line, '[');
  const char* to = from ? std::strchr(from, ']') : nullptr;
  const char* dash = std::strchr(line, '-');
  long first, last;
  if (from && to && dash) {
    first = std::atol(from + 1);
    last = std::atol(dash + 1);
  } else {
    first = last = std::atol(line);
  }
  for (long n = std::max(first, 0L); n <= std::min(last, long(MAX_VID - 1)); ++n) mask[size_t(n)] = enable;
  return STRING();
}

// The load lists of one start: the lists being read (by file identity, so
// that two spellings of one file are one list), what all of them read, and
// the refusals already logged.
struct LOAD_LIST_READER {
  struct Reading {
    dev_t device;
    ino_t inode;
    STRING name;
  };
  std::vector<Reading> reading;
  unsigned long long total = 0;
  bool totalLogged = false;
  bool deepLogged = false;
  std::vector<std::string> cyclesLogged;
};

// The chain of lists from the one that is read again to the list that names
// it: "a > b > a".
STRING CycleText(const LOAD_LIST_READER& r, size_t from, const STRING& again) {
  STRING text;
  for (size_t i = from; i < r.reading.size(); ++i) text += r.reading[i].name + " > ";
  return text + again;
}

// Reads a list and the lists it includes into the mask. A list that includes
// a list being read (itself, or one of those that include it) is refused at
// once, with one line naming the cycle; a list larger than the reader takes
// is refused by the file gate with its line; and once the lists of the start
// have read their bound together, the rest is not read (one line).
void ApplyLoadList(const STRING& file, std::vector<char>& mask, int depth, LOAD_LIST_READER& r) {
  if (depth > kMaxLoadListDepth) {
    if (!r.deepLogged) Report(ERR_INVALID, "load list includes nested too deep", depth);
    r.deepLogged = true;
    return;
  }
  unsigned long long size = 0;
  const int fd = plat::OpenGatedDescriptor(file.c_str(), plat::FileReach::DataTree, &size);
  if (fd < 0) return;  // a missing list leaves every type as it was
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  for (size_t i = 0; i < r.reading.size(); ++i) {
    if (r.reading[i].device != st.st_dev || r.reading[i].inode != st.st_ino) continue;
    const STRING cycle = CycleText(r, i, file);
    if (std::find(r.cyclesLogged.begin(), r.cyclesLogged.end(), cycle.c_str()) == r.cyclesLogged.end()) {
      Report(ERR_INVALID, Format("load list %s: it includes a list that is being read; not read again",
                                 cycle.c_str()).c_str(), depth);
      r.cyclesLogged.emplace_back(cycle.c_str());
    }
    close(fd);
    return;
  }
  if (size > kMaxLoadListBytes) {
    Report(ERR_INVALID, Format("load list %s of %llu bytes, more than the %llu a list may have; not read", file.c_str(),
                               size, kMaxLoadListBytes).c_str(), 0);
    close(fd);
    return;
  }
  if (r.total + size > kMaxLoadListTotalBytes) {
    if (!r.totalLogged)
      Report(ERR_INVALID, Format("load list %s: the lists of this start have read their %llu bytes; not read",
                                 file.c_str(), kMaxLoadListTotalBytes).c_str(), 0);
    r.totalLogged = true;
    close(fd);
    return;
  }
  std::string text(size_t(size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd, &text[got], text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  text.resize(got);
  r.total += got;
  r.reading.push_back({st.st_dev, st.st_ino, file});
  // Lines as a text-mode reader of 255 characters takes them: a longer line
  // goes on as the next one.
  char buffer[kLoadListLine + 1];
  for (size_t at = 0; at < text.size();) {
    size_t n = 0;
    while (n < size_t(kLoadListLine) && at < text.size()) {
      const char c = text[at++];
      buffer[n++] = c;
      if (c == '\n') break;
    }
    buffer[n] = 0;
    n = std::strlen(buffer);
    while (n && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) buffer[--n] = 0;
    if (char* comment = std::strchr(buffer, ';')) *comment = 0;
    if (!buffer[0]) continue;
    STRING include = ApplyLoadListLine(buffer, mask);
    if (include.Length()) ApplyLoadList(include, mask, depth + 1, r);
  }
  r.reading.pop_back();
}

// ---- Log lines ----

void LogLoadedVid(VID* v) {
  if (!ErrorLog) return;
  STRING line;
  v->GetListName(line);
  if (v->IsSurface()) {
    auto* s = static_cast<VID_SURFACE*>(v);
    ErrorLog->Log("%s %i, %i, %x, %s(%i) fx=%i mesh=%i LinkDot=%i optActive=%i FastLoad=%i XGridZ[%f-%f]",
                  line.c_str(), v->FrameWidth, v->FrameHeight, v->Format, FormatName(D3DFORMAT(s->SurfaceFormat)).c_str(),
                  s->SurfaceFormat, s->FxMode, s->MeshMode, v->LinkDots ? 1 : 0, (v->Flags & optActive) ? 1 : 0,
                  (v->LoadFlags & FastLoad) ? 1 : 0, double(v->GridMinX), double(v->GridMaxX));
  } else {
    ErrorLog->Log("%s %i, %i, %x optActive=%i sync=%i", line.c_str(), v->FrameWidth, v->FrameHeight, v->Format,
                  (v->Flags & optActive) ? 1 : 0, (v->Flags & VF_SYNC) ? 1 : 0);
  }
}

}  // namespace

// ---- Weapons ----

void MAP::LoadWeapon(RESOURCE& res) {
  weapons_.clear();
  const int count = res.CountElements(kWeaponTag);
  std::vector<uint8_t> element(WEAPON::kElementSize);
  for (int r = res.FindFirst(kWeaponTag); r == RES_FOUND && int(weapons_.size()) < count;
       r = res.NextElement(kWeaponTag)) {
    // A short element is padded with zeros, a longer one read in part.
    std::fill(element.begin(), element.end(), 0);
    const int size = std::min(res.ElementBytesLeft(), WEAPON::kElementSize);
    if (size > 0 && res.Read(element.data(), size) != 0) {
      Report(ERR_LOAD, "WEAP", int(weapons_.size()));
      break;
    }
    weapons_.emplace_back();
    weapons_.back().Init(element.data());
  }
  AssignWeapon(EmptyVid);
}

void MAP::AssignWeapon(VID& vid) {
  if (weapons_.empty()) {
    vid.Weapon = &NoWeapon();
    return;
  }
  if (vid.NWeapon >= 0 && vid.NWeapon < int(weapons_.size())) {
    vid.Weapon = &weapons_[size_t(vid.NWeapon)];
    return;
  }
  vid.Error(ERR_GENERAL, "nWeapon > noWeapon", vid.NWeapon);
  vid.Weapon = &weapons_[0];
}

void MAP::RelinkWeapons() {
  AssignWeapon(EmptyVid);
  for (int n = 0; n < vidCount_; ++n)
    if (vids_[size_t(n)]) AssignWeapon(*vids_[size_t(n)]);
}

// ---- Loading ----

VID* MAP::LoadVidFile(RESOURCE& res, int n) {
  STRING name, fileName;
  name.ReadLine(res);
  const int headAt = res.Tell();
  VID scratch;
  scratch.Number = n;
  scratch.Name = name;
  if (res.Remaining() < VID_HEAD_RECORD_SIZE) {
    Report(ERR_LOAD, "VID head", n);
    return nullptr;
  }
  res.Skip(VID_HEAD_RECORD_SIZE);
  fileName.ReadLine(res);
  fileName = fileName.Lower();
  res.Seek(headAt);

  VID* v = nullptr;
  VID* shared = nullptr;
  for (int i = 0; i < vidCount_ && !shared; ++i)
    if (vids_[size_t(i)] && !vids_[size_t(i)]->IsFont() && vids_[size_t(i)]->FileName == fileName)
      shared = vids_[size_t(i)];
  if (shared) {
    v = shared->Clone();
    v->Number = n;
    v->Name = name;
    v->FileName = fileName;
    if (!v->LoadHead(res)) {
      delete v;
      return nullptr;
    }
  } else if (IsFontFace(fileName)) {
    v = MakeFontVid(res, n, name, fileName);
  } else if (IsFontFile(fileName)) {
    return nullptr;
  } else if (IsImageFile(fileName)) {
    v = VID_SURFACE::CreateFromImage(&scratch, &res, fileName);
  } else {
    RESOURCE file;
    if (file.OpenRead(fileName, FourCC("VID ")) != 0) {
      if (ErrorLog) ErrorLog->Log("LOAD::Can't open file %s", fileName.c_str());
      return nullptr;
    }
    v = LoadVidType(file, res, n, name);
    if (v) v->FileName = fileName;
  }
  if (!v) return nullptr;
  LogLoadedVid(v);
  v->ChooseLayer();
  return v;
}

void MAP::LoadVid(RESOURCE& res) {
  const uint32_t started = plat::TimeGetTime();
  LoadingText = TextIni ? TextIni->IniGetString("strings", "Loading", "LOADING...") : STRING();
  if (weapons_.empty()) {
    LoadWeapon(res);
    if (!weapons_.empty() && ErrorLog)
      ErrorLog->Log("LoadWeapon::No=%-5i             sizeof(WEAPON)=%-4i", GetWeaponCount(), kWeaponRecordBytes);
  }
  std::vector<char> mask(MAX_VID, 1);
  LOAD_LIST_READER lists;
  ApplyLoadList(kLoadList, mask, 0, lists);
  if (FileExists(FAST_LOAD_ENTRY_FILE) && FileExists(FAST_LOAD_DATA_FILE)) fastLoad_.Map();
  if (res.FindFirst(kObjTag) != RES_FOUND) return;
  for (int r = RES_FOUND; r == RES_FOUND; r = res.NextElement(kObjTag)) {
    int32_t n = 0;
    if (!res.ReadInt32(n)) {
      Report(ERR_LOAD, "OBJ ", 0);
      continue;
    }
    // Numbers below 0 name no slot either.
    if (n < 0 || n >= MAX_VID) {
      Report(ERR_INVALID, "nvid > MAX_VID", n);
      continue;
    }
    if (!mask[size_t(n)]) continue;
    if (vids_[size_t(n)]) {
      delete vids_[size_t(n)];
      vids_[size_t(n)] = nullptr;
      Report(ERR_LOAD, "this VID already loaded", n);
    }
    VID* v = LoadVidFile(res, n);
    if (!v) continue;
    vids_[size_t(n)] = v;
    vidCount_ = std::max(vidCount_, n + 1);
    AssignWeapon(*v);
    if (n == 0) {
      LoadingVid = v;
      LoadProgress(kLoadProgressBegin);
    } else {
      LoadProgress(kLoadProgressStep);
    }
  }
  int maxWidth = 0, maxHeight = 0;
  for (int n = 0; n < vidCount_; ++n)
    if (VID* v = vids_[size_t(n)]) {
      v->LinkVids();
      maxWidth = std::max(maxWidth, int(v->FrameWidth));
      maxHeight = std::max(maxHeight, int(v->FrameHeight));
    }
  for (int n = 0; n < vidCount_; ++n)
    if (VID* v = vids_[size_t(n)]) {
      v->CalcSync();
      if (ErrorLog) ErrorLog->Log("vid[%i].sync = %i", n, (v->Flags & VF_SYNC) ? 1 : 0);
    }
  if (ErrorLog)
    ErrorLog->Log(
        "LoadVid::No   =%-15i   sizeof(VID)   =%-5i    load time     =%-6ims MaxSizeX, Y     =%i,%i "
        "sizeof(SPRITE)=%-8i",
        vidCount_, kVidBytes, int(plat::TimeGetTime() - started), maxWidth, maxHeight, kSpriteBytes);
  EndLoadingScreen(kLoadScreenMs);
  fastLoad_.ReleaseHead();
}

void MAP::ReloadVid() {
  for (int n = 0; n < vidCount_; ++n)
    if (VID* v = vids_[size_t(n)]; v && v->Self != v) SwapVidRefs(v, v->Self);
  RESOURCE res;
  if (res.OpenRead(resourceFile_, FourCC("DATA")) != 0) {
    Report(ERR_OPEN, "resource file", 0);
    return;
  }
  LoadWeapon(res);
  // Every type points into the new table, whether re-read below or not.
  RelinkWeapons();
  if (res.FindFirst(kObjTag) != RES_FOUND) {
    Report(ERR_SECTION, "load 'VID'", 0);
    return;
  }
  for (int r = RES_FOUND; r == RES_FOUND; r = res.NextElement(kObjTag)) {
    int32_t n = 0;
    if (!res.ReadInt32(n)) break;
    if (n < 0 || n >= MAX_VID) {
      Report(ERR_INVALID, "nvid > MAX_VID", n);
      continue;
    }
    VID* v = vids_[size_t(n)];
    if (!v || v->CopiedFrom) continue;
    STRING name;
    name.ReadLine(res);
    v->Name = name;
    v->LoadHead(res);
    AssignWeapon(*v);
  }
  for (int n = 0; n < vidCount_; ++n)
    if (VID* v = vids_[size_t(n)]; v && !v->CopiedFrom && !v->IsStoredInMap()) v->LinkVids();
}

// ---- Lookups ----

VID* MAP::LoadVidRef(STREAM& stream) {
  int32_t n = -1;
  if (!stream.ReadInt32(n) || !IsVidLoaded(n)) return nullptr;
  return vids_[size_t(n)];
}

void MAP::SaveVidRef(STREAM& stream, VID* vid) { stream.WriteInt32(vid ? vid->Number : -1); }

bool MAP::IsVidOfKind(int n, uint32_t kind) const {
  return IsVidLoaded(n) && vids_[size_t(n)]->TestSpriteType(kind) && vids_[size_t(n)]->Format != 0;
}

int MAP::NextVidOfKind(int start, uint32_t kind) const {
  if (vidCount_ <= 0) return -1;
  start = std::max(start, 0);
  int n = start;
  // At most one lap: a start beyond the count comes back to no number.
  for (int steps = 0; steps < vidCount_ + 1; ++steps) {
    n = n + 1 >= vidCount_ ? 0 : n + 1;
    if (n == start) return -1;
    if (IsVidOfKind(n, kind)) return n;
  }
  return -1;
}

int MAP::PrevVidOfKind(int start, uint32_t kind) const {
  if (vidCount_ <= 0) return -1;
  start = std::max(start, 0);
  int n = start;
  for (int steps = 0; steps < vidCount_ + 1; ++steps) {
    n = n - 1 < 0 ? vidCount_ - 1 : std::min(n - 1, vidCount_ - 1);
    if (n == start) return -1;
    if (IsVidOfKind(n, kind)) return n;
  }
  return -1;
}

// ---- The editor's pickers ----

std::vector<VID*> MAP::VidsOfKind(uint32_t kind, bool sorted) const {
  std::vector<VID*> list;
  for (int n = 0; n < vidCount_; ++n)
    if (VID* v = vids_[size_t(n)]; v && v->TestSpriteType(kind)) list.push_back(v);
  if (sorted)
    std::stable_sort(list.begin(), list.end(), [](const VID* a, const VID* b) {
      // The empty type's name sorts after every real one.
      if (a->IsEmpty() != b->IsEmpty()) return b->IsEmpty();
      return strcasecmp(a->Name.c_str(), b->Name.c_str()) < 0;
    });
  return list;
}

namespace {

void FillPicker(HWND box, UINT reset, UINT add, UINT setData, UINT select, const std::vector<VID*>& list,
                int selected) {
  plat::SendMessage(box, reset, 0, 0);
  for (VID* v : list) {
    STRING text;
    v->GetListName(text);
    const LRESULT at = plat::SendMessage(box, add, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at < 0) continue;
    plat::SendMessage(box, setData, WPARAM(at), LPARAM(v->Number));
    if (v->Number == selected) plat::SendMessage(box, select, WPARAM(at), 0);
  }
}

HTREEITEM TreeNext(HWND tree, UINT code, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(plat::SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM TreeInsert(HWND tree, HTREEITEM parent, const char* text, LPARAM data, bool folder) {
  TVINSERTSTRUCTA ins;
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | (folder ? TVIF_CHILDREN : 0);
  ins.item.pszText = const_cast<char*>(text);
  ins.item.lParam = data;
  ins.item.cChildren = folder ? 1 : 0;
  return reinterpret_cast<HTREEITEM>(plat::SendMessage(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
}

// The child of a parent that bears the text, or a new last child.
HTREEITEM TreeFolder(HWND tree, HTREEITEM parent, const std::string& text) {
  char buffer[256];
  for (HTREEITEM c = TreeNext(tree, parent == TVI_ROOT ? TVGN_ROOT : TVGN_CHILD, parent == TVI_ROOT ? nullptr : parent);
       c; c = TreeNext(tree, TVGN_NEXT, c)) {
    TVITEMA item;
    item.mask = TVIF_TEXT;
    item.hItem = c;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    if (plat::SendMessage(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) && text == buffer) return c;
  }
  return TreeInsert(tree, parent, text.c_str(), -1, true);
}

}  // namespace

void MAP::FillVidCombo(HWND combo, uint32_t kind, int selected) {
  FillPicker(combo, CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA, CB_SETCURSEL, VidsOfKind(kind, false), selected);
}

void MAP::FillVidList(HWND list, uint32_t kind, int selected, bool sort) {
  FillPicker(list, LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, LB_SETCURSEL, VidsOfKind(kind, sort), selected);
}

void MAP::FillVidTree(HWND tree, uint32_t kind, int selected, bool sort) {
  plat::ShowWindow(tree, SW_HIDE);
  plat::SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  for (int n = 0; n < vidCount_; ++n)
    if (vids_[size_t(n)]) vids_[size_t(n)]->TreeItem = 0;
  HTREEITEM chosen = nullptr;
  for (VID* v : VidsOfKind(kind, sort)) {
    HTREEITEM parent = TVI_ROOT;
    const int depth = v->GetTreeDepth();
    for (int level = depth - 1; level >= 1; --level) {
      STRING part;
      v->GetTreeName(part, -level);
      parent = TreeFolder(tree, parent, part.c_str());
    }
    STRING leaf;
    v->GetTreeName(leaf, 0);
    HTREEITEM item = TreeInsert(tree, parent, leaf.c_str(), LPARAM(v->Number), false);
    v->TreeItem = reinterpret_cast<uintptr_t>(item);
    if (v->Number == selected) chosen = item;
  }
  plat::SendMessage(tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  if (chosen && IsVidLoaded(selected))
    plat::SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(chosen));
  plat::ShowWindow(tree, SW_SHOW);
}

// ---- Run-time changes ----

void MAP::SwapVidRefs(VID* a, VID* b) {
  if (!a || !b || a == b || a == &EmptyVid || b == &EmptyVid) return;
  auto swap = [a, b](VID*& p) {
    if (p == a)
      p = b;
    else if (p == b)
      p = a;
  };
  for (int n = 0; n < vidCount_; ++n)
    if (VID* v = vids_[size_t(n)]) {
      swap(v->LinkVidPtr);
      for (VID*& child : v->ChildVidPtr) swap(child);
    }
  if (IsVidLoaded(a->Number) && IsVidLoaded(b->Number)) std::swap(vids_[size_t(a->Number)], vids_[size_t(b->Number)]);
  std::swap(a->Self, b->Self);
  std::swap(a->Number, b->Number);
  std::swap(a->ScriptFunction, b->ScriptFunction);
}

void MAP::CopyVid(VID* target, VID* source) {
  if (!target || !source || target == source || target == &EmptyVid || source == &EmptyVid ||
      !target->IsSurface() || !source->IsSurface()) {
    Report(ERR_GENERAL, "Can't copy vid to vid", 0);
    return;
  }
  const bool again = target->CopiedFrom == source;
  // Every sprite of the target leaves the index while its size and layer
  // change, and comes back under the new ones.
  std::vector<SPRITE*> sprites;
  if (!again && GlobalSpriteCollector) {
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
      if (s->GetVid() == target) sprites.push_back(s);
    for (SPRITE* s : sprites) GlobalSpriteCollector->Remove(s);
  }
  static_cast<VID_SURFACE*>(target)->CopyProperties(static_cast<VID_SURFACE*>(source));
  if (again) return;
  for (SPRITE* s : sprites) {
    GlobalSpriteCollector->Insert(s);
    const int animation = s->GetAnimation();
    s->ChangeAnimation(animation ^ 1);
    s->ChangeAnimation(animation);
  }
}

void MAP::ReleaseMapVids() {
  if (GlobalSpriteCollector) {
    // By id: deleting a sprite may take its linked sprites with it.
    std::vector<int32_t> ids;
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
      if (s->GetVid() && s->GetVid()->IsStoredInMap()) ids.push_back(s->GetId());
    for (int32_t id : ids) delete SpriteFromId(id);
  }
  for (int n = vidCount_ - 1; n >= 0; --n)
    if (vids_[size_t(n)] && vids_[size_t(n)]->IsStoredInMap()) {
      delete vids_[size_t(n)];
      vids_[size_t(n)] = nullptr;
    }
  while (vidCount_ > 0 && !vids_[size_t(vidCount_ - 1)]) --vidCount_;
}

void MAP::ReleaseVidDevice() {
  for (int n = 0; n < vidCount_; ++n)
    if (vids_[size_t(n)]) vids_[size_t(n)]->ReleaseDeviceObjects();
}

void MAP::RestoreVidDevice() {
  for (int n = 0; n < vidCount_; ++n)
    if (vids_[size_t(n)]) vids_[size_t(n)]->RestoreDeviceObjects();
  // The screen may have a new size: keep its centre where it was.
  const VECTOR2 half = GlobalGraph ? GlobalGraph->GetScreenSize() / 2 : VECTOR2();
  LookAt(*GetViewOrigin() + half, 0);
}
