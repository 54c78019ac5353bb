// netpeer: a network object on the real peer layer. "host" opens a session,
// "join" finds the session on an address and joins it; then every line typed
// goes to all players as a chat line, and every chat line received is shown.
// The network object's log goes to the error output.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/error_log.h"
#include "engine/media/net.h"
#include "platform/base/clock.h"

namespace {

const char kUsage[] =
    "Usage: netpeer host [--port N] [--name NAME] [--session NAME]\n"
    "       netpeer join ADDRESS [--port N] [--name NAME]\n"
    "\n"
    "Hosts a session of the game's network object, or finds the session on\n"
    "ADDRESS and joins it. Each line typed is sent to every player as a chat\n"
    "line; the chat lines of all players are shown as they arrive. An empty\n"
    "input (end of file) leaves the session.\n"
    "\n"
    "  --port N        the session's port (default 2588)\n"
    "  --name NAME     the player's name (default \"player\")\n"
    "  --session NAME  the hosted session's name (default \"netpeer\")\n"
    "  --help          shows this text\n";

// Returns the exit status 1, so that main can report and leave in one statement.
int Fail(const char* text) {
  std::fprintf(stderr, "netpeer: %s\n", text);
  return 1;
}

// Shows the chat lines written since the last call.
void ShowNewLines(const NET& net, int* shown) {
  // The lines sit in a ring, so the difference is taken modulo its size: in a ring of 8, going
  // from slot 6 to slot 1 means 3 new lines. This holds while fewer than NET_CHAT_LINES lines
  // arrive between two calls.
  int n = (net.chat_write - *shown + NET_CHAT_LINES) % NET_CHAT_LINES;
  if (n > 0) std::fputs(net.GetChatText(n).c_str(), stdout);
  std::fflush(stdout);
  *shown = net.chat_write;
}

}  // namespace

// Exit status: 0 when the input ends, 1 on a failure, 2 on wrong arguments, 3 when a joined
// session ends.
int main(int argc, char** argv) {
  std::string mode, address, name = "player", session = "netpeer";
  long port = NET_PORT;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves i on to the value it returns; with no argument left it returns null and i stays.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--port" || arg == "--name" || arg == "--session") {
      const char* v = value();
      if (!v) return Fail(("missing value of " + arg).c_str());
      if (arg == "--port") {
        char* end = nullptr;
        port = std::strtol(v, &end, 10);
        // Text after the digits, as in "25x", is caught by *end; an empty value reads as 0 and
        // fails the range check.
        if (*end || port < 1 || port > 65535) return Fail("the port must be a number from 1 to 65535");
      } else {
        (arg == "--name" ? name : session) = v;
      }
    } else if (mode.empty() && (arg == "host" || arg == "join")) {
      mode = arg;
    } else if (mode == "join" && address.empty()) {
      // Taken only after "join": a further word after "host", or an address before the mode, gets
      // the usage text.
      address = arg;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (mode.empty() || (mode == "join" && address.empty())) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  // The log writes to a duplicate of descriptor 2, so closing its stream leaves the error output
  // open.
  ErrorLog = new MYERROR(fdopen(dup(2), "w"));
  NET::Port = static_cast<DWORD>(port);
  int result = 0;
  {
    // Lives in a block of its own so that it is destroyed before ErrorLog is deleted.
    NET net(nullptr, "netpeer");
    if (FAILED(net.Init())) return Fail("the network layer did not start");
    net.Reset();
    net.SetPlayerName(name.c_str());
    if (mode == "host") {
      if (FAILED(net.GameCreate(session.c_str()))) return Fail("the session could not be hosted");
      std::printf("hosting \"%s\" on port %u\n", session.c_str(), static_cast<unsigned>(net.GetHostPort()));
    } else {
      if (FAILED(net.GetGameList(address.c_str()))) return Fail("the host could not be asked");
      // The answer may take a while, so the game count is checked every 10 ms for up to 2.5
      // seconds; the first session found is the one joined.
      uint32_t start = plat::TimeGetTime();
      while (net.GetGameCount() == 0 && plat::TimeGetTime() - start < 2500) plat::SleepMs(10);
      if (net.GetGameCount() == 0) return Fail("no session found there");
      std::printf("found %s\n", net.GetGameDescription(0).c_str());
      if (FAILED(net.GameJoin(0))) return Fail("the session could not be joined");
    }
    std::fflush(stdout);
    int shown = net.chat_write;
    // A player count of 0 means the session's end only once more than one player has been seen;
    // without this a joiner could leave before the players are known.
    bool hadPlayers = false;
    std::string line;
    for (;;) {
      pollfd in{0, POLLIN, 0};
      // Waits at most 20 ms for typing, so that the network work below goes on while the user is
      // idle.
      if (poll(&in, 1, 20) > 0) {
        char buffer[512];
        ssize_t n = read(0, buffer, sizeof buffer);
        // End of input or a read error leaves the loop; a last line without its newline is not
        // sent.
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
        size_t end;
        // One read can bring several lines or part of one: "hi\nyo" sends "hi" and keeps "yo"
        // until its newline comes.
        while ((end = line.find('\n')) != std::string::npos) {
          net.SendChat(line.substr(0, end).c_str());
          line.erase(0, end + 1);
        }
      }
      net.DoWork();
      ShowNewLines(net, &shown);
      if (net.GetPlayerCount() > 1) hadPlayers = true;
      if (mode == "join" && hadPlayers && net.GetPlayerCount() == 0) {
        std::printf("the session ended\n");
        result = 3;
        break;
      }
    }
    net.Close();
  }
  delete ErrorLog;
  ErrorLog = nullptr;
  return result;
}
