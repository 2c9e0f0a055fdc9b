#include "host/InputFolder.h"

#include "host/win32/SystemErrors.h"

bool InputFolder::list(std::vector<FolderEntry>& entries, bool, std::string& reason) const
{
    entries.clear();
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(widePath(pathOf("*")).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        reason = reasonOfError(GetLastError());
        return false;
    }
    // The listing has every file's size and time.
    do {
        const std::string name = utf8Name(found.cFileName);
        if (name == "." || name == "..") continue;
        FolderEntry entry;
        entry.name = name;
        const DWORD attributes = found.dwFileAttributes;
        // A junction or symbolic link is a reparse point, which the C++
        // library's walk would follow.
        entry.kind = (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0
                         ? EntryKind::other
                     : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder
                                                                    : EntryKind::file;
        entry.size = static_cast<std::uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
        entry.lastWrite = timeValue(found.ftLastWriteTime);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        reason = reasonOfError(error);
        return false;
    }
    return true;
}
