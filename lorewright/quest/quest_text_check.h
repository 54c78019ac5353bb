// Whether a value typed for a quest comes back unchanged from the quest files.
// "levels.cfg" is a line file whose reader cuts comments at ";", splits
// commands at "|" and values at blanks, and takes "Quest=..." lines for new
// objects; the mission texts are line sections whose reader takes bracketed
// lines and object lines for section starts. A value that the writer cannot
// put through them would be saved cut, or read back as something else.
#pragma once

#include <functional>

namespace lw {

class qQuestServer;
class qRPGQuest;

// Sets a field of a scratch quest with _Set (given the quest's server), writes "levels.cfg" and the
// mission texts as the quest server does, reads both into a fresh server and
// writes them again: true when both writings are the same.
bool QuestFieldSurvivesFiles(const std::function<void(qQuestServer*, qRPGQuest*)>& _Set);

}  // namespace lw
