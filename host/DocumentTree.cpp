#include "host/DocumentTree.h"

#include <algorithm>

namespace {

std::string joined(const std::string& relative, const std::string& name)
{
    return relative.empty() ? name : relative + "/" + name;
}

}  // namespace

bool DocumentTree::open(const std::string& root, std::string& error)
{
    std::string reason;
    if (!m_root.openRoot(root, reason)) {
        error = "cannot read the folder " + root + ": " + reason;
        return false;
    }
    return true;
}

bool DocumentTree::walk(const Visitor& visit, bool stamps) const
{
    std::vector<FolderIdentity> above;
    return walkFolder(m_root, "", above, visit, stamps);
}

bool DocumentTree::isExcluded(const FolderIdentity& folder, const std::vector<FolderIdentity>& above) const
{
    // A folder that holds itself (a bind mount of one above) would never end.
    return std::find(m_excluded.begin(), m_excluded.end(), folder) != m_excluded.end() ||
           std::find(above.begin(), above.end(), folder) != above.end();
}

bool DocumentTree::walkFolder(const InputFolder& folder, const std::string& relative,
                              std::vector<FolderIdentity>& above, const Visitor& visit, bool stamps) const
{
    std::vector<FolderEntry> entries;
    std::string reason;
    if (!folder.list(entries, stamps, reason)) {
        TreeDocument failed;
        failed.relative = relative.empty() ? "." : relative;
        failed.failure = "cannot read the folder: " + reason;
        return visit(failed);
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    above.push_back(folder.identity());
    bool going = true;
    for (FolderEntry& entry : entries) {
        if (!going) break;
        const std::string path = joined(relative, entry.name);
        if (entry.kind == EntryKind::folder) {
            InputFolder child;
            if (!child.openChild(folder, entry.name, reason)) {
                // Made a link since it was listed: left out as links are.
                if (reason.empty()) continue;
                TreeDocument failed;
                failed.relative = path;
                failed.failure = "cannot read the folder: " + reason;
                going = visit(failed);
            } else if (!isExcluded(child.identity(), above)) {
                going = walkFolder(child, path, above, visit, stamps);
            }
        } else if (entry.kind == EntryKind::file || entry.kind == EntryKind::unreadable) {
            TreeDocument document;
            document.relative = path;
            document.nameStart = relative.empty() ? 0 : relative.size() + 1;
            document.source = folder.pathOf(entry.name);
            document.size = entry.size;
            document.lastWrite = entry.lastWrite;
            if (entry.kind == EntryKind::unreadable)
                document.failure = "cannot read the file: " + entry.reason;
            going = visit(document);
        }
    }
    above.pop_back();
    return going;
}
