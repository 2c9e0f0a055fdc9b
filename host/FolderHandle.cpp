#include "host/FolderHandle.h"

#include <utility>

FolderHandle::~FolderHandle()
{
    close();
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
{
    *this = std::move(other);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = other.m_handle;
        m_identity = other.m_identity;
        m_path = std::move(other.m_path);
        other.m_handle = -1;
    }
    return *this;
}
