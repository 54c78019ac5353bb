/*
 * Turns the text of a resource script into a ResourceSet and answers lookups from a registry of
 * such sets, one per module. The parser pulls in one line of tokens at a time; a top-level word
 * selects a block reader, which goes on pulling lines itself until its "end". All block readers
 * therefore share one cursor, one token list and one error, and whatever they need from a line
 * must be copied before the next is read. Parsing fills a separate set that is handed over only
 * when the whole script is good. The lookups try the given module first and then the program.
 */
#include "platform/win/resources.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/base/codepage.h"
#include "platform/base/paths.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/gdi.h"
#include "platform/win/image_files.h"
#include "platform/win/window.h"
#include "platform/win/window_impl.h"

namespace plat {

using namespace win;

// Integer names have to be told apart before the pointer is read as a string, because they are not
// addresses. The number 115 becomes "#115", the form the parser's Name() makes from an unquoted
// 115, so both sides meet on one key. Upper-casing makes names match whatever their case.
std::string ResourceKey(LPCSTR name) {
  if (!name) return "#0";
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  std::string s(name);
  // The cast to unsigned char matters for bytes above 127, which may be negative as char and are
  // then not valid input to toupper.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

namespace {

// ---- Names the script may use ----

struct NamedValue {
  const char* name;
  DWORD value;
};

// Pairs the spelling of a constant with its value, so the script uses exactly the identifiers of
// the headers.
#define N(x) {#x, static_cast<DWORD>(x)}
// A name has to be listed here to be usable in a "style" line or among a control's flags; others
// are reported as unknown, though a plain number is accepted too.
const NamedValue kStyles[] = {
    N(WS_OVERLAPPED), N(WS_POPUP), N(WS_CHILD), N(WS_MINIMIZE), N(WS_VISIBLE), N(WS_DISABLED), N(WS_CLIPSIBLINGS),
    N(WS_CLIPCHILDREN), N(WS_MAXIMIZE), N(WS_CAPTION), N(WS_BORDER), N(WS_DLGFRAME), N(WS_VSCROLL),
    N(WS_HSCROLL), N(WS_SYSMENU), N(WS_THICKFRAME), N(WS_GROUP), N(WS_TABSTOP), N(WS_MINIMIZEBOX),
    N(WS_MAXIMIZEBOX), N(WS_OVERLAPPEDWINDOW), N(WS_POPUPWINDOW), N(DS_ABSALIGN), N(DS_SYSMODAL), N(DS_3DLOOK),
    N(DS_FIXEDSYS), N(DS_NOFAILCREATE), N(DS_LOCALEDIT), N(DS_SETFONT), N(DS_MODALFRAME), N(DS_NOIDLEMSG),
    N(DS_SETFOREGROUND), N(DS_CONTROL), N(DS_CENTER), N(DS_CENTERMOUSE), N(DS_CONTEXTHELP), N(BS_PUSHBUTTON),
    N(BS_DEFPUSHBUTTON), N(BS_CHECKBOX), N(BS_AUTOCHECKBOX), N(BS_RADIOBUTTON), N(BS_3STATE), N(BS_AUTO3STATE),
    N(BS_GROUPBOX), N(BS_AUTORADIOBUTTON), N(BS_OWNERDRAW), N(BS_LEFTTEXT), N(BS_PUSHLIKE), N(BS_MULTILINE),
    N(BS_NOTIFY), N(BS_FLAT), N(SS_LEFT), N(SS_CENTER), N(SS_RIGHT), N(SS_ICON), N(SS_BLACKRECT), N(SS_GRAYRECT),
    N(SS_WHITERECT), N(SS_BLACKFRAME), N(SS_GRAYFRAME), N(SS_WHITEFRAME), N(SS_SIMPLE), N(SS_LEFTNOWORDWRAP),
    N(SS_BITMAP), N(SS_ETCHEDHORZ), N(SS_ETCHEDVERT), N(SS_ETCHEDFRAME), N(SS_NOTIFY), N(SS_CENTERIMAGE),
    N(SS_SUNKEN), N(ES_LEFT), N(ES_CENTER), N(ES_RIGHT), N(ES_MULTILINE), N(ES_UPPERCASE), N(ES_LOWERCASE),
    N(ES_PASSWORD), N(ES_AUTOVSCROLL), N(ES_AUTOHSCROLL), N(ES_NOHIDESEL), N(ES_OEMCONVERT), N(ES_READONLY),
    N(ES_WANTRETURN), N(ES_NUMBER), N(CBS_SIMPLE), N(CBS_DROPDOWN), N(CBS_DROPDOWNLIST), N(CBS_OWNERDRAWFIXED),
    N(CBS_AUTOHSCROLL), N(CBS_OEMCONVERT), N(CBS_SORT), N(CBS_HASSTRINGS), N(CBS_NOINTEGRALHEIGHT),
    N(CBS_DISABLENOSCROLL), N(CBS_UPPERCASE), N(CBS_LOWERCASE), N(LBS_NOTIFY), N(LBS_SORT), N(LBS_NOREDRAW),
    N(LBS_MULTIPLESEL), N(LBS_OWNERDRAWFIXED), N(LBS_HASSTRINGS), N(LBS_USETABSTOPS), N(LBS_NOINTEGRALHEIGHT),
    N(LBS_MULTICOLUMN), N(LBS_WANTKEYBOARDINPUT), N(LBS_EXTENDEDSEL), N(LBS_DISABLENOSCROLL), N(LBS_NOSEL),
    N(LBS_STANDARD), N(SBS_HORZ), N(SBS_VERT), N(SBS_TOPALIGN), N(SBS_LEFTALIGN), N(SBS_BOTTOMALIGN),
    N(SBS_RIGHTALIGN), N(TCS_BOTTOM), N(TCS_RIGHT), N(TCS_MULTISELECT), N(TCS_VERTICAL), N(TCS_BUTTONS),
    N(TCS_MULTILINE), N(TCS_FIXEDWIDTH), N(TCS_FOCUSNEVER), N(TVS_HASBUTTONS), N(TVS_HASLINES),
    N(TVS_LINESATROOT), N(TVS_EDITLABELS), N(TVS_DISABLEDRAGDROP), N(TVS_SHOWSELALWAYS), N(TBS_AUTOTICKS),
    N(TBS_VERT), N(TBS_HORZ), N(TBS_TOP), N(TBS_BOTTOM), N(TBS_LEFT), N(TBS_RIGHT), N(TBS_BOTH), N(TBS_NOTICKS),
    N(TBS_ENABLESELRANGE), N(UDS_WRAP), N(UDS_SETBUDDYINT), N(UDS_ALIGNRIGHT), N(UDS_ALIGNLEFT),
    N(UDS_AUTOBUDDY), N(UDS_ARROWKEYS), N(UDS_HORZ), N(UDS_NOTHOUSANDS),
};
// Kept apart from kStyles so that extended names are accepted only after "exstyle", and ordinary
// ones only outside it.
const NamedValue kExStyles[] = {
    N(WS_EX_DLGMODALFRAME), N(WS_EX_NOPARENTNOTIFY), N(WS_EX_TOPMOST), N(WS_EX_ACCEPTFILES),
    N(WS_EX_TRANSPARENT), N(WS_EX_TOOLWINDOW), N(WS_EX_WINDOWEDGE), N(WS_EX_CLIENTEDGE),
    N(WS_EX_CONTROLPARENT), N(WS_EX_STATICEDGE), N(WS_EX_APPWINDOW),
};
// The function keys are not listed: Accelerators() works out VK_F1 to VK_F24 from their number.
const NamedValue kKeys[] = {
    N(VK_BACK), N(VK_TAB), N(VK_CLEAR), N(VK_RETURN), N(VK_SHIFT), N(VK_CONTROL), N(VK_MENU), N(VK_PAUSE),
    N(VK_CAPITAL), N(VK_ESCAPE), N(VK_SPACE), N(VK_PRIOR), N(VK_NEXT), N(VK_END), N(VK_HOME), N(VK_LEFT), N(VK_UP),
    N(VK_RIGHT), N(VK_DOWN), N(VK_SELECT), N(VK_PRINT), N(VK_SNAPSHOT), N(VK_INSERT), N(VK_DELETE), N(VK_HELP),
    N(VK_MULTIPLY), N(VK_ADD), N(VK_SEPARATOR), N(VK_SUBTRACT), N(VK_DECIMAL), N(VK_DIVIDE), N(VK_NUMLOCK),
    N(VK_SCROLL), N(VK_OEM_1), N(VK_OEM_PLUS), N(VK_OEM_COMMA), N(VK_OEM_MINUS), N(VK_OEM_PERIOD), N(VK_OEM_2),
    N(VK_OEM_3), N(VK_OEM_4), N(VK_OEM_5), N(VK_OEM_6), N(VK_OEM_7), N(VK_OEM_102),
};
#undef N

// What a control word of the script stands for: the window class to create and the style it starts
// with before the line's own flags are applied.
struct Kind {
  const char* name;
  const char* className;
  DWORD style;
  // The style bits that together hold one value out of several, not independent flags. Zero means
  // the class has no such field, and every style word is then simply set or cleared.
  DWORD typeMask;
  const char* typePrefix;
};
// For a combobox the mask is 3, the two low bits that choose between simple, drop-down and
// drop-down list.
const Kind kKinds[] = {
    {"button", WC_BUTTONA, BS_PUSHBUTTON | WS_TABSTOP, BS_TYPEMASK, "BS_"},
    {"defbutton", WC_BUTTONA, BS_DEFPUSHBUTTON | WS_TABSTOP, BS_TYPEMASK, "BS_"},
    {"checkbox", WC_BUTTONA, BS_CHECKBOX | WS_TABSTOP, BS_TYPEMASK, "BS_"},
    {"autocheckbox", WC_BUTTONA, BS_AUTOCHECKBOX | WS_TABSTOP, BS_TYPEMASK, "BS_"},
    {"radio", WC_BUTTONA, BS_RADIOBUTTON, BS_TYPEMASK, "BS_"},
    {"autoradio", WC_BUTTONA, BS_AUTORADIOBUTTON, BS_TYPEMASK, "BS_"},
    {"groupbox", WC_BUTTONA, BS_GROUPBOX, BS_TYPEMASK, "BS_"},
    {"static", WC_STATICA, SS_LEFT | WS_GROUP, SS_TYPEMASK, "SS_"},
    {"edit", WC_EDITA, ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, nullptr},
    {"combobox", WC_COMBOBOXA, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 3, "CBS_"},
    {"listbox", WC_LISTBOXA, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, nullptr},
    {"treeview", WC_TREEVIEWA,
     WS_BORDER | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, nullptr},
    {"tabcontrol", WC_TABCONTROLA, WS_TABSTOP, 0, nullptr},
    {"trackbar", TRACKBAR_CLASSA, WS_TABSTOP, 0, nullptr},
    {"scrollbar", WC_SCROLLBARA, SBS_HORZ, 0, nullptr},
    {"updown", UPDOWN_CLASSA, UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, 0, nullptr},
};

// Names of the style values that are a control's type rather than a flag.
bool IsTypeName(const std::string& name) {
  // This has to go by name, as the value cannot show it: SS_LEFT is 0, and BS_CHECKBOX (2) looks
  // like any flag bit. A type left out of the list would be ORed into the default:
  // BS_DEFPUSHBUTTON (1) with BS_CHECKBOX (2) makes 3, which is BS_AUTOCHECKBOX.
  static const char* types[] = {"BS_PUSHBUTTON", "BS_DEFPUSHBUTTON", "BS_CHECKBOX", "BS_AUTOCHECKBOX",
                                "BS_RADIOBUTTON", "BS_3STATE", "BS_AUTO3STATE", "BS_GROUPBOX",
                                "BS_AUTORADIOBUTTON", "BS_OWNERDRAW", "SS_LEFT", "SS_CENTER", "SS_RIGHT",
                                "SS_ICON", "SS_BLACKRECT", "SS_GRAYRECT", "SS_WHITERECT", "SS_BLACKFRAME",
                                "SS_GRAYFRAME", "SS_WHITEFRAME", "SS_SIMPLE", "SS_LEFTNOWORDWRAP", "SS_BITMAP",
                                "SS_ETCHEDHORZ", "SS_ETCHEDVERT", "SS_ETCHEDFRAME", "CBS_SIMPLE", "CBS_DROPDOWN",
                                "CBS_DROPDOWNLIST"};
  for (const char* t : types)
    if (name == t) return true;
  return false;
}

// ---- Tokens ----

struct Token {
  std::string text;
  // Keeps "115" the text apart from 115 the number: Number() refuses quoted tokens and Text()
  // refuses unquoted ones.
  bool quoted = false;
};

// Reads a script line by line, with a method per kind of block. It holds views of the text and the
// source name and a plain pointer to the result, so all three must outlive it. The position and
// the error are never reset, so one object serves one Run().
class Parser {
 public:
  Parser(std::string_view text, std::string_view source, ResourceSet* out)
      : text_(text), source_(source), out_(out) {}

  bool Run(std::string* error) {
    while (NextLine()) {
      // NextLine() also returns true after a bad line, so the error has to be looked at before the
      // tokens.
      if (!error_.empty()) break;
      if (tokens_.empty()) continue;
      if (!TopLevel()) {
        if (error) *error = error_;
        return false;
      }
    }
    if (!error_.empty()) {
      if (error) *error = error_;
      return false;
    }
    return true;
  }

 private:
  bool Fail(const std::string& what) {
    // Only the first error is kept, so a general message from a caller cannot replace the precise
    // one from deeper down. The constant false lets callers write "return Fail(...)".
    if (error_.empty()) error_ = std::string(source_) + ":" + std::to_string(line_) + ": " + what;
    return false;
  }

  // Splits the next line into tokens; false at the end of the text.
  bool NextLine() {
    // Clearing the list ends the life of every reference into it, including the first word that
    // the block readers hold while they handle a line.
    tokens_.clear();
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(pos_, end - pos_);
    // After a last line without a newline this lands one past the size, which is why the end test
    // above uses >= and not ==.
    pos_ = end + 1;
    ++line_;
    size_t i = 0;
    while (i < line.size()) {
      char c = line[i];
      // Every blank separates (a word stops at any of them, so none may start one).
      if (std::isspace(static_cast<unsigned char>(c)) || c == '|' || c == ',') {
        // '\r' is a blank too, so scripts with CRLF line ends read the same. Skipping '|' and ','
        // lets styles be written as in C, WS_POPUP | WS_CAPTION.
        ++i;
        continue;
      }
      // A comment starts anywhere outside quotes, even right after a word, so an unquoted token
      // can never contain '#'.
      if (c == '#') break;
      Token t;
      if (c == '"') {
        t.quoted = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
          char d = line[i++];
          if (d == '"') {
            closed = true;
            break;
          }
          // An unknown escape keeps its backslash: "data\maps" stays as written, while "data\new"
          // gets a line feed in place of \n. A path whose folder starts with n, t or r needs the
          // backslash doubled.
          if (d == '\\' && i < line.size()) {
            char e = line[i++];
            switch (e) {
              case 'n': t.text += '\n'; break;
              case 't': t.text += '\t'; break;
              case 'r': t.text += '\r'; break;
              case '"': t.text += '"'; break;
              case '\\': t.text += '\\'; break;
              default:
                t.text += '\\';
                t.text += e;
            }
            continue;
          }
          t.text += d;
        }
        // Reports true although the line is bad, because false means the end of the text and would
        // bring up a misleading "has no end" message. Callers test error_ right after the call.
        if (!closed) return Fail("unterminated string"), true;
        // Converted only once the text is complete, since a UTF-8 character may span several
        // bytes. Afterwards one character is one byte, which the size test for accelerator keys
        // relies on.
        t.text = Utf8ToCp1251(t.text);
      } else {
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '|' &&
               line[i] != ',' && line[i] != '#')
          t.text += line[i++];
      }
      tokens_.push_back(std::move(t));
    }
    return true;
  }

  // Base 0 accepts C notation: 0x10 is 16 and 010 is 8. The whole token must be used up, so "12px"
  // is no number, and the empty text is refused first because strtol would stop at its end and
  // seem to succeed.
  bool Number(const Token& t, long* out) {
    if (t.quoted || t.text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(t.text.c_str(), &end, 0);
    if (*end != '\0') return false;
    *out = v;
    return true;
  }

  // A missing token fails like a malformed one, so callers need not check the count first. The
  // range is tested before the cast because long may be wider than int.
  bool Int(size_t i, int* out, const char* what) {
    long v = 0;
    if (i >= tokens_.size() || !Number(tokens_[i], &v) || v < INT32_MIN || v > INT32_MAX)
      return Fail(std::string("expected a number for ") + what);
    *out = static_cast<int>(v);
    return true;
  }

  bool Text(size_t i, std::string* out, const char* what) {
    if (i >= tokens_.size() || !tokens_[i].quoted) return Fail(std::string("expected a quoted text for ") + what);
    *out = tokens_[i].text;
    return true;
  }

  // An unquoted 115 or 0x73 gives "#115", while a quoted "115" is a name and gives the key "115".
  // The caller must have checked that token i exists.
  std::string Name(size_t i) {
    const Token& t = tokens_[i];
    long v = 0;
    if (!t.quoted && Number(t, &v)) return "#" + std::to_string(v);
    return ResourceKey(t.text.c_str());
  }

  // The match is exact and case-sensitive; out is left alone when nothing is found.
  static bool Lookup(const NamedValue* table, size_t n, const std::string& name, DWORD* out) {
    for (size_t i = 0; i < n; ++i)
      if (name == table[i].name) {
        *out = table[i].value;
        return true;
      }
    return false;
  }

  // Applies style words from token i on: NAME sets, -NAME clears; a type
  // name replaces the bits under typeMask.
  bool Styles(size_t i, DWORD* style, DWORD typeMask, bool ex) {
    for (; i < tokens_.size(); ++i) {
      std::string w = tokens_[i].text;
      // The minus is taken off before the number test, so -0x10 clears bit 0x10 and does not mean
      // a negative value.
      bool clear = !w.empty() && w[0] == '-';
      if (clear) w.erase(0, 1);
      DWORD v = 0;
      long num = 0;
      if (Number(Token{w, false}, &num)) {
        v = static_cast<DWORD>(num);
      } else if (!(ex ? Lookup(kExStyles, std::size(kExStyles), w, &v) : Lookup(kStyles, std::size(kStyles), w, &v))) {
        return Fail("unknown style '" + w + "'");
      }
      // Words apply from left to right, so a later one overrides an earlier one. With a type mask,
      // CBS_SIMPLE (1) on a combobox that starts as CBS_DROPDOWNLIST (3) first clears both low
      // bits and leaves 1; a plain OR would leave 3.
      if (clear)
        *style &= ~v;
      else if (typeMask && IsTypeName(w))
        *style = (*style & ~typeMask) | v;
      else
        *style |= v;
    }
    return true;
  }

  bool TopLevel() {
    // This refers into tokens_, which the block readers replace, so it must not be used after one
    // of them has run.
    const std::string& word = tokens_[0].text;
    if (word == "dialog") return Dialog();
    if (word == "menu") return MenuBlock();
    if (word == "accelerators") return Accelerators();
    if (word == "strings") return Strings();
    if (word == "bitmap") {
      if (tokens_.size() != 3) return Fail("bitmap needs a name and a file");
      std::string file;
      if (!Text(2, &file, "the bitmap file")) return false;
      // Only the path is stored; LoadBitmap() opens the file on demand, so a missing picture does
      // not fail the parse. A repeated name replaces the earlier entry.
      out_->bitmaps[Name(1)] = file;
      return true;
    }
    return Fail("unknown resource '" + word + "'");
  }

  bool Dialog() {
    DialogTemplate d;
    if (tokens_.size() != 6) return Fail("dialog needs a name, x, y, width and height");
    d.name = tokens_[1].text;
    if (!Int(2, &d.x, "x") || !Int(3, &d.y, "y") || !Int(4, &d.cx, "width") || !Int(5, &d.cy, "height"))
      return false;
    // Applies when the block has no "style" line.
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // Taken now because the loop below overwrites the tokens of the "dialog" line.
    std::string key = Name(1);
    while (true) {
      if (!NextLine()) return Fail("dialog '" + d.name + "' has no end");
      if (!error_.empty()) return false;
      if (tokens_.empty()) continue;
      const std::string& w = tokens_[0].text;
      if (w == "end") break;
      if (w == "caption") {
        if (!Text(1, &d.caption, "the caption")) return false;
      } else if (w == "style") {
        // Starts from zero, so a "style" line replaces the default completely, and a second one
        // replaces the first. This differs from a control, whose flags build on the defaults of
        // its kind.
        d.style = 0;
        if (!Styles(1, &d.style, 0, false)) return false;
      } else if (w == "exstyle") {
        d.exStyle = 0;
        if (!Styles(1, &d.exStyle, 0, true)) return false;
      } else if (w == "font") {
        if (!Int(1, &d.fontSize, "the font size") || !Text(2, &d.fontFace, "the font face")) return false;
      } else if (w == "control") {
        if (!Control(&d)) return false;
      } else {
        return Fail("unknown dialog line '" + w + "'");
      }
    }
    // Filed only once "end" has been reached. A dialog with the same key replaces the earlier one.
    out_->dialogs[key] = std::move(d);
    return true;
  }

  // The fixed part is tokens 0 to 7: the word, kind, id, text, x, y, width and height. Style words
  // start at token 8.
  bool Control(DialogTemplate* d) {
    if (tokens_.size() < 8) return Fail("control needs a kind, an id, a text and a rectangle");
    DialogItemTemplate it;
    DWORD typeMask = 0;
    const Token& kind = tokens_[1];
    // A quoted class name brings no default style and no type mask, so its type names are simply
    // ORed in.
    if (kind.quoted) {
      it.className = kind.text;
      it.style = 0;
    } else {
      const Kind* k = nullptr;
      for (const Kind& c : kKinds)
        if (kind.text == c.name) k = &c;
      if (!k) return Fail("unknown control kind '" + kind.text + "'");
      it.className = k->className;
      it.style = k->style;
      typeMask = k->typeMask;
    }
    // Set before the script's flags are applied, so that -WS_VISIBLE can still create a hidden
    // control.
    it.style |= WS_CHILD | WS_VISIBLE;
    if (!Int(2, &it.id, "the control id") || !Text(3, &it.text, "the control text") || !Int(4, &it.x, "x") ||
        !Int(5, &it.y, "y") || !Int(6, &it.cx, "width") || !Int(7, &it.cy, "height"))
      return false;
    // Flags, then optionally "exstyle" and extended flags.
    size_t ex = tokens_.size();
    for (size_t i = 8; i < tokens_.size(); ++i)
      if (tokens_[i].text == "exstyle") ex = i;
    std::vector<Token> all = tokens_;
    // Styles() reads to the end of tokens_, so the list is cut short at "exstyle" for the ordinary
    // flags and put back for the extended ones. In control edit 5 "" 0 0 40 12 ES_NUMBER exstyle
    // WS_EX_CLIENTEDGE, ex is 9: the first pass sees token 8 and the second starts at 10.
    tokens_.assign(all.begin(), all.begin() + static_cast<long>(ex));
    bool ok = Styles(8, &it.style, typeMask, false);
    tokens_ = all;
    if (!ok) return false;
    if (ex < tokens_.size() && !Styles(ex + 1, &it.exStyle, 0, true)) return false;
    d->items.push_back(std::move(it));
    return true;
  }

  // Pop-ups nest at most this deep; each level is one more call here and in
  // the menu that is built from the template.
  static constexpr int kMaxMenuDepth = 64;

  // Reads items up to the matching "end". A pop-up calls this again for its own lines, so each
  // level consumes exactly one "end".
  bool MenuItems(std::vector<MenuTemplateItem>* items, const std::string& name, int depth = 0) {
    while (true) {
      if (!NextLine()) return Fail("menu '" + name + "' has no end");
      if (!error_.empty()) return false;
      if (tokens_.empty()) continue;
      const std::string& w = tokens_[0].text;
      if (w == "end") return true;
      MenuTemplateItem it;
      size_t flagsFrom;
      if (w == "separator") {
        it.flags = MF_SEPARATOR;
        items->push_back(std::move(it));
        continue;
      } else if (w == "popup") {
        // The menu's own items have depth 0, so pop-ups at depths 0 to 63 are accepted, 64 levels
        // in all, and the next one is refused.
        if (depth >= kMaxMenuDepth) return Fail("pop-ups nested too deeply");
        it.flags = MF_POPUP;
        if (!Text(1, &it.text, "the pop-up's text")) return false;
        flagsFrom = 2;
      } else if (w == "item") {
        // The id is unsigned but Int() fills an int; the signed and unsigned forms of one type may
        // share storage.
        if (!Int(1, reinterpret_cast<int*>(&it.id), "the command id") || !Text(2, &it.text, "the item's text"))
          return false;
        flagsFrom = 3;
      } else {
        return Fail("unknown menu line '" + w + "'");
      }
      for (size_t i = flagsFrom; i < tokens_.size(); ++i) {
        const std::string& f = tokens_[i].text;
        if (f == "grayed")
          it.flags |= MF_GRAYED;
        else if (f == "disabled")
          it.flags |= MF_DISABLED;
        else if (f == "checked")
          it.flags |= MF_CHECKED;
        else if (f == "menubreak")
          it.flags |= MF_MENUBREAK;
        else
          return Fail("unknown menu flag '" + f + "'");
      }
      // The flags have to be finished before this call, since reading the pop-up's lines replaces
      // the tokens of the current one.
      if (it.flags & MF_POPUP)
        if (!MenuItems(&it.popup, name, depth + 1)) return false;
      // Added after its children, so the move takes the complete subtree along.
      items->push_back(std::move(it));
    }
  }

  bool MenuBlock() {
    if (tokens_.size() != 2) return Fail("menu needs a name");
    std::string name = tokens_[1].text;
    // Both the key and the name for messages are copied, because MenuItems() replaces the tokens.
    std::string key = Name(1);
    std::vector<MenuTemplateItem> items;
    if (!MenuItems(&items, name)) return false;
    out_->menus[key] = std::move(items);
    return true;
  }

  bool Accelerators() {
    if (tokens_.size() != 2) return Fail("accelerators needs a name");
    std::string key = Name(1);
    std::vector<ACCEL> table;
    while (true) {
      if (!NextLine()) return Fail("accelerators table has no end");
      if (!error_.empty()) return false;
      if (tokens_.empty()) continue;
      if (tokens_[0].text == "end") break;
      if (tokens_.size() < 2) return Fail("an accelerator needs a key and a command");
      ACCEL a;
      const Token& k = tokens_[0];
      // The flags behind the command are read before the key, because virtkey and ascii decide how
      // the key is understood.
      bool virt = false, ascii = false;
      for (size_t i = 2; i < tokens_.size(); ++i) {
        const std::string& f = tokens_[i].text;
        if (f == "shift")
          a.fVirt |= FSHIFT;
        else if (f == "ctrl" || f == "control")
          a.fVirt |= FCONTROL;
        else if (f == "alt")
          a.fVirt |= FALT;
        else if (f == "noinvert")
          a.fVirt |= FNOINVERT;
        else if (f == "virtkey")
          virt = true;
        else if (f == "ascii")
          ascii = true;
        else
          return Fail("unknown accelerator flag '" + f + "'");
      }
      DWORD vk = 0;
      long num = 0;
      if (k.quoted) {
        if (k.text.size() != 1) return Fail("a character key is one character");
        unsigned char c = static_cast<unsigned char>(k.text[0]);
        // A quoted character stands for itself, so "a" is 97 and differs from "A". With virtkey it
        // becomes the key that types it, 65 for either case.
        if (virt) {
          a.key = static_cast<WORD>(std::toupper(c));
          a.fVirt |= FVIRTKEY;
        } else {
          a.key = c;
        }
      } else if (Lookup(kKeys, std::size(kKeys), k.text, &vk)) {
        a.key = static_cast<WORD>(vk);
        a.fVirt |= FVIRTKEY;
      } else if (k.text.size() >= 4 && k.text.compare(0, 4, "VK_F") == 0 && std::isdigit(static_cast<unsigned char>(k.text[4]))) {
        // The function keys have consecutive codes: VK_F5 gives 112 + 5 - 1 = 116.
        int f = std::atoi(k.text.c_str() + 4);
        if (f < 1 || f > 24) return Fail("no key '" + k.text + "'");
        a.key = static_cast<WORD>(VK_F1 + f - 1);
        a.fVirt |= FVIRTKEY;
      } else if (k.text.size() == 1 && std::isalnum(static_cast<unsigned char>(k.text[0]))) {
        // Comes before the number test, so an unquoted 5 is the key that types 5 (code 53). To
        // give the code 5 itself, write 0x05.
        a.key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(k.text[0])));
        a.fVirt |= FVIRTKEY;
      } else if (Number(k, &num)) {
        a.key = static_cast<WORD>(num);
        // A bare number is a virtual key code unless the line says ascii.
        if (!ascii) a.fVirt |= FVIRTKEY;
      } else {
        return Fail("no key '" + k.text + "'");
      }
      int cmd = 0;
      if (!Int(1, &cmd, "the command id")) return false;
      a.cmd = static_cast<WORD>(cmd);
      table.push_back(a);
    }
    out_->accelerators[key] = std::move(table);
    return true;
  }

  // The block has no name: all "strings" blocks of a script fill one table, and a repeated id
  // takes the later text.
  bool Strings() {
    while (true) {
      if (!NextLine()) return Fail("strings has no end");
      if (!error_.empty()) return false;
      if (tokens_.empty()) continue;
      if (tokens_[0].text == "end") return true;
      int id = 0;
      std::string text;
      if (tokens_.size() != 2 || !Int(0, &id, "the string id") || !Text(1, &text, "the string")) {
        // Int() and Text() leave their own message; a wrong number of tokens is the one case that
        // still needs one.
        if (error_.empty()) Fail("a string line is an id and a quoted text");
        return false;
      }
      out_->strings[static_cast<UINT>(id)] = text;
    }
  }

  std::string_view text_;
  std::string_view source_;
  ResourceSet* out_;
  size_t pos_ = 0;
  // Raised before a line is split, so messages count lines from 1.
  int line_ = 0;
  std::vector<Token> tokens_;
  std::string error_;
};

std::map<uintptr_t, ResourceSet>& Sets() {
  // Created on first use and never deleted, so the sets can still be reached while other static
  // objects are being destroyed.
  static auto* sets = new std::map<uintptr_t, ResourceSet>();
  return *sets;
}

// Null and the program's own handle lead to the same entry.
uintptr_t ModuleKey(HINSTANCE module) {
  return reinterpret_cast<uintptr_t>(module ? module : GetModuleHandle(nullptr));
}

}  // namespace

bool ParseResourceScript(std::string_view text, std::string_view sourceName, ResourceSet* out, std::string* error) {
  // Parsing into a local leaves the caller's set untouched on failure. With a null out the call
  // merely checks the script.
  ResourceSet set;
  Parser p(text, sourceName, &set);
  if (!p.Run(error)) return false;
  if (out) *out = std::move(set);
  return true;
}

bool LoadResourceScript(HINSTANCE module, std::string_view path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    Log("cannot read the resource script '%.*s'", static_cast<int>(path.size()), path.data());
    return false;
  }
  ResourceSet set;
  std::string error;
  if (!ParseResourceScript(bytes, path, &set, &error)) {
    Log("resource script: %s", error.c_str());
    return false;
  }
  std::string p(path);
  size_t slash = p.find_last_of("/\\");
  // The slash is kept so that a file name can be appended directly: "data/app.txt" gives "data/",
  // and a bare "app.txt" gives an empty folder.
  set.folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  SetResources(module, std::move(set));
  return true;
}

// Replaces the module's whole set without merging, so templates found earlier in that set must no
// longer be used.
void SetResources(HINSTANCE module, ResourceSet set) { Sets()[ModuleKey(module)] = std::move(set); }

// The pointer belongs to the registry. Adding other modules does not move it, since map nodes stay
// in place.
const ResourceSet* GetResources(HINSTANCE module) {
  auto it = Sets().find(ModuleKey(module));
  return it == Sets().end() ? nullptr : &it->second;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name) {
  std::string key = ResourceKey(name);
  // The module's own entry wins over the program's. With a null module both are the same set, and
  // the second search just repeats the first.
  for (const ResourceSet* set : {GetResources(module), GetResources(nullptr)}) {
    if (!set) continue;
    auto it = set->dialogs.find(key);
    if (it != set->dialogs.end()) return &it->second;
  }
  return nullptr;
}

int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  for (const ResourceSet* set : {GetResources(module), GetResources(nullptr)}) {
    if (!set) continue;
    auto it = set->strings.find(id);
    if (it == set->strings.end()) continue;
    // Without a usable buffer the call measures: it returns the full length, not counting a
    // terminator.
    if (!buffer || size <= 0) return static_cast<int>(it->second.size());
    CopyOut(it->second, buffer, size);
    // Counts what fits beside the terminator: a 5-byte text in a buffer of 4 returns 3.
    return static_cast<int>(std::min(it->second.size(), static_cast<size_t>(size - 1)));
  }
  // A missing string leaves an empty text behind. The result 0 looks the same as for a string that
  // is present but empty.
  if (buffer && size > 0) buffer[0] = '\0';
  return 0;
}

HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name) {
  std::string key = ResourceKey(name);
  for (const ResourceSet* set : {GetResources(module), GetResources(nullptr)}) {
    if (!set) continue;
    auto it = set->bitmaps.find(key);
    if (it == set->bitmaps.end()) continue;
    std::string bytes;
    std::string path = set->folder + it->second;
    // An entry whose file cannot be read or decoded ends the search; the program's set is not
    // tried in its place. The file is read anew on each call.
    if (!ReadWholeFile(path, bytes)) {
      Log("LoadBitmap: cannot read '%s'", path.c_str());
      return nullptr;
    }
    Image img;
    std::string error;
    if (!ReadBmp(bytes, &img, &error)) {
      Log("LoadBitmap: '%s': %s", path.c_str(), error.c_str());
      return nullptr;
    }
    return CreateBitmapFromPixels(img.width, img.height, img.pixels.data());
  }
  return nullptr;
}

}  // namespace plat
