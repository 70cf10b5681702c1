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
// following it. Where no file has the name yet, the temporary file has no name at all
// (O_TMPFILE) and Commit() links it in, failing over to the renaming way if the name is taken
// meanwhile. The new file takes the mode (and, where the process may set it, the owner) of the
// regular file it replaces; a new file gets the usual mode for new files. Until Commit()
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
    // Where what has been written so far can be opened for reading: the temporary name, or,
    // while the file has none (see above), the descriptor's entry under /proc/self/fd.
    std::string ReadablePath() const
    {
        return m_temporary.empty() ? "/proc/self/fd/" + std::to_string(m_fd) : m_temporary;
    }
    int Error() const { return m_error; }
    // "cannot write TARGET: cause", empty while nothing failed.
    const std::string& ErrorText() const { return m_errorText; }

private:
    bool Fail(int error);
    bool OpenNamed();
    // Links a file opened without a name in at the target; when that cannot be, the file moves
    // to a temporary name (m_fd then stays open) for Commit to go on with.
    bool LinkUnnamed(bool durable, bool noReplace);
    bool SyncTargetFolder();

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

// Whether path is a regular file (a link is not) that holds exactly these bytes, or exactly the
// bytes of the open regular file sourceFd, so that writing them again would change nothing.
// Sizes are compared first; the content only when they agree. A file that cannot be read counts
// as different, which costs one needless write and loses nothing.
PLATFORM_API bool FileHoldsBytes(const std::string& path, const void* data, std::size_t size);
PLATFORM_API bool FileHoldsBytesOf(const std::string& path, int sourceFd);

// WriteFileReplacing for a published file: one that already holds the bytes is left as it is, so
// that publishing a site again writes only what changed and keeps the rest (its time, its
// inode, what a server or a sync tool knows of it).
PLATFORM_API bool WriteFileIfChanged(const std::string& path, const void* data, std::size_t size,
                                     std::string* error = nullptr);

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
