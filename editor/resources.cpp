/*
 * Puts together the editor's resource script as text, parses it and installs the result in the
 * platform layer. EditorResourceScript joins fragments chosen by the edition: dialogs, menu,
 * accelerators, strings and bitmaps. Some fragments open a block that a later one closes, so the
 * order of joining is part of the syntax. The finished text is kept for each edition, and
 * LoadEditorResources hands it to the parser and installs the set only when parsing succeeds.
 */
#include "editor/resources.h"

#include <cstdio>
#include <string>

#include "editor/dialogs/templates.h"
#include "engine/foundation/edition.h"
#include "platform/base/paths.h"
#include "platform/win/resources.h"

namespace {

// The start dialog. The first edition hides the sound check box and the four
// further check boxes of the template; the later edition shows all six under
// a caption of its own.
constexpr std::string_view kStartDialog = R"(
dialog START_DIALOG 0 0 222 150
  caption "@CAPTION@"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME
  font 8 "MS Sans Serif"
  control static -1 "START_BITMAP" 8 8 206 44 SS_BITMAP
  control combobox 1057 "" 8 58 206 80 CBS_DROPDOWNLIST WS_VSCROLL
  control combobox 1058 "" 8 76 206 80 CBS_DROPDOWNLIST WS_VSCROLL
  control autocheckbox 2001 "Full-Screen" 8 96 100 10
  control autocheckbox 2007 "Sound High Quality" 112 96 100 10@HIDE@
  control autocheckbox 2002 "Do'nt show this dialog at startup" 8 108 140 10@HIDE@
  control autocheckbox 2003 "Triple video buffer" 8 120 100 10@HIDE@
  control autocheckbox 2004 "Use Palette" 112 108 100 10@HIDE@
  control autocheckbox 2005 "Low detail" 112 120 100 10@HIDE@
  control defbutton 1 "OK" 112 132 50 14
  control button 2 "Cancel" 164 132 50 14
end
)";

// Fills the template's two markers in a copy, so the parser never meets an "@...@" marker of this
// dialog.
std::string StartDialog(bool later) {
  std::string text(kStartDialog);
  auto replaceAll = [&text](const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement is never scanned again and the
    // loop ends even if `to` contains `from`. With an empty `to` it resumes where the marker
    // stood.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  replaceAll("@CAPTION@", later ? "Map Editor" : "Tarn Havoc 2 Map Editor");
  // The leading space keeps the style apart from the control's height: "100 10@HIDE@" becomes "100
  // 10 -WS_VISIBLE" in the first edition and plain "100 10" in the later one. The hidden controls
  // stay in the dialog, so their ids still exist there.
  replaceAll("@HIDE@", later ? "" : " -WS_VISIBLE");
  return text;
}

// The main menu: the edition's own first menus, the "&Delete" menu, the
// edition's "&Options", and the "&Help" menu with the bar's own items.
constexpr std::string_view kMenuFirst = R"(
menu APPMENU
  popup "&File"
    item 41112 "&New map"
    item 40001 "&Open\tF3"
    item 40002 "&Save\tF2"
    item 40075 "Save as\tShift-F2"
    item 41133 "Map info\ti"
    separator
    item 40004 "E&xit\tAlt-F4"
  end
  popup "&Edit"
    item 40078 "Undo\tBackSpace"
    item 40036 "Convert Unit"
    item 40014 "&Fill\tf"
    item 41105 "Go to center Map\tshift-&C"
    item 41106 "Go to center Screen\t&c"
    item 40082 "Go to current Object\tF7"
    item 41115 "Quest Editor\t&q"
    item 41135 "Convert stack line"
    item 41131 "Find at stack...\tctrl-f"
    item 41137 "Find...\tshift-f"
    item 41132 "Find next\tF3" grayed
    item 41136 "Find invalidate sprite\tshift-F3"
  end
  popup "Selection"
    item 41118 "Select all"
    item 41119 "Select all in screen"
    separator
    item 41120 "Select all same"
    item 41117 "Select same in screen\tctrl-a"
    item 41121 "Go to next selected\tshift-F7"
    item 41122 "Hide selected\tctrl-h"
    item 41126 "Align the X"
    item 41127 "Align the Y"
    item 41128 "Align the Z"
  end
)";

// Begins with a popup and no menu line of its own, because it continues the APPMENU block that
// kMenuFirst leaves open.
constexpr std::string_view kOptionsFirst = R"(
  popup "&Options"
    item 41123 "Gamma off"
    item 45087 "&Map Property"
    item 45094 "Recalc &Z grid"
    item 45096 "Rebuild &ground"
    item 45098 "&Options"
    item 41113 "Run time"
  end
)";

// Like kMenuFirst it has no closing "end" for APPMENU; the fragments appended after it go on with
// the same menu. Command 45087 stands here under "&File" and again in kOptionsLater, so both
// entries send the same command.
constexpr std::string_view kMenuLater = R"(
menu APPMENU
  popup "&File"
    item 41112 "&New map"
    item 40001 "&Open\tF3"
    item 40002 "&Save\tF2"
    item 40075 "Save as\tShift-F2"
    separator
    item 41138 "ScreenShot\tshift-F9"
    item 41133 "Map info\ti"
    item 41141 "Find unused vid"
    item 45087 "Map property"
    separator
    item 40004 "E&xit\tAlt-F4"
  end
  popup "&Edit"
    item 40078 "Undo\tBackSpace"
    item 45092 "Redo"
    separator
    item 41134 "Cut\tCtrl-X"
    item 41111 "Copy\tCtrl-C"
    item 41109 "Paste\tCtrl-V"
    separator
    item 41105 "Go to center Map\tshift-&C"
    item 41106 "Go to center Screen\t&c"
    item 40082 "Go to current Object\tF7"
    separator
    item 41115 "Quest Editor\t&q"
    item 40014 "&Fill\tf"
    item 41135 "Convert stack line"
    item 40036 "Convert Unit"
    separator
    item 41131 "Find at stack...\tctrl-f"
    item 41137 "Find...\tshift-f"
    item 41132 "Find next\tF3" grayed
    item 41136 "Find invalidate sprite\tshift-F3"
  end
  popup "Selection"
    item 41118 "Select all"
    item 41119 "Select all in screen"
    separator
    item 41120 "Select all same"
    item 41117 "Select same in screen\tctrl-a"
    item 41121 "Go to next selected\tshift-F7"
    separator
    item 41122 "Hide selected\tctrl-h"
    item 41126 "Align the X"
    item 41127 "Align the Y"
    item 41128 "Align the Z"
    item 40073 "Sprite property\tEnter"
  end
)";

// Adds three commands to the first edition's list. The keys of 40032 and 41107 are in the shared
// accelerator table and so exist in both editions; the key of 41140 comes from kAcceleratorsLater.
constexpr std::string_view kOptionsLater = R"(
  popup "&Options"
    item 41123 "Gamma off"
    item 45087 "&Map Property"
    item 45094 "Recalc &Z grid"
    item 45096 "Rebuild &ground"
    item 45098 "&Options"
    item 41113 "Run time"
    item 40032 "Tactic mode\tSpace"
    item 41107 "Control panel\t`"
    item 41140 "Map panel\tTab"
  end
)";

// Shared by both editions. Its place on the menu bar, between "Selection" and "&Options", comes
// only from the order in which EditorResourceScript appends the fragments.
constexpr std::string_view kMenuDelete = R"(
  popup "&Delete"
    item 40070 "All current object"
    item 40077 "Menu"
    item 45095 "Invisible Object"
    item 40069 "All Groups"
    item 45086 "Hardware ground"
    item 41103 "GridZ"
    item 41124 "Menu out of screen"
  end
)";

// The last "end" closes APPMENU, so this has to be the menu's final fragment. The items after the
// "&Help" popup lie directly on the bar.
constexpr std::string_view kMenuTail = R"(
  popup "&Help"
    item 45088 "&Help Topics...\tF1"
    separator
    item 40003 "&About"
  end
  item 0 "|" grayed
  item 40083 "Unit Name"
  separator
  item 45084 "MapName"
end
)";

// Each row gives a key, a command and an optional modifier; one key may have several rows that
// differ in the modifier, as F sends 40014 alone, 41131 with ctrl and 41137 with shift. A key
// changed here needs the label after "\t" in the menus changed as well. The block is left without
// its "end" so that the later edition's rows can follow.
constexpr std::string_view kAccelerators = R"(
accelerators APPACCEL
  "+" 40062
  "-" 40061
  A 41117 ctrl
  C 41106
  C 41111 ctrl
  C 41105 shift
  F 40014
  F 41131 ctrl
  F 41137 shift
  H 41122 ctrl
  I 41133
  Q 41115
  S 40025
  V 41109 ctrl
  VK_BACK 40078
  VK_DELETE 41134 shift
  VK_F1 45088
  VK_F2 40002
  VK_F2 40075 shift
  VK_F3 40001
  VK_F3 41132
  VK_F3 41136 shift
  VK_F7 40082
  VK_F7 41121 shift
  VK_INSERT 41111 ctrl
  VK_INSERT 41109 shift
  VK_RETURN 40073
  VK_SPACE 40032
  X 41134 ctrl
  "`" 41107
)";

// Bare rows without a header or an "end": they are valid only directly behind kAccelerators. Their
// commands appear only in the later edition's menus.
constexpr std::string_view kAcceleratorsLater = R"(
  VK_F9 41138 shift
  VK_TAB 41140
)";

// The toolbar's tool-tips by command (both editions), and the map property
// dialog's hint on its blue slider.
constexpr std::string_view kStrings = R"(
strings
  1031 "Изменение синей состовляющей гаммы"
  40001 "'F3' - Load new map file, or load additional file"
  40002 "'F2' - Сохранение текущей карты"
  40025 "'s' - Переключение в/из режима поклеточного смещения курсора"
  40032 "' ' - Переключение в/из режима редактирования уже установленных объектов"
  40034 "Переключение режима смещения всех нечетных строк на пол клетки"
  40053 "'Del','Ins' - Переключение в/из режима удаления объектов"
  40061 "'-' - Смена текущего объекта на предыдущий"
  40062 "'+' - смена текущего объекта на следующий"
  40067 "Объединение/разъединение выбранных объектов в группу. Объекты объединенные в группу будут атаковать и защищаться вместе."
  40073 "'Enter' - Изменение свойств выбранных объектов"
  40078 "'Backspace' - Undo"
  41107 "'`' - включение/выключение вспомогательной панели управления"
  45085 "Переключение в/из режима установки объектов относительно высоты gridZ"
  45087 "Map property"
  45092 "Redo"
  45097 "Переключение в/из режима установки объектов методом напыления, параметры напыления меняются в настройках"
  45098 "Установка параметров Gridwright - а"
  45099 "Переключение в/из режима установки объектов с случайным направлением"
end
bitmap 115 "gridwright_toolbar.bmp"
bitmap APPICON "gridwright_icon.bmp"
)";

}  // namespace

// The view points into a static string that is not changed once filled, so callers may keep it
// without a copy.
std::string_view EditorResourceScript() {
  // One string for each edition: the edition is asked on every call, and a change of it cannot
  // return the other one's text.
  static std::string first, later;
  std::string& s = IsLaterEdition() ? later : first;
  // An empty string means not built yet; later calls skip straight to the return.
  if (s.empty()) {
    s.append(StartDialog(IsLaterEdition()));
    s.append(IsLaterEdition() ? kMenuLater : kMenuFirst);
    s.append(kMenuDelete);
    s.append(IsLaterEdition() ? kOptionsLater : kOptionsFirst);
    s.append(kMenuTail);
    s.append(kAccelerators);
    if (IsLaterEdition()) s.append(kAcceleratorsLater);
    // Closes the accelerator block for both editions, after the optional rows and before the
    // strings open a new block.
    s.append("end\n");
    s.append(kStrings);
    s.append(EditorDialogTemplates(IsLaterEdition()));
  }
  return s;
}

// On a parse error it returns false before SetResources, so whatever was installed earlier stays
// in place.
bool LoadEditorResources() {
  plat::ResourceSet set;
  std::string error;
  if (!plat::ParseResourceScript(EditorResourceScript(), "editor", &set, &error)) {
    std::fprintf(stderr, "editor resources: %s\n", error.c_str());
    return false;
  }
  // The toolbar's strip is drawn by the build beside the programs.
  set.folder = plat::ModuleDir() + "/";
  // The set is moved away here, so its folder has to be filled in before this call.
  plat::SetResources(nullptr, std::move(set));
  return true;
}
