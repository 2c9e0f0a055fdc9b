#include "host/InputFolder.h"

bool InputFolder::openRoot(const std::string& path, std::string& reason)
{
    return open(nullptr, path, false, false, reason) == Opening::opened;
}

bool InputFolder::openChild(const InputFolder& parent, const std::string& name, std::string& reason)
{
    const Opening opening = open(&parent, name, true, false, reason);
    if (opening == Opening::link) reason.clear();
    return opening == Opening::opened;
}
