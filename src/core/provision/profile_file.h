#pragma once

#include "monitor/wording.h"
#include "provision/profile.h"

#include <string>
#include <variant>

namespace kv7000 {

// Reads and parses the profile at `path` (UTF-8). A file that cannot be read, or is larger than
// any profile, is refused at line 0.
std::variant<Profile, ProfileError> readProfileFile(const std::string& path,
                                                    const Wording& wording = chineseWording());

// "FILE:LINE: REASON", or "FILE: REASON" for the whole file.
std::string profileErrorText(const std::string& path, const ProfileError& error);

} // namespace kv7000
