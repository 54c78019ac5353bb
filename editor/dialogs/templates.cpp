/*
 * Builds one long string that describes the editor's dialogs in a line-based text form, one dialog
 * or control per line. Most dialogs are fixed constants; the map property dialog and the
 * sprite-type editor are put together from pieces, with positions and control numbers computed in
 * loops. Marks between two @ signs stand for the parts that vary, and the builder that uses a
 * constant replaces them before its text is joined on. EditorDialogTemplates runs the builders and
 * appends the rest, and its `later` flag selects the edition throughout.
 */
#include "editor/dialogs/templates.h"

#include <string_view>

namespace {

// ---- The editor's dialogs: the type chooser, find sprite, the about box,
// the map properties (one template per edition), sprite conversion and the
// region properties ----

constexpr std::string_view kDialogTemplates = R"(
dialog SELECT_VID 0 0 400 222
  style WS_POPUP WS_BORDER DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control tabcontrol 1101 "" 4 4 346 14
  control autocheckbox 2003 "Sort" 354 4 42 14 BS_PUSHLIKE
  control listbox 1013 "" 4 20 392 198 LBS_MULTICOLUMN LBS_NOINTEGRALHEIGHT WS_HSCROLL -WS_VSCROLL
end
dialog FIND_SPRITE 0 0 186 28
  caption "Find sprite"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control static -1 "Name" 6 9 24 8
  control edit 1011 "" 32 7 148 12
end
dialog APPABOUT 0 0 204 66
  style WS_POPUP WS_BORDER DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control static -1 "APPICON" 8 8 22 22 SS_ICON
  control static -1 "@ABOUT_TITLE@" 36 10 160 8
  control static -1 "Maps and sprites of the game" 36 24 164 8
  control defbutton 1 "OK" 77 44 50 14
end
dialog CONVERTSPRITE 0 0 310 128
  caption "Convert Sprite"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control static -1 "Begin Direction" 184 4 66 8
  control static -1 "End Direction" 252 4 56 8
  control static -1 "Source" 6 16 50 8
  control combobox 1057 "" 58 14 120 140
  control edit 1008 "" 184 14 52 12 ES_NUMBER
  control edit 1009 "" 252 14 52 12 ES_NUMBER
  control static -1 "Destination" 6 34 50 8
  control combobox 1058 "" 58 32 120 140
  control edit 1011 "" 184 32 52 12 ES_NUMBER
  control edit 1012 "" 252 32 52 12 ES_NUMBER
  control autocheckbox 2001 "Don't remove source after convert" 6 52 172 10
  control autocheckbox 2002 "Random Direction" 184 52 110 10
  control groupbox -1 "Shift coor" 6 66 172 34
  control static -1 "X" 12 82 8 8
  control edit 1007 "" 22 80 40 12
  control static -1 "Y" 68 82 8 8
  control edit 1010 "" 78 80 40 12
  control static -1 "Z" 124 82 8 8
  control edit 1013 "" 134 80 38 12
  control defbutton 1 "OK" 194 108 50 14
  control button 2 "Cancel" 252 108 50 14
end
dialog REGION_PROPERTY 0 0 318 214
  caption "Region Property"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control static -1 "Texture" 6 8 50 8
  control combobox 1057 "" 62 6 124 140
  control static -1 "Environment" 6 24 54 8
  control combobox 1058 "" 62 22 124 140
  control groupbox -1 "Fog" 6 40 180 46
  control static -1 "Top" 12 52 18 8
  control edit 1012 "" 32 50 34 12
  control static -1 "Bottom" 70 52 30 8
  control edit 1013 "" 102 50 34 12
  control autocheckbox 1051 "Invert" 140 51 44 10
  control static -1 "Color" 12 70 22 8
  control edit 1014 "" 36 68 34 12 ES_NUMBER
  control edit 1015 "" 72 68 34 12 ES_NUMBER
  control edit 1016 "" 108 68 34 12 ES_NUMBER
  control groupbox -1 "Dimension" 6 90 180 62
  control static -1 " Coor        Size" 24 100 120 8
  control static -1 "X" 12 112 8 8
  control edit 1007 "" 24 110 50 12
  control edit 1008 "" 80 110 50 12 ES_NUMBER
  control static -1 "Y" 12 124 8 8
  control edit 1009 "" 24 122 50 12
  control edit 1010 "" 80 122 50 12 ES_NUMBER
  control static -1 "Z" 12 136 8 8
  control edit 1011 "" 24 134 50 12
  control autocheckbox 2001 "All map" 136 112 48 10
  control groupbox -1 "Property" 6 156 180 52
  control autocheckbox 2002 "Twist wind" 12 168 60 10
  control autocheckbox 1055 "Slow born" 12 182 60 10
  control autocheckbox 2003 "Wave" 12 196 60 10
  control static -1 "Wind scale" 78 168 46 8
  control edit 1071 "" 126 166 54 12
  control static -1 "Source vid" 194 8 52 8
  control static -1 "Conversion vid" 250 8 64 8
  control edit 1076 "" 194 20 48 12 ES_NUMBER
  control edit 1077 "" 250 20 48 12 ES_NUMBER
  control edit 1078 "" 194 36 48 12 ES_NUMBER
  control edit 1079 "" 250 36 48 12 ES_NUMBER
  control edit 1080 "" 194 52 48 12 ES_NUMBER
  control edit 1081 "" 250 52 48 12 ES_NUMBER
  control edit 1082 "" 194 68 48 12 ES_NUMBER
  control edit 1083 "" 250 68 48 12 ES_NUMBER
  control edit 1084 "" 194 84 48 12 ES_NUMBER
  control edit 1085 "" 250 84 48 12 ES_NUMBER
  control edit 1086 "" 194 100 48 12 ES_NUMBER
  control edit 1087 "" 250 100 48 12 ES_NUMBER
  control defbutton 1 "OK" 194 190 50 14
  control button 2 "Cancel" 250 190 50 14
end
)";

// ---- The map info report (read-only; its hidden OK takes Enter) and the
// dialog-text editor ("Save" is no default button: Enter breaks the line) ----
constexpr std::string_view kMapInfoDialogTextTemplates = R"(
dialog MAP_INFO 0 0 300 220
  caption "Map info"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control defbutton 1 "OK" 0 0 40 14 -WS_VISIBLE
  control edit 1007 "" 0 0 300 220 ES_MULTILINE ES_READONLY ES_AUTOVSCROLL WS_VSCROLL -ES_AUTOHSCROLL
end
dialog DIALOG_TEXT 0 0 200 150
  caption "Dialog"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 14 "Arial"
  control edit 1007 "" 0 0 200 134 ES_MULTILINE ES_WANTRETURN ES_AUTOVSCROLL WS_VSCROLL -ES_AUTOHSCROLL
  control button 1 "Save" 162 137 36 11
end
)";
// ---- The options dialog and the control panel, the same in both editions
// (the panel's later tabs are added by its procedure) ----
// (A delimiter of its own: "(in sec)" would end a plain raw string.)
constexpr std::string_view kOptionsAndPanelTemplates = R"tpl(
dialog OPTIONS 0 0 334 232
  caption "Gridwright Options"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control groupbox -1 "Air Brush Options" 6 4 150 48
  control static -1 "Radius" 12 18 36 8
  control edit 1007 "" 50 16 40 12 ES_NUMBER
  control static -1 "Density" 12 34 36 8
  control edit 1008 "" 50 32 40 12 ES_NUMBER
  control button 1073 "05 20" 98 13 52 11
  control button 1074 "10 20" 98 25 52 11
  control button 1075 "50 05" 98 37 52 11
  control static -1 "Step for shift-[]" 6 60 104 8
  control edit 1009 "" 112 58 44 12
  control static -1 "AutoSave Period (in sec)" 6 76 104 8
  control edit 1010 "" 112 74 44 12 ES_NUMBER
  control static -1 "Shadow line interval" 6 92 104 8
  control edit 1023 "" 112 90 21 12 ES_NUMBER
  control edit 1026 "" 135 90 21 12 ES_NUMBER
  control autocheckbox 2001 "Sort Vid by Name" 6 108 150 10
  control autocheckbox 2002 "Draw name" 6 120 150 10
  control autocheckbox 2003 "Convert coor in stack for paste" 6 132 150 10
  control groupbox -1 "Convert drawing vid" 6 146 150 82
  control static -1 "vid" 12 157 30 8
  control static -1 "vid filename" 46 157 100 8
  control edit 1011 "" 12 167 30 11 ES_NUMBER
  control edit 1012 "" 46 167 104 11
  control edit 1014 "" 12 179 30 11 ES_NUMBER
  control edit 1015 "" 46 179 104 11
  control edit 1016 "" 12 191 30 11 ES_NUMBER
  control edit 1017 "" 46 191 104 11
  control edit 1018 "" 12 203 30 11 ES_NUMBER
  control edit 1019 "" 46 203 104 11
  control edit 1020 "" 12 215 30 11 ES_NUMBER
  control edit 1021 "" 46 215 104 11
  control listbox 1013 "" 164 6 164 150 LBS_MULTIPLESEL LBS_NOINTEGRALHEIGHT
  control groupbox -1 "Hide" 164 158 164 44
  control autocheckbox 1022 "All" 170 170 48 10
  control autocheckbox 1068 "Dummy" 222 170 50 10
  control autocheckbox 1066 "Terrains" 274 170 50 10
  control autocheckbox 1067 "Objects" 170 184 48 10
  control autocheckbox 1024 "Units" 222 184 50 10
  control autocheckbox 1025 "Avia" 274 184 50 10
  control defbutton 1 "OK" 212 212 54 14
  control button 2 "Cancel" 272 212 54 14
end
dialog CONTROL_PANEL 0 0 130 276
  style WS_CHILD WS_BORDER
  font 8 "MS Sans Serif"
  control edit 1007 "" 2 2 126 12 ES_READONLY
  control radio 1092 "" 2 16 62 13 BS_PUSHLIKE WS_GROUP
  control radio 1093 "" 66 16 62 13 BS_PUSHLIKE
  control radio 1094 "" 2 30 62 13 BS_PUSHLIKE
  control radio 1095 "" 66 30 62 13 BS_PUSHLIKE
  control radio 1096 "" 2 44 62 13 BS_PUSHLIKE
  control radio 1097 "" 66 44 62 13 BS_PUSHLIKE
  control radio 1098 "" 2 58 62 13 BS_PUSHLIKE
  control radio 1099 "" 66 58 62 13 BS_PUSHLIKE
  control radio 1100 "" 2 72 62 13 BS_PUSHLIKE
  control radio 1101 "" 66 72 62 13 BS_PUSHLIKE
  control radio 1102 "" 2 86 62 13 BS_PUSHLIKE
  control radio 1103 "" 66 86 62 13 BS_PUSHLIKE
  control autocheckbox 2003 "Sort" 2 102 36 13 BS_PUSHLIKE WS_GROUP
  control tabcontrol 1104 "" 2 118 36 156 TCS_VERTICAL TCS_MULTILINE
  control treeview 1111 "" 40 102 88 172
  control listbox 1013 "" 40 102 88 40 -WS_VISIBLE
end
)tpl";

// The map property dialog's gamma group, the same in both editions.
constexpr std::string_view kMapPropertyGamma = R"(
  control groupbox -1 "Gamma" 4 4 124 140
  control static -1 "Red         Green         Blue" 10 14 114 8
  control trackbar 1033 "" 10 24 20 84 TBS_VERT TBS_BOTH TBS_NOTICKS
  control trackbar 1032 "" 40 24 20 84 TBS_VERT TBS_BOTH TBS_NOTICKS
  control trackbar 1031 "" 70 24 20 84 TBS_VERT TBS_BOTH TBS_NOTICKS
  control trackbar 1048 "" 102 24 20 84 TBS_VERT TBS_BOTH TBS_NOTICKS@MASTER@
  control button 1079 "0" 14 110 12 12
  control button 1080 "0" 44 110 12 12
  control button 1081 "0" 74 110 12 12
  control static -1 "0x" 10 128 10 8
  control edit 1007 "" 20 126 48 12 ES_READONLY
  control edit 1017 "" 72 126 52 12 ES_NUMBER
)";

// The weather, shadow and fog controls; @X@ is the left edge of the column.
constexpr std::string_view kMapPropertyWeather = R"(
  control autocheckbox 1050 "Shadow" @X@ 6 60 10
  control autocheckbox 1045 "Rain" @X@ 18 60 10
  control autocheckbox 1049 "Snow" @X@ 30 60 10
  control autocheckbox 1046 "GroundSnow" @X@ 42 60 10
  control autocheckbox 1047 "Fog" @X@ 54 60 10
  control groupbox -1 "Fog" @X@ 68 96 76
  control static -1 "Top" @X+6@ 80 30 8
  control edit 1012 "" @X+40@ 78 50 12
  control static -1 "Bottom" @X+6@ 94 30 8
  control edit 1013 "" @X+40@ 92 50 12
  control static -1 "Color" @X+6@ 108 30 8
  control edit 1014 "" @X+6@ 118 26 12 ES_NUMBER
  control edit 1015 "" @X+34@ 118 26 12 ES_NUMBER
  control edit 1016 "" @X+62@ 118 26 12 ES_NUMBER
  control autocheckbox 1051 "Inv" @X+6@ 132 30 10
  control autocheckbox 1055 "Slw" @X+40@ 132 30 10
)";

// Size, wind and the two buttons; @X@ is the left edge of the column.
constexpr std::string_view kMapPropertySizeWind = R"(
  control groupbox -1 "Size" @X@ 4 96 44
  control static -1 "X" @X+6@ 18 10 8
  control edit 1008 "" @X+20@ 16 70 12 ES_NUMBER
  control static -1 "Y" @X+6@ 32 10 8
  control edit 1009 "" @X+20@ 30 70 12 ES_NUMBER
  control groupbox -1 "Wind" @X@ 52 96 44
  control static -1 "Direct" @X+6@ 66 26 8
  control edit 1010 "" @X+36@ 64 54 12 ES_NUMBER
  control static -1 "Speed" @X+6@ 80 26 8
  control edit 1011 "" @X+36@ 78 54 12 ES_NUMBER
  control defbutton 1 "OK" @X+23@ 108 50 14
  control button 2 "Cancel" @X+23@ 126 50 14
)";

// The later edition's sun light group.
constexpr std::string_view kMapPropertySun = R"(
  control groupbox -1 "Sun light" 132 4 150 140
  control static -1 "Red     Green    Blue" 138 14 100 8
  control trackbar 1034 "" 138 24 20 84 TBS_VERT TBS_BOTH TBS_NOTICKS
  control trackbar 1035 "" 166 24 20 84 TBS_VERT TBS_BOTH TBS_NOTICKS
  control trackbar 1036 "" 194 24 20 84 TBS_VERT TBS_BOTH TBS_NOTICKS
  control trackbar 1118 "" 254 24 20 84 TBS_VERT TBS_BOTH TBS_NOTICKS
  control trackbar 1117 "" 138 110 136 14 TBS_HORZ TBS_NOTICKS
  control autocheckbox 1119 "Sun light" 138 128 50 10
  control button 1120 "Delete empty top" 190 126 86 14
)";

// ---- The property dialogs of the selected units and text sprites ----

constexpr std::string_view kPropertyTemplates = R"(
dialog UNIT_PROPERTY 0 0 388 282
  caption "Unit Propperty"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 8 "Fixedsys"
  control tabcontrol 1101 "" 4 4 20 150 TCS_VERTICAL TCS_MULTILINE
  control listbox 1014 "" 24 4 196 150 LBS_EXTENDEDSEL LBS_WANTKEYBOARDINPUT LBS_NOINTEGRALHEIGHT
  control button 1083 "Cut" 4 158 22 14
  control button 1084 "Copy" 28 158 26 14
  control button 1085 "Paste" 56 158 30 14
  control button 1086 "Del" 88 158 22 14
  control button 1087 "Ins" 112 158 22 14
  control button 1088 "Down" 136 158 26 14
  control button 1089 "Up" 164 158 18 14
  control button 1092 "CopyAll" 184 158 36 14
  control static -1 "Name" 4 180 20 8
  control combobox 1058 "" 26 178 194 100 CBS_DROPDOWN WS_VSCROLL
  control autocheckbox 2001 "" 4 197 10 10
  control edit 1071 "" 16 195 52 12
  control autocheckbox 2002 "" 74 197 10 10
  control edit 1072 "" 86 195 52 12
  control autocheckbox 2003 "" 144 197 10 10
  control edit 1073 "" 156 195 64 12
  control groupbox -1 "Behave" 4 212 216 36
  control autocheckbox 1052 "Aggressive" 10 222 60 10
  control autocheckbox 1053 "Active" 84 222 40 10
  control autocheckbox 1054 "Careful" 140 222 44 10
  control autocheckbox 1055 "Inherit stack at death" 10 234 104 10
  control static -1 "Gamma R" 4 256 30 8
  control edit 1007 "" 36 254 26 12
  control updown 1106 "" 62 254 8 12
  control static -1 "G" 72 256 6 8
  control edit 1008 "" 80 254 26 12
  control updown 1107 "" 106 254 8 12
  control static -1 "B" 116 256 6 8
  control edit 1009 "" 124 254 26 12
  control updown 1108 "" 150 254 8 12
  control static -1 "A" 160 256 6 8
  control edit 1016 "" 168 254 26 12
  control updown 1111 "" 194 254 8 12
  control static -1 "Scale X" 4 270 30 8
  control edit 1010 "" 36 268 36 12
  control static -1 "Y" 76 270 6 8
  control edit 1011 "" 84 268 36 12
  control static -1 "Z" 124 270 6 8
  control edit 1012 "" 132 268 36 12
  control combobox 1057 "" 228 4 156 140 WS_VSCROLL
  control static -1 "Army" 228 22 20 8
  control edit 1031 "" 250 20 24 12 ES_NUMBER
  control updown 1090 "" 274 20 8 12
  control static -1 "Direction" 288 22 36 8
  control edit 1032 "" 326 20 24 12 ES_NUMBER
  control edit 1110 "" 352 20 22 12 ES_NUMBER
  control updown 1091 "" 374 20 8 12
  control groupbox -1 "Coor" 228 36 156 46
  control edit 1064 "" 234 48 46 12
  control edit 1066 "" 284 48 46 12
  control edit 1067 "" 334 48 44 12
  control button 1104 "Copy" 234 64 40 14
  control button 1103 "Paste" 278 64 40 14
  control button 1105 "LastMouse" 322 64 56 14
  control groupbox -1 "Type List" 228 86 156 168
  control autoradio 1022 "All" 234 96 24 10 WS_GROUP WS_TABSTOP
  control autoradio 1023 "Items" 260 96 34 10
  control autoradio 1024 "Units" 296 96 34 10
  control autoradio 1025 "Avia" 332 96 30 10
  control autoradio 1026 "Numbers" 234 108 44 10
  control listbox 1013 "" 234 120 144 128 LBS_MULTIPLESEL LBS_NOINTEGRALHEIGHT WS_GROUP
  control listbox 1015 "" 234 120 144 128 LBS_WANTKEYBOARDINPUT LBS_NOINTEGRALHEIGHT -WS_VISIBLE
  control defbutton 1 "OK" 266 262 50 14
  control button 2 "Cancel" 326 262 50 14
end
dialog TEXT_PROPERTY 0 0 300 214
  caption "Text Propperty"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control static -1 "Line/File/Variable Name" 6 6 120 8
  control edit 1013 "" 6 16 288 12
  control groupbox -1 "Text Load From" 6 32 140 100
  control autoradio 1097 "Text" 12 44 120 10 WS_GROUP WS_TABSTOP
  control autoradio 1092 "Strings.ini Keyword" 12 56 120 10
  control autoradio 1093 "FileName" 12 68 120 10
  control autoradio 1094 "Script Variable" 12 80 120 10
  control autoradio 1095 "Script Var With Strings.ini" 12 92 120 10
  control autoradio 1096 "ScriptVar With FileName" 12 104 120 10
  control autoradio 1099 "ScriptVar Updated" 12 116 120 10
  control groupbox -1 "Align Text" 152 32 142 46 WS_GROUP
  control combobox 1057 "" 158 44 62 60
  control combobox 1058 "" 226 44 62 60
  control autocheckbox 2001 "Full string" 158 62 80 10
  control button 1098 "ClearStack" 152 84 60 14
  control static -1 "Name" 152 106 26 8
  control edit 1109 "" 180 104 114 12
  control combobox 1059 "" 6 138 140 140 WS_VSCROLL
  control static -1 "Army" 152 122 26 8
  control edit 1031 "" 180 120 28 12 ES_NUMBER
  control updown 1090 "" 208 120 10 12
  control edit 1032 "" 222 120 24 12 ES_NUMBER
  control updown 1091 "" 246 120 10 12
  control edit 1065 "" 158 138 136 12 ES_READONLY
  control groupbox -1 "Coor" 6 156 140 30
  control edit 1064 "" 12 168 40 12
  control edit 1066 "" 56 168 40 12
  control edit 1067 "" 100 168 40 12
  control static -1 "Gamma R       G        B        A" 152 156 142 8
  control edit 1007 "" 152 166 26 12
  control updown 1106 "" 178 166 8 12
  control edit 1008 "" 188 166 26 12
  control updown 1107 "" 214 166 8 12
  control edit 1009 "" 224 166 26 12
  control updown 1108 "" 250 166 8 12
  control edit 1016 "" 260 166 26 12
  control updown 1111 "" 286 166 8 12
  control static -1 "Scale X" 6 194 32 8
  control edit 1010 "" 40 192 28 12 WS_DISABLED
  control static -1 "Y" 72 194 8 8
  control edit 1011 "" 82 192 28 12 WS_DISABLED
  control static -1 "Z" 114 194 8 8
  control edit 1012 "" 124 192 28 12 WS_DISABLED
  control defbutton 1 "OK" 186 192 50 14
  control button 2 "Cancel" 244 192 50 14
end
)";

// Puts the column's left edge into "@X@" and "@X+n@".
std::string AtColumn(std::string_view text, int x) {
  // Copies the text piece by piece: the part before a mark goes over unchanged, then the number
  // that replaces the mark, and the scan goes on behind it. With x = 288, "@X@ 6 60 10" becomes
  // "288 6 60 10" and "@X+6@ 80 30 8" becomes "294 80 30 8". Numbers without a mark, such as the
  // top edge and the size, stay as written.
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('@', at);
    if (open == std::string_view::npos) break;
    // Marks must come in pairs, as they do in the two texts passed in. The scan resumes one past
    // the closing sign, so it depends on finding one.
    const size_t close = text.find('@', open + 1);
    out.append(text.substr(at, open - at));
    const std::string_view mark = text.substr(open + 1, close - open - 1);
    int add = 0;
    // A mark is either one letter or a letter, a plus sign and digits. For "X+40" the part from
    // index 2 is "40", which gives 40; for "X" the size test fails and add stays 0. The letter
    // itself is not compared, so other text between two @ signs would also turn into a number. The
    // digits must be valid, as std::stoi throws on text that does not begin with a number.
    if (mark.size() > 2 && mark[1] == '+') add = std::stoi(std::string(mark.substr(2)));
    out += std::to_string(x + add);
    at = close + 1;
  }
  // Takes over what follows the last mark. When the text ends exactly there, `at` equals the size,
  // for which substr gives an empty view instead of throwing.
  out.append(text.substr(at));
  return out;
}

// Joins the header, the gamma group and the columns of the edition into one dialog. The pieces
// hold bare control lines with no "dialog" or "end" of their own, so both are written here. Each
// piece begins and ends with a line break, which lets them be appended without separators and
// leaves some blank lines in the result.
std::string MapPropertyDialog(bool later) {
  // The widths follow from the columns. In the later edition the sun group ends at 132 + 150 =
  // 282, the weather column runs from 288 to 384 and the size column from 390 to 486, which leaves
  // 6 units to the edge at 492. In the other one the size column runs from 134 to 230 and the
  // weather column from 236 to 332, inside 340. Moving or widening a column means changing these
  // numbers too.
  std::string text = later ? "dialog MAP_PROPERTY 0 0 492 148\n" : "dialog MAP_PROPERTY 0 0 340 148\n";
  text += "  caption \"Map property\"\n  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER\n";
  text += "  font 8 \"MS Sans Serif\"\n";
  // The master slider serves only the later edition.
  std::string gamma(kMapPropertyGamma);
  const std::string master = "@MASTER@";
  // The mark follows TBS_NOTICKS with no space between, so the replacement brings its own leading
  // space, and an empty one leaves the style list intact. This must happen by name here: AtColumn
  // would treat "@MASTER@" as a column mark and write a number in its place. The mark has to stay
  // in the constant, since replace throws when find returns npos.
  gamma.replace(gamma.find(master), master.size(), later ? "" : " WS_DISABLED");
  text += gamma;
  // Both editions use the same weather and size texts, only at different left edges and in a
  // different order: the later one puts size and wind at the far right behind the sun group, the
  // other puts them directly beside the gamma group. A control added to either text therefore
  // appears in both dialogs.
  if (later) {
    text.append(kMapPropertySun);
    text += AtColumn(kMapPropertyWeather, 288);
    text += AtColumn(kMapPropertySizeWind, 390);
  } else {
    text += AtColumn(kMapPropertySizeWind, 134);
    text += AtColumn(kMapPropertyWeather, 236);
  }
  // Closes the dialog opened by the first line; what is appended after it starts a new one.
  text += "end\n";
  return text;
}

// ---- The action-line editors: one line, one number, and find and replace
// of lines in the acting sprites' stacks ----

constexpr std::string_view kLineEditorTemplates = R"(
dialog EDIT_STACK_LINE 0 0 302 128
  caption "StackLine"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control combobox 1057 "" 6 6 166 160 CBS_DROPDOWN
  control static -1 "var1" 6 24 50 8
  control static -1 "var2" 62 24 50 8
  control static -1 "var3" 118 24 54 8
  control edit 1007 "" 6 34 50 12
  control edit 1008 "" 62 34 50 12
  control edit 1009 "" 118 34 54 12
  control button 1103 "Paste" 6 50 50 12
  control button 1104 "Paste" 62 50 50 12
  control button 1116 "0" 118 50 16 12
  control button 1105 "last mouse" 6 64 50 12
  control button 1106 "last mouse" 62 64 50 12
  control button 1113 "Sel quest" 6 84 50 14
  control button 1114 "Map info" 62 84 50 14
  control button 1115 "Dialog text" 118 84 54 14
  control edit 1010 "" 178 6 118 94 ES_MULTILINE ES_READONLY WS_VSCROLL -ES_AUTOHSCROLL
  control autocheckbox 2001 "Copy var2,var3 to all ACT_BUILD_UNIT" 6 108 166 10
  control defbutton 1 "OK" 210 106 50 14
end
dialog EDIT_NUMBER_LINE 0 0 132 28
  caption "Edit"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control edit 1007 "" 6 8 64 12
  control defbutton 1 "OK" 76 7 50 14
end
dialog CONVERT_STACK_LINE 0 0 518 70
  caption "StackLine"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control static -1 "var1" 168 6 44 8
  control static -1 "var2" 216 6 44 8
  control static -1 "var3" 264 6 44 8
  control combobox 1057 "" 6 16 156 160
  control edit 1007 "" 168 16 44 12
  control edit 1008 "" 216 16 44 12
  control edit 1009 "" 264 16 44 12
  control button 1116 "0" 312 16 14 12
  control static -1 "-999999 - ищется  с любым значением" 332 18 182 8
  control combobox 1058 "" 6 34 156 160
  control edit 1010 "" 168 34 44 12
  control edit 1011 "" 216 34 44 12
  control edit 1012 "" 264 34 44 12
  control button 1117 "0" 312 34 14 12
  control static -1 "-999999 данный var не копируется" 332 36 182 8
  control defbutton 1 "Convert" 232 52 54 14
end
)";

// Gives the general dialogs: the fixed group, the map properties built for the edition, and the
// map info and dialog text windows. Of the fixed ones the about box alone differs between
// editions, and only in its title line.
std::string DialogTemplates(bool later) {
  std::string text(kDialogTemplates);
  const std::string mark = "@ABOUT_TITLE@";
  // The mark stands inside the quotes of a static control, so the title must not contain a quote
  // itself. Only the first occurrence is replaced, which is enough as the constant holds one. The
  // control is 160 units wide whichever title goes in.
  text.replace(text.find(mark), mark.size(), later ? "Map Editor" : "Tarn Havoc 2 Map Editor");
  // The last constant is turned into a std::string first because a string and a string_view cannot
  // be joined with + in the usual standard versions; elsewhere append takes the view directly.
  return text + MapPropertyDialog(later) + std::string(kMapInfoDialogTextTemplates);
}

// ---- The sprite-type editor (both editions) and the later edition's report
// of unused sprite types ----

// The sprite-type editor without its grid.
constexpr std::string_view kVidEditorDialog = R"(
dialog VID_EDITOR 0 0 518 244
  caption "Vid Editor"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control static -1 "Name" 4 8 46 8
  control edit 1007 "" 52 6 166 12
  control static -1 "SpriteType" 4 24 46 8
  control combobox 1057 "" 52 22 96 150
  control static -1 "SpriteClass" 4 40 46 8
  control combobox 1058 "" 52 38 96 150
  control static -1 "Property" 4 56 46 8
  control combobox 1059 "" 52 54 120 200
  control static -1 "LinkVid" 4 72 46 8
  control combobox 1060 "" 52 70 166 200
@FIELDS@  control defbutton 1 "OK" 4 226 50 14
  control button 2 "Cancel" 58 226 50 14
  control button 1098 "Export" 112 226 50 14
  control button 1104 "Previous Vid" 166 226 56 14
  control button 1105 "Edit link Vid" 226 226 56 14
)";

// The labelled edits under the lists, in two columns: a label and its edit
// (three edits for the values of x, y and z).
std::string VidEditorFields() {
  // One labelled row of the editor. `id` is the number of the first edit and `count` says how many
  // edits follow the label, numbered upwards from it: {"SizeXYZ", 1009, 3} makes edits 1009, 1010
  // and 1011, which is why the next entry starts at 1012. An entry with a count of 3 must leave
  // the two numbers after its own free.
  struct FIELD {
    const char* label;
    int id;
    int count;
  };
  // The order here is the order from top to bottom. The nine rows begin at 88 and are 14 apart, so
  // the last one starts at 200 and ends at 212, above the buttons at 226.
  constexpr FIELD kLeft[] = {{"MoveMask", 1008, 1}, {"SizeXYZ", 1009, 3},     {"MaxHp", 1012, 1},
                             {"Speed", 1013, 1},    {"Z Speed", 1014, 1},     {"Acceleration", 1015, 1},
                             {"Slow", 1016, 1},     {"RotationPeriod", 1071, 1}, {"N Weapon", 1076, 1}};
  // The numbers run on from the left column and end at 1086, right before the first grid edit at
  // 1087. A further field cannot simply take the next number without moving the grid's start.
  constexpr FIELD kRight[] = {{"DeathRange", 1077, 1}, {"DeathDamage", 1078, 1},    {"LinkXYZ", 1079, 3},
                              {"Top Z", 1082, 1},      {"For move up Z", 1083, 1},  {"For move down Z", 1084, 1},
                              {"LifeTime", 1085, 1},   {"No Dir", 1086, 1}};
  std::string text;
  // Appends one column to `text`, captured by reference. Each entry gives a label line and then
  // its edit lines. The caller chooses the left edge and the label width; the edits begin where
  // the label ends.
  auto column = [&text](const FIELD* fields, size_t count, int x, int labelWidth) {
    constexpr int kTop = 88, kStep = 14, kEdit = 36, kPart = 12;
    for (size_t i = 0; i < count; ++i) {
      const int y = kTop + int(i) * kStep;
      // The label sits 2 units lower than its edit, so that its 8 units of text are centred
      // against the edit's height of 12.
      text += "  control static -1 \"" + std::string(fields[i].label) + "\" " + std::to_string(x) + " " +
              std::to_string(y + 2) + " " + std::to_string(labelWidth) + " 8\n";
      // A single edit is 36 wide; three share nearly the same space at 12 each with 1 unit between
      // them, 38 in all. For SizeXYZ, in row 1 of the left column, y is 88 + 14 = 102 and the
      // edits start at 4 + 62 = 66, then 79 and 92. The last ends at 104, just short of the right
      // column at 106.
      const int width = fields[i].count == 1 ? kEdit : kPart;
      for (int k = 0; k < fields[i].count; ++k)
        text += "  control edit " + std::to_string(fields[i].id + k) + " \"\" " +
                std::to_string(x + labelWidth + k * (width + 1)) + " " + std::to_string(y) + " " + std::to_string(width) +
                " 12\n";
    }
  };
  // The left edges and label widths are tuned to each other. In the right column the edits begin
  // at 106 + 72 = 178, and the three parts of LinkXYZ end at 216, before the grid's left edge at
  // 222. A wider label pushes its edits towards the next column, as nothing here checks for
  // overlap.
  column(kLeft, std::size(kLeft), 4, 62);
  column(kRight, std::size(kRight), 106, 72);
  return text;
}

// The grid of edits 1087 to 1210: nine columns of thirteen rows, then the
// colour shift and the scale.
std::string VidEditorGrid() {
  // The order of the names fixes which column each edit number belongs to, so swapping two names
  // would relabel the columns without moving their edits. The loops below run to a literal 9,
  // which must be kept equal to the number of names.
  constexpr const char* kColumns[] = {"NoFrame", "SFX",    "FrameSpeed", "ChildX", "ChildY",
                                      "ChildZ",  "ChildVid", "NoChild",  "VidName"};
  // A cell is 32 by 12 units and an edit fills 30 by 11 of it, which leaves narrow gaps. The ninth
  // column starts at 222 + 8 * 32 = 478 and its edits end at 508, inside the dialog's width of
  // 518. The headings use the space above kTop: even columns at 2, odd ones at 11, the lower line
  // ending at 19. The last heading is cut to 36 units, as a double width from 478 would pass the
  // right edge.
  constexpr int kRows = 13, kLeft = 222, kTop = 22, kStepX = 32, kStepY = 12;
  std::string text;
  // Every control goes through here, which adds the indent and the line break; callers pass the
  // bare line.
  auto add = [&text](const std::string& line) { text += "  " + line + "\n"; };
  // Gives the four numbers that end a control's line, in the order left, top, width, height.
  auto at = [](int x, int y, int w, int h) {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
  };
  // One counter runs through all three groups of edits, so the order of the loops decides the
  // numbers. The 13 * 9 = 117 cells take 1087 to 1203, the four colour values 1204 to 1207 and the
  // three scale values 1208 to 1210. Another row or column shifts everything behind it, and code
  // that looks these controls up by number would have to follow.
  int id = 1087;
  // The headings take two lines in turn, so that each may be two columns wide.
  for (int c = 0; c < 9; ++c)
    add(std::string("control static -1 \"") + kColumns[c] + "\" " +
        at(kLeft + c * kStepX, 2 + (c % 2) * 9, c == 8 ? kStepX + 4 : 2 * kStepX - 2, 8));
  // The outer loop goes over rows, so numbers rise from left to right and then down: cell (r, c)
  // is 1087 + 9 * r + c. The ChildX edit, column 3, in row 2 is 1087 + 18 + 3 = 1108.
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < 9; ++c) add("control edit " + std::to_string(id++) + " \"\" " + at(kLeft + c * kStepX, kTop + r * kStepY, 30, 11));
  // The first line below the grid: 22 + 13 * 12 + 4 = 182. It is derived from kRows, so the colour
  // and scale lines move down by themselves when rows are added, but the height of the dialog is
  // fixed in kVidEditorDialog.
  const int tail = kTop + kRows * kStepY + 4;
  add("control static -1 \"GammaRGBA\" " + at(kLeft, tail + 2, 60, 8));
  // The edits start at 284, past the 60-unit label, and keep the grid's spacing: 284, 316, 348 and
  // 380. The static labels take -1 and use up no number from the counter.
  for (int i = 0; i < 4; ++i) add("control edit " + std::to_string(id++) + " \"\" " + at(kLeft + 62 + i * kStepX, tail, 30, 11));
  add("control static -1 \"ScaleXYZ\" " + at(kLeft, tail + 16, 60, 8));
  // The second line lies 14 units below the first, so its edits run from 196 to 207, clear of the
  // buttons at 226.
  for (int i = 0; i < 3; ++i)
    add("control edit " + std::to_string(id++) + " \"\" " + at(kLeft + 62 + i * kStepX, tail + 14, 30, 11));
  return text;
}

// The report of unused sprite types: its text in a read-only edit over the
// whole dialog, the OK button hidden under it.
constexpr std::string_view kUnusedVidDialog = R"(
dialog UNUSED_VID 0 0 342 298
  caption "Unused in all maps vids"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_CENTER
  font 8 "MS Sans Serif"
  control edit 1007 "" 7 7 328 284 ES_MULTILINE ES_READONLY ES_AUTOVSCROLL WS_VSCROLL -ES_AUTOHSCROLL
  control defbutton 1 "OK" 146 276 50 14 -WS_VISIBLE
end
)";

// Completes the sprite-type editor from three sources. The constant gives the header, the upper
// lists and the buttons but has no "end" line; the labelled fields are put in at its mark, and the
// grid is appended after the buttons. In the text the fields thus come before the buttons and the
// grid comes after them, whatever their places on screen.
std::string VidDialogTemplates(bool later) {
  std::string text(kVidEditorDialog);
  const std::string mark = "@FIELDS@";
  // The mark stands at the start of the OK button's line. The generated fields end with a line
  // break, so the button still gets a line of its own; without that break it would run into the
  // last edit.
  text.replace(text.find(mark), mark.size(), VidEditorFields());
  // The grid has to go in before "end", since its lines belong to the same dialog.
  text += VidEditorGrid() + "end\n";
  // With `later` false the text holds no UNUSED_VID dialog at all, so code that opens the report
  // must depend on the same flag.
  if (later) text.append(kUnusedVidDialog);
  return text;
}

}  // namespace

// Only the first two builders depend on the edition; the three constants after them are the same
// for both. Each call builds the whole text anew and returns it by value. Control numbers repeat
// between dialogs, 1007 for instance is an edit in many of them, so a number has a meaning only
// together with its dialog. Those of the two property dialogs must agree with sprite_fields, such
// as 1031 for the side and 1090 for its spin.
std::string EditorDialogTemplates(bool later) {
  std::string text = DialogTemplates(later);
  text.append(VidDialogTemplates(later));
  // CONVERT_STACK_LINE has Cyrillic labels, so the returned string is not plain ASCII. Whatever
  // turns it into window text has to assume the encoding these literals are compiled in.
  text.append(kLineEditorTemplates);
  // The unit and text property dialogs.
  text.append(kPropertyTemplates);
  // This group comes last, and its constant ends with a line break like the others, so a further
  // group can be appended directly behind it.
  text.append(kOptionsAndPanelTemplates);
  return text;
}
