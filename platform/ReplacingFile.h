#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/PlatformApi.h"

namespace platform
{
// A file that replaces (or creates) the file at a target path only once it is complete.
//
// The bytes go to a fresh temporary file in the target's folder, created exclusively, so that a
// link planted at any name is never written through, and a reader never sees a cut file under
// the final name: Commit() renames it over the target, which replaces a link instead of
// following it. The new file takes the mode (and, where the process may set it, the owner) of
// the regular file it replaces; a new file gets the usual mode for new files. Until Commit()
// succeeds, the destructor removes the temporary file.
//
// Every failure is kept as an errno value and a text naming the target and the cause, and is
// also recorded with ReportFailedWrite(), so that a caller whose own interface cannot return it
// (a module's publishing call) does not hide it from the host.
class PLATFORM_API CReplacingFile
{
public:
    explicit CReplacingFile(std::string target);
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;
    ~CReplacingFile();

    // Creates the temporary file. False when the folder cannot take it.
    bool Open();
    bool Write(const void* data, std::size_t size);
    // Appends the rest of an open file, with the kernel's in-place copy where it can.
    bool CopyFrom(int sourceFd);
    // Moves the file into place. With durable set, the data and the rename reach the disk first
    // (fsync of the file and of its folder), as a project file needs; published files skip it.
    // With noReplace set, an existing target is left alone and the commit fails with EEXIST.
    bool Commit(bool durable = false, bool noReplace = false);
    // Gives up: the temporary file is removed and the target stays as it was.
    void Discard();

    const std::string& Target() const { return m_target; }
    int Error() const { return m_error; }
    // "cannot write TARGET: cause", empty while nothing failed.
    const std::string& ErrorText() const { return m_errorText; }

private:
    bool Fail(int error);

    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    int m_error = 0;
    std::string m_errorText;
    bool m_committed = false;
};

// Writes a whole file through CReplacingFile; on failure error (when given) says why.
PLATFORM_API bool WriteFileReplacing(const std::string& path, const void* data, std::size_t size,
                                     bool durable = false, std::string* error = nullptr);

// A write that failed: the file it was meant for and the cause (strerror's text).
struct FailedWrite
{
    std::string path;
    std::string cause;
};

// The process-wide list of failed writes. Writers add to it from any thread; the host takes the
// list after a step it wants to report on (TakeFailedWrites() empties it).
PLATFORM_API void ReportFailedWrite(const std::string& path, const std::string& cause);
PLATFORM_API std::vector<FailedWrite> TakeFailedWrites();
} // namespace platform
