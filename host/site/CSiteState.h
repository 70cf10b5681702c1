#pragma once

#include <string>

// What publishing keeps of a site outside the site itself, where no web server can hand it out:
// the record of its web-sized images (which names the sources' paths) and the lock that keeps
// two publishes into one site apart. Both lie in the user's cache folder,
// $XDG_CACHE_HOME/swhost/sites/ (else ~/.cache/swhost/sites/), named by a hash of the site
// folder's real path.
class CSiteState
{
public:
    CSiteState() = default;
    CSiteState(const CSiteState&) = delete;
    CSiteState& operator=(const CSiteState&) = delete;
    // Gives the lock back.
    ~CSiteState();

    // Takes the lock of the existing folder siteFolder, waiting while another publish holds it
    // (and saying so on standard error). False, with a warning, when the cache folder cannot be
    // had: publishing then goes on without a record and without the lock.
    bool Lock(const std::string& siteFolder, std::string& warning);
    // Where the site's record lies; empty without a cache folder.
    const std::string& RecordPath() const { return m_strRecord; }

private:
    int m_fd = -1;
    std::string m_strRecord;
};
