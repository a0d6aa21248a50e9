#include "provision/profile_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kv7000 {

std::variant<Profile, ProfileError> readProfileFile(const std::string& path,
                                                    const Wording& wording) {
    // The bytes are marked as UTF-8 because a path built from a plain std::string is read in the
    // system's narrow encoding, which on Windows need not be UTF-8.
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
        return ProfileError{0, wording.translate("core", "这是一个文件夹, 不是配置方案文件")};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return ProfileError{0, wording.translate("core", "无法读取配置方案文件")};
    }
    // One byte more than a profile may hold is enough to refuse a larger file.
    std::string text(MaxProfileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eofbit and failbit, so only bad() tells a read error.
    if (in.bad()) {
        return ProfileError{0, wording.translate("core", "无法读取配置方案文件")};
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return parseProfile(text, wording);
}

std::string profileErrorText(const std::string& path, const ProfileError& error) {
    if (error.line == 0) {
        return path + ": " + error.message;
    }
    return path + ":" + std::to_string(error.line) + ": " + error.message;
}

} // namespace kv7000
