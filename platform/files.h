// The file operations an install is made of. Each platform implements them
// in one file (posix_files.cpp, win32_files.cpp), which the build picks; the
// install itself (install.cpp) is written once above them. Paths are the
// system's own, each in a fixed array of kPathRoom characters: bytes on
// POSIX, full "\\?\" wide-character paths on Windows.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform::files {

#ifdef _WIN32
using PathChar = wchar_t;
inline constexpr std::size_t kPathRoom = 32768;  // the longest "\\?\" path
inline constexpr PathChar kSeparator = L'\\';
using Handle = void*;
#else
using PathChar = char;
inline constexpr std::size_t kPathRoom = 4096;  // PATH_MAX
inline constexpr PathChar kSeparator = '/';
using Handle = int;
#endif

// An errno value on POSIX, a Windows error code on Windows; 0 is success.
using Error = unsigned long;

// How a file was kept aside: not at all (there was none), by a second hard
// link, or moved away from its place.
enum class Kept : unsigned char { kNothing, kLinked, kMoved };

// ---- Paths, names, processes ------------------------------------------------

// The command line's path (backslashes, relative to the working folder)
// made the system's own, in `path`.
Error SystemPath(std::string_view written, PathChar* path);

// Whether `error` says that a file of that name exists already.
bool NameTaken(Error error);

// The error for a path that does not fit kPathRoom, and for an install that
// has no room left for another copy.
Error TooLong();
Error NoRoom();

// This process's id, and whether the process of an id still runs.
unsigned long OwnId();
bool Running(unsigned long id);

// Calls `visit` with the name of each entry of `folder`.
void ForEachName(const PathChar* folder,
                 void (*visit)(const PathChar* name, void* context),
                 void* context);

// ---- Writing a copy -----------------------------------------------------------

// Opens `path` for reading: a file on a disk only, never a device, a pipe
// or a folder, which have no end a copy could reach.
Error OpenSource(const PathChar* path, Handle& in);

// What refuses a destination before anything is written: a folder or a
// read-only file in its place. A missing destination is no error.
Error CheckDestination(const PathChar* path);

// Creates `path`, which must not exist yet, for writing, with the
// permissions `like` has, or a new file would get where it has none.
Error CreateNew(const PathChar* path, const PathChar* like, Handle& out);

// Copies everything from `in` to `out`; on failure `reading` says whether
// the source was the side that failed.
Error CopyAll(Handle in, Handle out, bool& reading);

// Flushes the file's data to the disk.
Error Flush(Handle file);

// Closes the file; a write error that shows only now is returned.
Error Close(Handle file);

// Returns once no other program holds `file` in a way that keeps it from
// being replaced, waiting out a brief hold (Windows; POSIX has no share
// modes). A missing file is no error.
Error AwaitReplaceable(const PathChar* file);

// ---- Switching ------------------------------------------------------------------

// Keeps `file` also under the name `aside`: by a second hard link, so that
// `file` stays in its place, or where the file system has none, by moving it
// there; `kept` says which, or that there was no file. NameTaken when `aside`
// exists already.
Error KeepAside(const PathChar* file, const PathChar* aside, Kept& kept);

// Moves `from` into the place of `to`, replacing the file there.
// Async-signal-safe on POSIX.
Error Replace(const PathChar* from, const PathChar* to);

// Removes the file. Async-signal-safe on POSIX.
Error Remove(const PathChar* path);

// Writes the entries of the folder holding `file` to the disk, so that the
// renames in it survive a power cut. Async-signal-safe on POSIX.
void SyncFolderOf(const PathChar* file);

// ---- Interruptions ----------------------------------------------------------

// From now on, a player's ending of the program (Ctrl+C, Ctrl+Break, the
// console closed; on POSIX also SIGTERM, SIGHUP, SIGQUIT) first calls
// `settle`, and then the program ends as it would have. `settle` runs with
// interruptions held; on POSIX inside a signal handler.
void CatchInterruptions(void (*settle)());
void StopCatchingInterruptions();

// Keeps interruptions back while the install's record and the files it
// describes change together; they arrive once let through. Not nested.
void HoldInterruptions();
void LetInterruptionsThrough();

// ---- Errors -----------------------------------------------------------------

// Writes "FILE: WORDS" to standard error: the file as the command line names
// it and the system's words for `error`. `path` is that file's system path,
// by which POSIX tells a missing file from a missing folder.
void Report(std::string_view shown, Error error, const PathChar* path);

}  // namespace platform::files
