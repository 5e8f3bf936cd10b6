// A throwaway folder that a unit test works in.
#pragma once

#include <filesystem>
#include <string>

namespace unit {

// Makes "switcher-NAME" afresh in the system's temporary folder and works
// in it for as long as it lives; then goes back to the folder it was
// started in and removes it with all it holds.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& name)
      : previous_(std::filesystem::current_path()),
        path_(std::filesystem::temp_directory_path() / ("switcher-" + name)) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~WorkingFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace unit
