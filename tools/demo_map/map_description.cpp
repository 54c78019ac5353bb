// The description's grammar, one statement a line (";" starts a comment):
//   size W H                      the map's size in map units
//   view X Y                      the map point at the screen's top-left corner
//   tiles TYPE X0 Y0 X1 Y1 STEP   ground sprites every STEP units over the
//                                 rectangle, each at the centre of its cell
//   sprite TYPE X Y [Z] [dir=D] [side=S] [group=NAME]
//   patrol X,Y X,Y ... [wait=MS]  the last sprite walks from point to point
//                                 for ever, waiting MS at each point
//   act CODE V1 V2 V3             one more line on the last sprite's stack
#include "tools/demo_map/map_description.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int kMaxTilesPerLine = 10000;

// Reads statement by statement straight into the caller's map, so after a failure the map holds
// what was read up to then. The checks return false once Fail has set the message, which lets a
// statement chain them with || and stop at the first bad value.
class DescriptionReader {
 public:
  DescriptionReader(MapDescription& map, std::string& error) : map_(map), error_(error) {}

  // Blank and comment-only lines are skipped but still counted, so messages give the line number
  // an editor shows.
  bool Read(const std::string& text) {
    std::istringstream lines(text);
    for (std::string raw; std::getline(lines, raw);) {
      ++line_;
      raw = raw.substr(0, raw.find(';'));
      std::istringstream words(raw);
      std::vector<std::string> w;
      for (std::string s; words >> s;) w.push_back(s);
      if (w.empty()) continue;
      if (!Statement(w)) return false;
    }
    if (map_.width <= 0.0f || map_.height <= 0.0f) return Fail("no \"size\" given");
    return true;
  }

 private:
  // Returns false so that callers can report and leave in one expression. Empty text has no line
  // to name, and its message goes without the prefix.
  bool Fail(const std::string& what) {
    error_ = line_ ? "line " + std::to_string(line_) + ": " + what : what;
    return false;
  }

  // The whole word must be used up: "12.5" passes, "12x" does not. v is written either way.
  bool Number(const std::string& s, float& v) {
    char* end = nullptr;
    v = std::strtof(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' ? true : Fail("'" + s + "' is no number");
  }
  // Base 0 reads "0x10" as 16 and "010" as 8. The range check matters where long is wider than
  // int.
  bool Integer(const std::string& s, int& v) {
    char* end = nullptr;
    long n = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || !end || *end != '\0' || n < INT32_MIN || n > INT32_MAX) return Fail("'" + s + "' is no integer");
    v = int(n);
    return true;
  }
  bool Count(const std::vector<std::string>& w, size_t least, size_t most) {
    return w.size() >= least && w.size() <= most ? true : Fail("wrong number of values for \"" + w[0] + "\"");
  }
  // The far edges count as inside: on a map 640 wide, x = 640 passes.
  bool Inside(float x, float y) {
    if (x < 0.0f || y < 0.0f || x > map_.width || y > map_.height) return Fail("the point lies outside the map");
    return true;
  }

  bool Statement(const std::vector<std::string>& w) {
    const std::string& k = w[0];
    if (k == "size") {
      if (!Count(w, 3, 3) || !Number(w[1], map_.width) || !Number(w[2], map_.height)) return false;
      return map_.width > 0.0f && map_.height > 0.0f && map_.width <= 65536.0f && map_.height <= 65536.0f
                 ? true
                 : Fail("the size must lie between 1 and 65536");
    }
    // Inside measures points against the size, so no other statement may come before it.
    if (map_.width <= 0.0f) return Fail("\"size\" must come first");
    if (k == "view") return Count(w, 3, 3) && Number(w[1], map_.viewX) && Number(w[2], map_.viewY);
    if (k == "tiles") return Tiles(w);
    if (k == "sprite") return Sprite(w);
    if (k == "patrol") return Patrol(w);
    if (k == "act") return Act(w);
    return Fail("unknown statement \"" + k + "\"");
  }

  // Walks the rectangle row by row. "tiles 7 0 0 100 50 50" gives two sprites, at 25,25 and 75,25;
  // with X1 at 120 a third cell starts at 100 and is placed whole, its centre at 125.
  bool Tiles(const std::vector<std::string>& w) {
    int type = 0;
    float x0, y0, x1, y1, step;
    if (!Count(w, 7, 7) || !Integer(w[1], type) || !Number(w[2], x0) || !Number(w[3], y0) || !Number(w[4], x1) ||
        !Number(w[5], y1) || !Number(w[6], step))
      return false;
    if (step < 1.0f || x1 < x0 || y1 < y0) return Fail("an empty rectangle or a step below 1");
    // Worked out before the loop, so a line refused here adds no sprites. 1000 by 1000 at step 10
    // comes to 10000 and passes; at step 9 it is about 12346 and fails.
    if ((x1 - x0) / step * ((y1 - y0) / step) > kMaxTilesPerLine) return Fail("too many tiles in one line");
    for (float y = y0; y < y1; y += step)
      for (float x = x0; x < x1; x += step) {
        DescribedSprite s;
        s.type = type;
        s.x = x + step / 2;
        s.y = y + step / 2;
        s.line = line_;
        if (!Inside(s.x, s.y)) return false;
        map_.sprites.push_back(s);
      }
    lastIndex_ = -1;  // stacks belong to sprites, not to tiles
    return true;
  }

  bool Sprite(const std::vector<std::string>& w) {
    if (w.size() < 4) return Fail("\"sprite\" needs a type and a point");
    DescribedSprite s;
    s.line = line_;
    if (!Integer(w[1], s.type) || !Number(w[2], s.x) || !Number(w[3], s.y)) return false;
    size_t i = 4;
    // A word without "=" after the point is Z, and i moves on only then: "sprite 5 10 20 3 dir=64"
    // sets z to 3, while "sprite 5 10 20 dir=64" leaves it 0.
    if (i < w.size() && w[i].find('=') == std::string::npos && !Number(w[i++], s.z)) return false;
    for (; i < w.size(); ++i) {
      const size_t eq = w[i].find('=');
      // A word without "=" becomes a key with an empty value, which each setting below refuses.
      const std::string key = w[i].substr(0, eq), value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
      if (key == "dir") {
        if (!Integer(value, s.dir)) return false;
        // Directions wrap around: 256 becomes 0 and -1 becomes 255.
        s.dir &= 0xFF;
      } else if (key == "side") {
        if (!Integer(value, s.side)) return false;
        if (s.side < 0 || s.side > 7) return Fail("a side is 0 to 7");
      } else if (key == "size") {
        if (!Size(value, s)) return false;
      } else if (key == "group" && !value.empty()) {
        s.group = value;
        if (std::find(map_.groups.begin(), map_.groups.end(), value) == map_.groups.end())
          map_.groups.push_back(value);
      } else {
        return Fail("unknown setting '" + w[i] + "'");
      }
    }
    if (!Inside(s.x, s.y)) return false;
    map_.sprites.push_back(s);
    // Kept as an index, since adding sprites can move the vector's storage and leave a pointer
    // dangling.
    lastIndex_ = int(map_.sprites.size()) - 1;
    return true;
  }

  // "WxH", both above 0 and within the map's largest size.
  bool Size(const std::string& value, DescribedSprite& s) {
    const size_t x = value.find('x');
    if (x == std::string::npos) return Fail("a size is written WxH");
    if (!Number(value.substr(0, x), s.width) || !Number(value.substr(x + 1), s.height)) return false;
    // Written as one negated condition so that NaN, which fails each comparison, is refused too.
    if (!(s.width > 0.0f && s.height > 0.0f && s.width <= 65536.0f && s.height <= 65536.0f))
      return Fail("a size lies between 1 and 65536");
    return true;
  }

  DescribedSprite* Last() {
    if (lastIndex_ < 0) {
      Fail("a stack line needs a \"sprite\" before it");
      return nullptr;
    }
    return &map_.sprites[size_t(lastIndex_)];
  }

  // Moves are collected first and reach the stack once the whole line is accepted. "wait=" may
  // stand anywhere after the keyword and applies to all the line's points: "patrol 10,10 50,10
  // wait=500" adds move, pause 500, move, pause 500.
  bool Patrol(const std::vector<std::string>& w) {
    DescribedSprite* s = Last();
    if (!s) return false;
    int wait = 0;
    std::vector<ACT> lines;
    for (size_t i = 1; i < w.size(); ++i) {
      if (w[i].rfind("wait=", 0) == 0) {
        if (!Integer(w[i].substr(5), wait)) return false;
        if (wait < 0) return Fail("a wait is not negative");
        continue;
      }
      const size_t comma = w[i].find(',');
      float x, y;
      if (comma == std::string::npos) return Fail("a point is written X,Y");
      if (!Number(w[i].substr(0, comma), x) || !Number(w[i].substr(comma + 1), y) || !Inside(x, y)) return false;
      lines.emplace_back(ACT_MOVE, int(x), int(y), 0);
    }
    if (lines.size() < 2) return Fail("a patrol needs two points at least");
    for (const ACT& move : lines) {
      s->stack.push_back(move);
      if (wait > 0) s->stack.emplace_back(ACT_PAUSE, wait, 0, 0);
    }
    return true;
  }

  bool Act(const std::vector<std::string>& w) {
    DescribedSprite* s = Last();
    if (!s) return false;
    ACT a;
    if (!Count(w, 5, 5) || !Integer(w[1], a.code) || !Integer(w[2], a.var1) || !Integer(w[3], a.var2) ||
        !Integer(w[4], a.var3))
      return false;
    if (a.code < 0 || a.code > 255) return Fail("an action code is 0 to 255");
    // A goal line has to name a sprite, and the description can give only integers.
    if (IsGoalActCode(a.code)) return Fail("lines that name a goal sprite cannot be described");
    s->stack.push_back(a);
    return true;
  }

  MapDescription& map_;
  std::string& error_;
  int line_ = 0;
  int lastIndex_ = -1;  // the sprite that stack lines go to; -1 for none
};

}  // namespace

// Starts from an empty map, so a reused one keeps nothing. The error text is left untouched on
// success.
bool ReadMapDescription(const std::string& text, MapDescription& map, std::string& error) {
  map = MapDescription();
  return DescriptionReader(map, error).Read(text);
}

// Lines A, B become goto 2, B, A. The last entry is the top, so A runs first; when the goto is
// reached, it brings back all three.
std::vector<ACT> LoopedStack(const std::vector<ACT>& fromTop) {
  std::vector<ACT> bottomUp;
  // With no lines to repeat, a lone goto would bring back just itself.
  if (fromTop.empty()) return bottomUp;
  // ACT_GOTO_STACK sets the count to var1 + 1: itself and every line above it.
  bottomUp.emplace_back(ACT_GOTO_STACK, int(fromTop.size()), 0, 0);
  bottomUp.insert(bottomUp.end(), fromTop.rbegin(), fromTop.rend());
  return bottomUp;
}
