/*
 * Copies a program through one 64 KiB buffer into a temporary file and swaps it in by rename. The
 * verdict ok and the reason in why run through the whole function: once a step fails, the later
 * ones are skipped and a single branch removes the temporary file.
 */
#include "platform/storage/program_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace pf {
namespace {

// write may take fewer bytes than asked, so the loop moves on by what was taken; a signal before
// any byte went out means trying again.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

InstallResult InstallProgram(const std::string& source, const std::string& target, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return InstallResult::Failed;
  };
  struct stat src {};
  if (::stat(source.c_str(), &src) != 0 || !S_ISREG(src.st_mode))
    return fail("no program file at " + source);
  struct stat dst {};
  if (::stat(target.c_str(), &dst) == 0 && S_ISREG(dst.st_mode) && dst.st_size == src.st_size &&
      (dst.st_mode & S_IXUSR))
    return InstallResult::Kept;

  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  std::error_code ec;
  // The error code is not read: a folder that could not be made shows up as the failure of
  // mkostemp below.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail("cannot read " + source + ": " + std::strerror(errno));
  // The temporary file sits beside the target because rename cannot cross file systems. mkostemp
  // fills in the X characters in place, so temp then holds the real name.
  std::string temp = target + ".partial-XXXXXX";
  int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    // Taken before close, which may overwrite errno.
    std::string why = std::strerror(errno);
    ::close(in);
    return fail("cannot write beside " + target + ": " + why);
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  while (ok) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    ok = WriteAll(out, buffer.data(), static_cast<size_t>(got));
  }
  std::string why = ok ? "" : std::strerror(errno);
  ::close(in);
  // mkostemp creates the file as 0600, hence the fchmod. The flush must precede the rename, or a
  // crash could leave the target's name on incomplete data.
  if (ok && (::fchmod(out, 0755) != 0 || ::fsync(out) != 0)) ok = false, why = std::strerror(errno);
  if (::close(out) != 0 && ok) ok = false, why = std::strerror(errno);
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false, why = std::strerror(errno);
  if (!ok) {
    ::unlink(temp.c_str());
    return fail("cannot install " + source + " as " + target + ": " + why);
  }
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return InstallResult::Copied;
}

}  // namespace pf
