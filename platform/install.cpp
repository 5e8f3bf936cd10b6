// The install, written once for every platform over the file operations of
// files.h.
//
// Each copy is prepared first: written beside its destination under a side
// name and flushed to the disk, with every check that can refuse it made
// then. Only when every copy is ready does EndInstall switch them: the old
// files are kept aside, the new ones take their places one right after the
// other, the folders are synced, and the old files are let go. Killed at any
// moment, the vehicle holds one whole design, old or new, except in the
// instant between two replacements; whatever a killed run left beside the
// files, the next successful install clears.
//
// Each step is recorded in a fixed array, with interruptions held while the
// record and the files change together, so that Ctrl+C or a signal finds it
// whole and settles the install before the program ends.
#include "platform/install.h"

#include "platform/copy.h"
#include "platform/files.h"

namespace platform {
namespace {

using files::Error;
using files::Handle;
using files::Kept;
using files::kPathRoom;
using files::PathChar;

// An install replaces the vehicle's two files; room for a few more.
constexpr int kMostCopies = 4;

enum class Stage : unsigned char {
  kWriting,   // the temporary is being written
  kReady,     // the temporary holds the whole copy, flushed
  kSwitched,  // the temporary has taken the destination's place
  kSettled,   // put back, or let go: nothing is left to do
};

struct Copy {
  PathChar destination[kPathRoom];
  PathChar temporary[kPathRoom];
  PathChar aside[kPathRoom];  // the old file kept aside, as `kept` says
  Kept kept;
  Stage stage;
  std::string_view shown;  // the destination as the command line names it
};

struct Journal {
  Copy copies[kMostCopies];
  int count;
  bool open;
  bool committed;  // every new file is in place: an interruption keeps them
};

Journal journal;
PathChar source[kPathRoom];
PathChar folder[kPathRoom];    // the folder being cleared
PathChar leftover[kPathRoom];  // a file being cleared

// Holds interruptions back for as long as it lives.
class Held {
 public:
  Held() { files::HoldInterruptions(); }
  ~Held() { files::LetInterruptionsThrough(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

// ---- Side names ---------------------------------------------------------------
// A copy's temporary and the old file it replaces lie beside the
// destination, named after it and after the run that made them:
// "NAME.~ID.N.tmp" and "NAME.~ID.N.old", ID the process id in eight hex
// digits, N the first digit free. A later run tells by ID whether the files
// belong to a run that is still going.

constexpr char kHexDigits[] = "0123456789abcdef";

std::size_t Length(const PathChar* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Appends `text` at `at` in `path`; false when it does not fit.
template <typename Char>
bool Append(PathChar* path, std::size_t& at, const Char* text) {
  for (; *text != 0; ++text) {
    if (at + 1 >= kPathRoom) return false;
    path[at++] = static_cast<PathChar>(*text);
  }
  path[at] = 0;
  return true;
}

// `file` with ".~ID.N.EXTENSION" added, in `name`; false when it does not fit.
bool SideName(const PathChar* file, int attempt, const char* extension,
              PathChar* name) {
  char tail[] = ".~00000000.0.";
  unsigned long id = files::OwnId();
  for (int digit = 9; digit >= 2; --digit, id >>= 4) tail[digit] = kHexDigits[id & 15];
  tail[11] = static_cast<char>('0' + attempt);
  std::size_t at = 0;
  return Append(name, at, file) && Append(name, at, tail) &&
         Append(name, at, extension);
}

PathChar Lower(PathChar c) {
  return c >= 'A' && c <= 'Z' ? static_cast<PathChar>(c - 'A' + 'a') : c;
}

// Whether `name` is a side name of the file named `base` (letter case aside,
// as Windows names it); gives the ID of the run that made it.
bool SideNameOf(const PathChar* name, const PathChar* base, unsigned long& id) {
  std::size_t at = 0;
  for (; base[at] != 0; ++at) {
    if (Lower(name[at]) != Lower(base[at])) return false;
  }
  const PathChar* tail = name + at;
  if (tail[0] != '.' || tail[1] != '~') return false;
  id = 0;
  for (int i = 2; i < 10; ++i) {
    const PathChar c = tail[i];
    int value = -1;
    for (int v = 0; v < 16; ++v) {
      if (c == kHexDigits[v]) value = v;
    }
    if (value < 0) return false;
    id = id * 16 + static_cast<unsigned long>(value);
  }
  if (tail[10] != '.' || tail[11] < '0' || tail[11] > '9' || tail[12] != '.') {
    return false;
  }
  const PathChar* extension = tail + 13;
  const bool tmp = extension[0] == 't' && extension[1] == 'm' && extension[2] == 'p';
  const bool old = extension[0] == 'o' && extension[1] == 'l' && extension[2] == 'd';
  return (tmp || old) && extension[3] == 0;
}

// ---- Preparing ------------------------------------------------------------------

bool Fail(std::string_view shown, Error error, const PathChar* path) {
  files::Report(shown, error, path);
  return false;
}

// Creates the copy's temporary under the first free side name and records
// it, so that an interruption removes it.
Error CreateTemporary(Copy& copy, Handle& out) {
  const Held held;
  Error error = files::TooLong();
  for (int attempt = 0; attempt <= 9; ++attempt) {
    if (!SideName(copy.destination, attempt, "tmp", copy.temporary)) {
      return files::TooLong();
    }
    error = files::CreateNew(copy.temporary, copy.destination, out);
    if (!files::NameTaken(error)) break;
  }
  if (error == 0) {
    copy.kept = Kept::kNothing;
    copy.stage = Stage::kWriting;
    ++journal.count;
  }
  return error;
}

// Removes the temporary of the copy being written, which failed.
void DiscardLast() {
  const Held held;
  Copy& copy = journal.copies[--journal.count];
  files::Remove(copy.temporary);
  copy.stage = Stage::kSettled;
}

// Writes the copy of `source_written` beside `destination_written`, flushed,
// and makes every check that can refuse it. The destination is not touched.
bool Prepare(std::string_view source_written, std::string_view destination_written) {
  if (journal.count == kMostCopies) {
    return Fail(destination_written, files::NoRoom(), nullptr);
  }
  Handle in{};
  Error error = files::SystemPath(source_written, source);
  if (error == 0) error = files::OpenSource(source, in);
  if (error != 0) return Fail(source_written, error, source);

  Copy& copy = journal.copies[journal.count];
  copy.shown = destination_written;
  Handle out{};
  error = files::SystemPath(destination_written, copy.destination);
  if (error == 0) error = files::CheckDestination(copy.destination);
  if (error == 0) error = CreateTemporary(copy, out);
  if (error != 0) {
    files::Close(in);
    return Fail(destination_written, error, copy.destination);
  }
  bool reading = false;
  error = files::CopyAll(in, out, reading);
  // Flushed before it may take the old file's place: after a power cut the
  // vehicle's file is whole, old or new.
  if (error == 0) error = files::Flush(out);
  const Error closed = files::Close(out);
  if (error == 0) error = closed;
  // Closed before the switch: the source may be another link to the file
  // the destination names, and Windows cannot replace an open file.
  files::Close(in);
  if (error == 0) error = files::AwaitReplaceable(copy.destination);
  if (error != 0) {
    DiscardLast();
    return reading ? Fail(source_written, error, source)
                   : Fail(destination_written, error, copy.destination);
  }
  const Held held;
  copy.stage = Stage::kReady;
  return true;
}

// ---- Switching, settling ----------------------------------------------------------

// Keeps the file at the copy's destination aside under the first free side
// name, recorded so that it goes back if the install does not finish.
Error KeepOldAside(Copy& copy) {
  const Held held;
  Error error = files::TooLong();
  for (int attempt = 0; attempt <= 9; ++attempt) {
    if (!SideName(copy.destination, attempt, "old", copy.aside)) break;
    error = files::KeepAside(copy.destination, copy.aside, copy.kept);
    if (!files::NameTaken(error)) break;
  }
  if (error != 0) copy.kept = Kept::kNothing;
  return error;
}

// Puts the new files in their places, one right after the other; false,
// with the failure reported, when one could not be.
bool Switch() {
  for (int i = 0; i < journal.count; ++i) {
    Copy& copy = journal.copies[i];
    if (const Error error = KeepOldAside(copy)) {
      return Fail(copy.shown, error, copy.destination);
    }
  }
  for (int i = 0; i < journal.count; ++i) {
    Copy& copy = journal.copies[i];
    const Held held;
    if (const Error error = files::Replace(copy.temporary, copy.destination)) {
      return Fail(copy.shown, error, copy.destination);
    }
    copy.stage = Stage::kSwitched;
    journal.committed = i + 1 == journal.count;
  }
  return true;
}

// Puts back every file the install changed, newest first, and removes what
// it created. Async-signal-safe unless `report`: a file that cannot go back
// is reported, and stays under its side name, never lost.
void Undo(bool report) {
  for (int i = journal.count; i-- > 0;) {
    Copy& copy = journal.copies[i];
    Error error = 0;
    if (copy.stage == Stage::kSwitched) {
      error = copy.kept == Kept::kNothing
                  ? files::Remove(copy.destination)
                  : files::Replace(copy.aside, copy.destination);
    } else if (copy.stage != Stage::kSettled) {
      if (copy.kept == Kept::kMoved) {
        error = files::Replace(copy.aside, copy.destination);
      } else if (copy.kept == Kept::kLinked) {
        files::Remove(copy.aside);
      }
      files::Remove(copy.temporary);
    }
    if (error != 0 && report) files::Report(copy.shown, error, copy.destination);
    copy.stage = Stage::kSettled;
  }
}

// Once every new file is in place, the old ones kept aside go. One that
// cannot be removed now is cleared by the next install.
void LetGo() {
  for (int i = 0; i < journal.count; ++i) {
    Copy& copy = journal.copies[i];
    const Held held;
    if (copy.kept != Kept::kNothing) files::Remove(copy.aside);
    copy.kept = Kept::kNothing;
    copy.stage = Stage::kSettled;
  }
}

void SyncFolders() {
  for (int i = 0; i < journal.count; ++i) {
    files::SyncFolderOf(journal.copies[i].destination);
  }
}

// An interruption during the install: undone, or once every new file is in
// place, finished. Runs with interruptions held, in a signal handler on POSIX.
void Settle() {
  if (!journal.open) return;
  if (journal.committed) {
    LetGo();
  } else {
    Undo(false);
  }
  SyncFolders();
}

// ---- Clearing what interrupted runs left ----------------------------------------

struct Clearing {
  const PathChar* base;  // the name of the vehicle's file
  std::size_t folder_length;
};

void ClearIfLeftover(const PathChar* name, void* context) {
  const Clearing& clearing = *static_cast<const Clearing*>(context);
  unsigned long id = 0;
  if (!SideNameOf(name, clearing.base, id)) return;
  // This run's own files are gone by now: one with its id is an earlier
  // process's that had the same id.
  if (id != (files::OwnId() & 0xffffffffUL) && files::Running(id)) return;
  std::size_t at = clearing.folder_length;
  const PathChar separator[] = {files::kSeparator, 0};
  if (Append(leftover, at, separator) && Append(leftover, at, name)) {
    files::Remove(leftover);
  }
}

// Removes the temporaries and old files that runs killed meanwhile left
// beside the vehicle's files, and nothing else. Silent.
void ClearLeftovers() {
  for (int i = 0; i < journal.count; ++i) {
    const PathChar* destination = journal.copies[i].destination;
    const std::size_t length = Length(destination);
    std::size_t cut = length;
    while (cut > 0 && destination[cut - 1] != files::kSeparator) --cut;
    if (cut == 0) continue;  // a path always names its folder here
    for (std::size_t k = 0; k + 1 < cut; ++k) folder[k] = leftover[k] = destination[k];
    folder[cut - 1] = leftover[cut - 1] = 0;
    Clearing clearing = {destination + cut, cut - 1};
    files::ForEachName(folder, ClearIfLeftover, &clearing);
  }
}

}  // namespace

void BeginInstall() {
  {
    const Held held;
    journal.count = 0;
    journal.committed = false;
    journal.open = true;
  }
  files::CatchInterruptions(Settle);
}

bool EndInstall(bool keep) {
  const bool switched = keep && Switch();
  if (switched) {
    SyncFolders();
    LetGo();
    ClearLeftovers();
  } else {
    {
      const Held held;
      Undo(true);
    }
    SyncFolders();
  }
  {
    const Held held;
    journal.open = false;
    journal.committed = false;
    journal.count = 0;
  }
  files::StopCatchingInterruptions();
  return switched;
}

bool CopyReplacing(std::string_view source, std::string_view destination) {
  if (!journal.open) {
    BeginInstall();
    return EndInstall(CopyReplacing(source, destination));
  }
  return Prepare(source, destination);
}

}  // namespace platform
