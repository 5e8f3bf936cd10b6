// An install: the COPY lines carried out between BeginInstall and EndInstall
// take effect together or not at all. Each copy is written beside the file
// it replaces and flushed, and leaves that file alone; EndInstall then puts
// all of them in place one right after the other, or discards them. A
// program ended by Ctrl+C or a signal meanwhile settles the install on its
// way out: nothing changed, or, once every new file is in place, all of them
// kept. Written once for every platform (install.cpp) over the file
// operations of files.h.
#pragma once

namespace platform {

void BeginInstall();

// With `keep`, puts every prepared copy in place and lets the old files go;
// a copy that cannot take its place is reported, and every file goes back as
// it was. Without, discards the copies. Returns whether the new files are
// in place. After a success it also clears what runs killed earlier left
// beside the files it replaced, never files of a run still going.
bool EndInstall(bool keep);

}  // namespace platform
