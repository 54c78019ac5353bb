// Paths as the data and the engine write them: backslashes and any letter case.
// Every file access of the program goes through ResolvePath, which turns the
// backslashes into slashes and matches each component case-insensitively
// (code page 1251) against what is on disk, so that "Weapon.cfg" opens
// "weapon.cfg" and "text\mission.txt" finds "Text/mission.txt".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The host path for a program path. Components that exist on disk are replaced
// by their on-disk spelling (an exact match wins over a case-insensitive one);
// the first component that does not exist, and everything after it, is kept as
// given, so a new file is created with the name as written.
std::string ResolvePath(std::string_view name);

// Whether a path named by data or a script stays inside the tree it is taken
// relative to: not absolute (no leading slash or backslash, no drive letter)
// and no ".." component.
bool IsContainedPath(std::string_view name);

// Where a named file may lie. Every file the program opens by a name goes
// through one gate (the functions below): the name is resolved, a link at
// its last component is followed by its real path, the real folder is opened
// and checked, and the file is opened from that folder by its last component
// without following a link (so nothing swapped in between is followed). Only
// regular files are opened: never a device, a FIFO or a folder.
enum class FileReach {
  // A name that data or a script gives: the real path must lie in the working
  // folder (the data tree) or the program's own folder.
  DataTree,
  // A name the user chose by path (a file dialog, a tool's argument) or the
  // program's own settings: wherever it lies.
  Anywhere,
};

// Adds a folder to the data tree (beside the working folder and the program's
// own folder): a command-line tool's start-up adds the folders of the files
// its user names, so that its loaders and writers reach them.
void AddDataFolder(std::string_view folder);
// The same for each argument of a command line that names an existing file or
// folder (not an option): the folder that holds it, or the folder itself.
void AddDataFoldersOf(int argc, const char* const* argv);

// The most a whole-file read takes unless its reader asks for less or more:
// a larger file is refused with a logged line before anything is allocated.
constexpr unsigned long long kWholeFileLimit = 256ull << 20;

// Opens a file through the gate in an fopen mode ("r", "rb", "r+", "w", "w+",
// "a", "a+", with "b" and the Windows text-mode letter 't' ignored: texts that
// must carry CR LF write it themselves). "w" empties an existing regular file
// only after it was checked. Null for an empty name without touching the file
// system, and null (with a logged line for a refused file) on failure.
FILE* OpenFile(std::string_view name, const char* mode, FileReach reach = FileReach::DataTree);

// Where a name leads: the real path of the file after every link, or, for a
// file that does not exist yet, the real path of its folder and its last
// component; empty when its folder does not exist.
std::string RealPathOf(std::string_view name);
// Whether two names lead to one existing file (one device and inode).
bool IsSameFile(std::string_view a, std::string_view b);
// What makes a file the one it is, whatever name or link (a hard link too)
// leads to it: its device and inode.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the existing file a name leads to, after every link; false
// when it leads to none.
bool IdentityOf(std::string_view name, FileIdentity* identity);
// The identities of the existing files of a folder whose names are among
// `names` (in any letter case), found in one pass over the folder.
std::vector<FileIdentity> IdentitiesIn(std::string_view folder, const std::vector<std::string_view>& names);

bool FileExists(std::string_view name);        // a regular file that can be opened for reading
bool DirectoryExists(std::string_view name);
long long FileSize(std::string_view name);     // -1 when it cannot be read

// How far a replacement waits for the disk. Durable: the new file's data and
// then its folder are synced, so that the new file is there after a power
// cut. DataFirst: only the data are synced, before the rename, so that a
// power cut leaves the old file or the new one whole; the folder is left to
// the system. Cached: nothing is synced; a crash of the program keeps the new
// file, a power cut soon after may keep the old one (or, on some file
// systems, an empty one): for files whose loss costs nothing.
enum class FileSync { Durable, DataFirst, Cached };

// Moves a file over another, replacing it, synced as asked. Works across file
// systems by copying.
bool RenameReplace(std::string_view from, std::string_view to, FileSync sync = FileSync::Durable);
bool RemoveFile(std::string_view name);
// What the system said of a failed call (its errno), for a message.
std::string SystemErrorText(int error);
bool CreateDirectory(std::string_view name);   // one level; true when it exists afterwards

std::string CurrentDir();                      // empty on failure
bool SetCurrentDir(std::string_view name);
std::string ModulePath();                      // full path of the running program
std::string ModuleDir();                       // its folder, without a trailing slash
std::string UserConfigDir();                   // $XDG_CONFIG_HOME or ~/.config, plus "/gridwright"

// Creates a new, empty file with a fresh name "<dir>/<prefix>XXXXXX" exclusively
// (never by guessing a free name) and returns its name; empty on failure.
// An empty dir means the system's temporary folder.
std::string CreateTempFile(std::string_view dir, std::string_view prefix);

// Creates the temporary file a save of target writes before it renames it over
// the target: ".<name>.gwsave-XXXXXX" beside it. Temporary files of that
// pattern that a save killed in the middle left there (older than this
// process and open in no process) are removed first, with a logged line.
// Empty on failure.
std::string CreateSaveTempFile(std::string_view target);

// Gives a temporary file (made with the owner's rights only) the permissions
// of the file it is about to replace, or the usual ones for a new file.
void GiveReplacedFileMode(std::string_view temp, std::string_view target);

// Writes a file so that a failure never loses the old one: the data go to a new
// temporary file beside the target, which is renamed over it, synced as Commit
// is asked (durably unless said otherwise).
//   AtomicFileWriter w("maps\\a.map");
//   if (!w.ok()) ...; fwrite(..., w.file()); if (!w.Commit()) ...;
// Without Commit the temporary file is removed and the target stays as it was.
// The temporary file is created in the target's real folder, held open by
// descriptor, written through that one descriptor and renamed inside the same
// folder: it is never opened again by name. A target that is a link is
// replaced where the link leads (which must lie within reach); a target that
// is not a regular file is refused.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string_view target, FileReach reach = FileReach::DataTree);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool ok() const { return file_ != nullptr; }
  FILE* file() const { return file_; }
  const std::string& target() const { return target_; }
  // Flushes, syncs, closes and renames over the target. False (and the target
  // untouched) when any write or step failed.
  bool Commit(FileSync sync = FileSync::Durable);
  void Abandon();
  // Hands the stream to a caller that closes it itself (a resource file
  // writer); the writer keeps its own descriptor of the same open file for
  // Commit, which must come after that close.
  FILE* TakeFile();

 private:
  std::string target_;  // the path shown in messages
  std::string base_;    // the target's last component in its folder
  std::string temp_;    // the temporary file's name in the same folder
  int folder_ = -1;     // the target's real folder, held open
  int keep_ = -1;       // the temporary file's descriptor
  FILE* file_ = nullptr;
};

bool WriteFileAtomic(std::string_view target, std::string_view bytes, FileReach reach = FileReach::DataTree,
                     FileSync sync = FileSync::Durable);
// How many times this process put a new file in place of the one a name
// leads to (AtomicFileWriter::Commit, WriteFileAtomic): what tells how often
// the program wrote a file it keeps, such as its settings store.
int ReplacementsOf(std::string_view name);
// Reads a whole regular file (never a device, a FIFO or a folder) that the
// user named by path, wherever it lies. Its size is taken from the open file,
// and a file larger than maxBytes is refused before anything is allocated.
// False, with a logged line for a file of the wrong kind or size, when it
// cannot be read.
bool ReadWholeFile(std::string_view name, std::string& bytes, unsigned long long maxBytes = kWholeFileLimit);
// The same for a file of the data tree named by data or a script: the file
// actually opened, after every symbolic link, must lie inside the working
// folder (the data tree) or the program's own folder; one outside is refused
// with a logged line.
bool ReadDataFile(std::string_view name, std::string& bytes, unsigned long long maxBytes = kWholeFileLimit);
// The same checks for a data file read as a stream (sounds, music): the file
// opened for reading in binary mode, or null.
FILE* OpenDataFile(std::string_view name);
// A regular file the user named by path, wherever it lies (never a device, a
// FIFO or a folder): opened for reading in binary mode, or null.
FILE* OpenUserFile(std::string_view name);

// A file of the data tree named by data or a script, opened for writing and
// reading in binary mode and emptied; a missing file is created. What is
// written, after every link, must lie inside the working folder or the
// program's own folder, and must be a regular file; otherwise nothing is
// created or emptied, the refusal is logged, and the result is null.
FILE* CreateDataFile(std::string_view name);
// The same for a file the user named by path, wherever it lies: only a regular
// file is emptied, and a link at the last component is never followed.
FILE* CreateUserFile(std::string_view name);

// Opens a regular file for reading through the gate: the descriptor (the
// caller closes it) and the file's size, or -1 (a refused file logged).
int OpenGatedDescriptor(std::string_view name, FileReach reach, unsigned long long* size);

// Opens a folder through the gate (its real path within reach, checked on the
// open folder itself): a descriptor for fdopendir or openat, or -1 with a
// logged line for a folder outside reach.
int OpenGatedFolder(std::string_view name, FileReach reach);

}  // namespace plat
