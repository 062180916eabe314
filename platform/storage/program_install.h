#pragma once
// Installs a program file into place crash-safely: the bytes are streamed into a temporary file
// beside the target, flushed, made executable (0755), renamed over the target, and the folder is
// flushed, so the target is either the old file or the whole new one. A target that is already a
// regular executable file of the source's size is kept without reading the source; any other one
// (a partial copy, a file without the executable bit) is replaced.
#include <string>

namespace pf {

enum class InstallResult { Kept, Copied, Failed };

// *error gets the reason of a failure (a missing source, a folder that cannot be written).
InstallResult InstallProgram(const std::string& source, const std::string& target, std::string* error = nullptr);

}  // namespace pf
