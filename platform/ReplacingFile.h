#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/PlatformApi.h"

namespace platform
{
// A file that replaces (or creates) the file at a target path only once it is complete.
//
// The bytes go to a file without a name in the target's folder (O_TMPFILE), so that a link
// planted at any name is never written through, and a reader never sees a cut file under the
// final name. Commit() links it in at the target, or, where a file has that name, at a fresh
// temporary name that is then renamed over the target (which replaces a link instead of
// following it). Where the file system has no unnamed files, the bytes go to that temporary name
// from the start, created exclusively. A temporary name is ".NAME.swhost-XXXXXX"; its file is
// locked (flock) while its writer lives, so that a writer killed before its rename leaves a
// file that the next writer into that folder recognises as left over and removes (see
// RemoveLeftTemporaryFiles). The new file takes the mode (and, where the process may set it, the
// owner) of the regular file it replaces; a new file gets the usual mode for new files. Until
// Commit() succeeds, the destructor removes the temporary file.
//
// The folder is opened once, by descriptor, and every step after that works from it. Below the
// confined folder (SetConfinedFolder) it is reached one folder at a time from there, never
// through a link.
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
    bool Fail(int error, const std::string& cause = {});
    // Tries fresh temporary names until take gives the file one (true), or fails with another
    // errno value than EEXIST.
    bool TakeTemporaryName(const std::function<bool(const std::string&)>& take);
    bool OpenNamed();
    // Gives the unnamed file a fresh temporary name in its folder.
    bool LinkTemporary();
    bool SyncTargetFolder();

    std::string m_target;
    std::string m_name;          // the target's file name
    std::string m_temporaryName; // in the folder, while the file has one
    std::string m_temporary;     // the same as a path
    int m_folder = -1;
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

// While set (a folder path; empty clears it), every file and folder written below folder is
// reached from folder one folder at a time without following a link: a folder that is a link
// there fails the write, with a cause that names it. The host sets the site's folder while it
// publishes, so that a link planted at images/ or images/2x/ never leads a write outside.
PLATFORM_API void SetConfinedFolder(const std::string& folder);

// Creates one folder (held to the confined folder as files are). False when it exists already or
// cannot be made; the cause of a folder that cannot be made is kept, so that a file that later
// cannot be written into it is reported with that cause instead of "No such file or directory".
PLATFORM_API bool MakeFolder(const std::string& path);

// Removes from folder the temporary files that a writer killed before its rename left there:
// names of CReplacingFile's form, regular files of this user that no living writer holds. Each
// folder is looked at once a process; CReplacingFile does it for every folder it writes into,
// and a caller that may write nothing into a folder it owns (every file unchanged) calls it.
PLATFORM_API void RemoveLeftTemporaryFiles(const std::string& folder);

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
