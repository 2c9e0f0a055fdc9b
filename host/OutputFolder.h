// The batch's output folder as a boundary: every folder below the root is
// made and entered from the one above without following a link, and every
// output is written under an unpredictable name, created exclusively, then
// put in place under its name, replacing a file or link there without
// following it. Linux holds each folder by a descriptor and works relative
// to it; Windows opens each folder without following reparse points,
// checks the handle, and holds it without FILE_SHARE_DELETE, so that it
// cannot be renamed or replaced while outputs are written into it.
// Implemented for each system in host/posix and host/win32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/FolderHandle.h"

class OutputFolder;

// A new output being written; removed unless committed.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool write(const char* data, std::size_t count, std::string& reason);
    // Closes the file and puts it in place under name in its folder.
    bool commit(const std::string& name, std::string& reason);

private:
    friend class OutputFolder;
    void discard();

    const OutputFolder* m_folder = nullptr;
    std::intptr_t m_handle = -1;
    std::string m_name;  // the temporary name
};

class OutputFolder : public FolderHandle {
public:
    // path: UTF-8, an existing folder; links in it are followed (the user
    // named it). False with a one-line reason.
    bool openRoot(const std::string& path, std::string& reason);
    // The sub-folder name of parent, made when missing if make is set; a
    // link (or a file) there fails. Safe while other threads use parent.
    bool openChild(const OutputFolder& parent, const std::string& name, bool make, std::string& reason);
    // Made by openChild: it holds nothing from before this run.
    bool isNew() const { return m_new; }

    // A new, empty file in this folder for file: on Linux, where the file
    // system can, one without a name until it is put in place (O_TMPFILE);
    // else under an unpredictable name that starts with a form of
    // finalName.
    bool create(const std::string& finalName, OutputFile& file, std::string& reason) const;
    // Tests only: every new file under a temporary name, where nameless
    // ones would do.
    static void nameEveryFile(bool named);
    // Whether name is a regular file (a link there is not followed), with
    // its last write in FILETIME's units and its size.
    bool fileStamp(const std::string& name, std::int64_t& lastWrite, std::uint64_t& size) const;
    // Removes the file or link name (never what a link names); true when
    // nothing of that name is left.
    bool remove(const std::string& name) const;

private:
    friend class OutputFile;
    static bool namesEveryFile();
    // Makes the folder name in parent: true when this call made it, false
    // with reason when it could not be made (one already there is no
    // failure: false with an empty reason).
    static bool makeFolder(const OutputFolder& parent, const std::string& name, std::string& reason);

    bool m_new = false;
};

// The temporary name of an output: hidden, a form of finalName cut to fit,
// random, and an ending that says what it is.
std::string temporaryOutputName(const std::string& finalName, std::uint64_t random);
