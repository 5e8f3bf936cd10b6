// An install: the COPY lines carried out between BeginInstall and EndInstall
// take effect together or not at all. Each copy puts its new file in place at
// once, but keeps the file it replaced aside under a temporary name until the
// install ends; EndInstall then deletes the old files or puts them all back.
// A program ended by Ctrl+C or a signal meanwhile puts them back on its way
// out. Each platform keeps the install's state in its own layer.
#pragma once

namespace platform {

void BeginInstall();

// Keeps what the install's copies did (`keep`), or puts back every file they
// replaced and removes every file they created. Returns whether the new files
// are in place.
bool EndInstall(bool keep);

}  // namespace platform
