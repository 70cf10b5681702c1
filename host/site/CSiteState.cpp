#include "host/site/CSiteState.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The folder for all sites' records and locks, made when missing (only the user reads it: the
// records name the user's files); empty, with why, when there is none.
std::string CacheFolder(std::string& why)
{
    std::string base;
    // A relative XDG_CACHE_HOME is to be ignored, as the base directory convention says.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.cache";
    else
    {
        why = "neither XDG_CACHE_HOME nor HOME names a folder";
        return {};
    }
    std::string folder = base;
    // The cache folder itself too, which a fresh account may lack.
    for (const char* part : {"", "/swhost", "/sites"})
    {
        folder += part;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        {
            why = "cannot create " + folder + ": " + std::strerror(errno);
            return {};
        }
    }
    return folder;
}

std::string HashText(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}
} // namespace

CSiteState::~CSiteState()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CSiteState::Lock(const std::string& siteFolder, std::string& warning)
{
    std::string why;
    char* real = ::realpath(siteFolder.c_str(), nullptr);
    const std::string site = real ? real : siteFolder;
    std::free(real);
    const std::string folder = CacheFolder(why);
    const std::string name = folder + "/" + HashText(site);
    if (!folder.empty())
    {
        m_fd = ::open((name + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0)
            why = "cannot open " + name + ".lock: " + std::strerror(errno);
    }
    if (m_fd < 0)
    {
        warning = "the record of the published images cannot be kept (" + why +
                  "): the next publish makes every image again, and nothing keeps another "
                  "publish into " +
                  siteFolder + " from running at the same time";
        return false;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
    {
        std::string shown = siteFolder;
        while (shown.size() > 1 && shown.back() == '/')
            shown.pop_back();
        std::fprintf(stderr, "swhost: another publish into %s is running; this one waits for it\n",
                     shown.c_str());
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
    }
    m_strRecord = name + ".images";
    return true;
}
