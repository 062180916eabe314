/*
 * Reads, replaces, renames, lists and sets aside whole files under one folder. PathOf is the gate:
 * it turns a name into a path only if IsValidName accepts it, and an empty path makes the
 * operation stop before it touches the disk. Write builds a temporary beside the target and
 * renames it into place, flushing content first and folder last. The object itself holds just the
 * folder name, so instances on the same folder meet only on disk.
 */
#include "platform/storage/data_files.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/storage/prefs.h"

namespace fs = std::filesystem;

namespace pf {

namespace {

// Temporaries are hidden files: ".<name>.tmp-<pid>-<n>".
constexpr std::string_view kTempMark = ".tmp-";

// Reads errno, so call it straight after the failing call, before another one can change the
// value.
std::string ErrorText() { return std::strerror(errno); }

// One write may take only part of the data: if 4 of 10 bytes go out, the next pass offers the
// remaining 6. A signal that interrupts the call is no failure and the same bytes are tried again.
bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A rename changes the folder's entries, not the file, so flushing the file alone would not make
// the new name survive a power cut.
bool SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool IsTemporary(const std::string& file_name) {
  return file_name.size() > 1 && file_name[0] == '.' && file_name.find(kTempMark) != std::string::npos;
}

// Removes temporaries of this file left by writers that are no longer running.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& base) {
  // The base name is part of the prefix, so a write of "a.json" looks only at ".a.json.tmp-" files
  // and leaves the temporaries of its neighbours alone.
  const std::string prefix = "." + base + std::string(kTempMark);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::string file = entry.path().filename().string();
    if (file.rfind(prefix, 0) != 0) continue;
    // Parsing stops at the dash: for ".a.json.tmp-4120-3" the text after the prefix is "4120-3"
    // and gives 4120. Text that is no number gives 0 and is skipped below.
    long pid = std::strtol(file.c_str() + prefix.size(), nullptr, 10);
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
    // gone; a refusal for lack of permission means it is running, so its file stays. Our own pid
    // is skipped because another thread may be in the middle of a write.
    if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)
      fs::remove(entry.path(), ec);
  }
}

}  // namespace

DataFiles::DataFiles(std::string folder) : folder_(std::move(folder)) {}

std::string DataFiles::folder() const { return folder_.empty() ? PlayerPrefs::DataFolder() : folder_; }

bool DataFiles::IsValidName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  // A zero byte would cut the path short at the system calls, which take C strings, and so name a
  // different file.
  if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  // Checks each part between slashes: "a/../b" yields "a", then "..", and is refused. The last
  // part sets end to the name's size, which moves start past it and ends the loop.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string DataFiles::PathOf(std::string_view name) const {
  if (!IsValidName(name)) return {};
  return (fs::path(folder()) / fs::path(std::string(name))).string();
}

std::optional<std::string> DataFiles::Read(std::string_view name) const {
  std::string path = PathOf(name);
  if (path.empty()) {
    Log::Error("data file name refused: " + std::string(name));
    return std::nullopt;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file, or a path that runs through something that is not a folder, is an ordinary
    // answer and is not logged.
    if (errno != ENOENT && errno != ENOTDIR) Log::Error("data file " + path + " could not be read: " + ErrorText());
    return std::nullopt;
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Log::Error("data file " + path + " could not be read: " + ErrorText());
      ::close(fd);
      return std::nullopt;
    }
    // Zero bytes means end of file, so an empty file returns an empty string, which callers can
    // tell from the nullopt of a missing one.
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

// The mode is given to the new temporary, less the process's umask, and arrives with the rename;
// the old file's permissions are not carried over.
bool DataFiles::Write(std::string_view name, std::string_view content, unsigned mode) const {
  std::string path = PathOf(name);
  if (path.empty()) {
    Log::Error("data file name refused: " + std::string(name));
    return false;
  }
  const fs::path target(path);
  const fs::path dir = target.parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    Log::Error("data folder " + dir.string() + " could not be made: " + ec.message());
    return false;
  }
  // Shared by all instances, so two threads writing the same file get different temporaries; the
  // pid in the name keeps processes apart.
  static std::atomic<unsigned> counter{0};
  const std::string base = target.filename().string();
  // The temporary sits in the target's own folder because a rename cannot cross file systems.
  const fs::path temp = dir / ("." + base + std::string(kTempMark) + std::to_string(::getpid()) + "-" +
                               std::to_string(counter.fetch_add(1)));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    Log::Error("data file " + path + " could not be written: " + ErrorText());
    return false;
  }
  // The content must be on disk before the rename, or a crash could leave the new name on a file
  // with missing data.
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  std::string why = ok ? "" : ErrorText();
  // Close can report a late write error, which counts as a failure; an earlier error keeps its own
  // text.
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = ErrorText();
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    why = ErrorText();
  }
  if (!ok) {
    ::unlink(temp.c_str());
    Log::Error("data file " + path + " could not be written: " + why);
    return false;
  }
  // The rename is durable only once the folder is on disk too.
  if (!SyncFolder(dir)) Log::Warning("data folder " + dir.string() + " could not be flushed: " + ErrorText());
  // Runs after the rename, when this write's own temporary no longer exists under its old name.
  RemoveStaleTemporaries(dir, base);
  return true;
}

bool DataFiles::Exists(std::string_view name) const {
  std::string path = PathOf(name);
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool DataFiles::Rename(std::string_view from, std::string_view to) const {
  const std::string source = PathOf(from), target = PathOf(to);
  if (source.empty() || target.empty()) {
    Log::Error("data file name refused: " + std::string(source.empty() ? from : to));
    return false;
  }
  std::error_code ec;
  fs::create_directories(fs::path(target).parent_path(), ec);
  // A folder that could not be made is not checked above, because the rename then fails and
  // reports it.
  if (::rename(source.c_str(), target.c_str()) != 0) {
    Log::Error("data file " + source + " could not be renamed to " + target + ": " + ErrorText());
    return false;
  }
  SyncFolder(fs::path(target).parent_path());
  return true;
}

bool DataFiles::Delete(std::string_view name) const {
  std::string path = PathOf(name);
  if (path.empty()) {
    Log::Error("data file name refused: " + std::string(name));
    return false;
  }
  std::error_code ec;
  // Stops here for folders too, since fs::remove would delete an empty one.
  if (!fs::is_regular_file(path, ec)) return false;
  bool removed = fs::remove(path, ec);
  if (ec) Log::Error("data file " + path + " could not be deleted: " + ec.message());
  return removed;
}

std::vector<std::string> DataFiles::List(std::string_view subfolder) const {
  std::vector<std::string> names;
  fs::path dir(folder());
  std::string prefix;
  if (!subfolder.empty()) {
    if (!IsValidName(subfolder)) {
      Log::Error("data folder name refused: " + std::string(subfolder));
      return names;
    }
    dir /= std::string(subfolder);
    // Names come back with their sub-folder, such as "saves/a.json" for "saves", so they can be
    // passed straight to Read or Delete.
    prefix = std::string(subfolder) + "/";
  }
  std::error_code ec;
  // A folder that does not exist gives an empty range and so an empty list, without a log line.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::error_code type_ec;
    if (!entry.is_regular_file(type_ec)) continue;
    std::string file = entry.path().filename().string();
    if (!IsTemporary(file)) names.push_back(prefix + file);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> DataFiles::MoveAside(std::string_view name) const {
  std::string path = PathOf(name);
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return std::nullopt;
  // Tries the numbers in order: with "a.json.corrupt-1" taken, the kernel answers EEXIST and n
  // becomes 2. Letting the rename itself find out leaves no gap between a check and the move in
  // which another process could take the name.
  for (int n = 1; n < 100000; ++n) {
    std::string aside_name = std::string(name) + ".corrupt-" + std::to_string(n);
    std::string aside = PathOf(aside_name);
    // Never replaces a file: the kernel refuses when the new name is taken.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      SyncFolder(fs::path(path).parent_path());
      Log::Error("data file " + std::string(name) + " could not be used; kept as " + aside_name);
      return aside_name;
    }
    if (errno == EEXIST) continue;
    if (errno == EINVAL || errno == ENOSYS) {
      // No such rename on this file system: a hard link is just as careful.
      if (::link(path.c_str(), aside.c_str()) == 0) {
        ::unlink(path.c_str());
        SyncFolder(fs::path(path).parent_path());
        Log::Error("data file " + std::string(name) + " could not be used; kept as " + aside_name);
        return aside_name;
      }
      if (errno == EEXIST) continue;
    }
    // Other errors would not change with another number, so the search ends, with errno still set
    // for the log line below.
    break;
  }
  Log::Error("data file " + path + " could not be moved aside: " + ErrorText());
  return std::nullopt;
}

}  // namespace pf
