// The install's file calls made straight on the platform; see file_calls.h.
#include "interpreter/file_calls.h"

namespace interpreter::calls {

unsigned long OwnId() { return platform::OwnId(); }
void ForEachName(const PathChar* folder, void (*visit)(const PathChar*, void*),
                 void* context) {
  platform::ForEachName(folder, visit, context);
}
Error OpenSource(const PathChar* path, Handle& in) {
  return platform::OpenSource(path, in);
}
Error CheckDestination(const PathChar* path) {
  return platform::CheckDestination(path);
}
Error CreateNew(const PathChar* path, const PathChar* like, Handle& out) {
  return platform::CreateNew(path, like, out);
}
Error CopyAll(Handle in, Handle out, bool& reading) {
  return platform::CopyAll(in, out, reading);
}
Error Flush(Handle file) { return platform::Flush(file); }
Error Close(Handle file) { return platform::Close(file); }
Error AwaitReplaceable(const PathChar* file) {
  return platform::AwaitReplaceable(file);
}
Error Link(const PathChar* file, const PathChar* link) {
  return platform::Link(file, link);
}
Error Replace(const PathChar* from, const PathChar* to) {
  return platform::Replace(from, to);
}
Error Remove(const PathChar* path) { return platform::Remove(path); }
void SyncFolderOf(const PathChar* file) { platform::SyncFolderOf(file); }

}  // namespace interpreter::calls
