#pragma once

#include <string>

namespace loop_files {

// fullfile(folder, file): the two joined by one "/", as the file dialogs'
// answers are put together.
inline std::string fullfile(const std::string& folder, const std::string& file) {
    if (folder.empty())
        return file;
    if (folder.back() == '/' || folder.back() == '\\')
        return folder + file;
    return folder + "/" + file;
}

} // namespace loop_files
