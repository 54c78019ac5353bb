// Built-ins on sprite types: GetVid reads and SetVid changes one property of
// a type, named by a selector (engine/map/builtins/vid_properties.h).
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/builtins/vid_properties.h"
#include "engine/map/map.h"
#include "engine/world/vid.h"

namespace vid_builtins {

// An unknown type gives 0 whatever the selector; selector 0 asks quietly
// whether the type exists.
void GetVid(MAP& map) {
  const int32_t selector = map.PopInt();
  VID* vid = map.PopVid(selector == VS_EXISTS ? "" : "for GetVid");
  if (vid == &EmptyVid) {
    map.PushInt(0);
    return;
  }
  const VID_VALUE value = GetVidProperty(map, *vid, selector);
  if (value.kind == VID_VALUE::INT)
    map.PushInt(value.number);
  else if (value.kind == VID_VALUE::TEXT)
    map.PushString(value.text);
}

void SetVid(MAP& map) {
  const int32_t value = map.PopInt();
  const int32_t selector = map.PopInt();
  VID* vid = map.PopVid("for SetVid");
  if (vid != &EmptyVid) SetVidProperty(map, *vid, selector, value);
}

}  // namespace vid_builtins

extern const BUILTIN_ROW kVidBuiltins[] = {
    {177, "GetVid", "vi", BR_VARIES, nullptr, vid_builtins::GetVid},
    {178, "SetVid", "vii", BR_NONE, nullptr, vid_builtins::SetVid},
    {}};
