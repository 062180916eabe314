#pragma once
// The persistent data folder: whole files read and written by name ("playerItems.json").
//
// A write never leaves a torn file: the new content goes to a temporary file in the same folder,
// is flushed to disk, renamed over the old file, and the folder is flushed, so after a crash the
// file holds either the old or the new content. A file that cannot be used is moved aside under a
// new name, never overwritten.
//
// Names are relative to the folder and stay inside it: no absolute paths, no "." or ".." parts,
// no empty parts, no backslashes. "/" separates sub-folders, which writes create.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class DataFiles {
 public:
  // The folder given, or PlayerPrefs::DataFolder() (read at each call) when empty.
  explicit DataFiles(std::string folder = {});

  std::string folder() const;
  // Whether the name is one these operations accept.
  static bool IsValidName(std::string_view name);
  // Full path of the file; empty for a refused name.
  std::string PathOf(std::string_view name) const;

  // The whole file; nothing when it is missing, the name is refused or it cannot be read (the
  // last two with a log line).
  std::optional<std::string> Read(std::string_view name) const;
  // Replaces the file's content crash-safely; false (and a log line) on failure, leaving the old
  // content in place. mode 0600 keeps a file for its owner alone.
  bool Write(std::string_view name, std::string_view content, unsigned mode = 0644) const;
  bool Exists(std::string_view name) const;
  // Gives a file another name in the folder, replacing a file of that name; false (and a log line)
  // when it cannot.
  bool Rename(std::string_view from, std::string_view to) const;
  // True when the file was there and is gone.
  bool Delete(std::string_view name) const;
  // Names of the files directly in the folder (or its sub-folder), sorted; temporaries of
  // unfinished writes are left out.
  std::vector<std::string> List(std::string_view subfolder = {}) const;
  // Keeps a file that cannot be used under "<name>.corrupt-<n>" with the first n not taken and
  // returns that name; nothing when the file is missing or cannot be moved. Logs one line.
  std::optional<std::string> MoveAside(std::string_view name) const;

 private:
  std::string folder_;
};

}  // namespace pf
