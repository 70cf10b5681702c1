#pragma once

#include <cstdint>
#include <map>
#include <string>

// What one published image was made from, and what was written, so that publishing again can
// tell that the copy on the site is still the one it would make.
struct SImageStamp
{
    std::string m_strSource;
    int64_t m_nSourceSize = 0;
    int64_t m_nSourceTime = 0;   // modification time in nanoseconds
    int64_t m_nSourceChange = 0; // change time (inode) in nanoseconds
    int64_t m_nSourceDevice = 0;
    int64_t m_nSourceInode = 0;
    int m_nMaxEdge = 0;
    int m_nQuality = 0;
    // The box the copy was fitted into (never scaled up), and its pixels as written.
    int m_nBoxWidth = 0;
    int m_nBoxHeight = 0;
    int64_t m_nCopySize = 0;
    int64_t m_nCopyTime = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;

    bool operator==(const SImageStamp&) const = default;
};

// A site's record of its web-sized images: one small text file, replaced whole, kept outside the
// site (see CSiteState). A record that is missing, damaged or written by another version counts
// as empty, so that the worst it can do is make publishing redo images.
class CImageRecord
{
public:
    // Where an older swhost kept the record: in the site folder, which a server may hand out.
    static constexpr const char* kOldFileName = ".swhost-images";

    // False when there is no record of ours at path (it counts as empty).
    bool Load(const std::string& path);
    // Removes the record an older swhost left in the site folder (ending with "/"), when it is
    // one of ours: a regular file that begins as a record does.
    static void RemoveOld(const std::string& siteFolder);
    // Through a replacing file; a failure is reported as a failed write.
    bool Save(const std::string& path) const;

    // Keys are the published files' paths relative to the site folder.
    const SImageStamp* Find(const std::string& key) const;
    void Set(const std::string& key, const SImageStamp& stamp) { m_entries[key] = stamp; }
    std::size_t Size() const { return m_entries.size(); }

private:
    std::map<std::string, SImageStamp> m_entries;
};
