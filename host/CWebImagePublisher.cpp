#include "host/CWebImagePublisher.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sched.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core/CSitewrightExtension.h"
#include "host/CImageRecord.h"
#include "host/CPublishProgress.h"
#include "host/CWebImageLibrary.h"
#include "platform/FileSystem.h"
#include "platform/ReplacingFile.h"

namespace
{
bool HasImageExtension(CString path)
{
    path.MakeLower();
    const int dot = path.ReverseFind(u'.');
    if (dot < 0)
        return false;
    const CString ext = path.Mid(dot + 1);
    return ext == u"jpg" || ext == u"jpeg" || ext == u"png" || ext == u"webp" || ext == u"gif";
}

int64_t Nanoseconds(const struct timespec& t)
{
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Clears the copy handler however the gallery's call ends.
struct SHandlerScope
{
    ~SHandlerScope() { platform::SetCopyFileHandler({}); }
};

struct SOutcome
{
    bool m_bWritten = false;
    int64_t m_nBytes = 0;
    std::string m_strWarning;
};

SOutcome WriteImage(const std::string& source, const std::string& target,
                    const SWebImageSettings& settings, bool encode)
{
    SOutcome outcome;
    CWebImage image;
    if (encode)
    {
        try
        {
            image = CWebImageLibrary::Encode(source, settings);
        }
        catch (const std::exception& e)
        {
            // Out of memory, most likely: the image is still published, as it is.
            image.m_outcome = EWebImageOutcome::NotDecoded;
            image.m_strProblem = std::string("could not be processed (") + e.what() + ")";
        }
    }
    if (image.m_outcome == EWebImageOutcome::NotDecoded)
        outcome.m_strWarning =
            "the image " + source + " " + image.m_strProblem + "; it is published as it is";

    platform::CReplacingFile file(target);
    if (!file.Open())
        return outcome;
    if (!image.m_bytes.empty())
    {
        if (!file.Write(image.m_bytes.data(), image.m_bytes.size()))
            return outcome;
    }
    else
    {
        const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st
        {
        };
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        {
            const std::string cause = fd < 0 ? std::strerror(errno) : "not a regular file";
            if (fd >= 0)
                ::close(fd);
            platform::ReportFailedWrite(target, "cannot read " + source + ": " + cause);
            return outcome;
        }
        const bool copied = file.CopyFrom(fd);
        ::close(fd);
        if (!copied)
            return outcome;
    }
    if (!file.Commit())
        return outcome;
    outcome.m_bWritten = true;
    return outcome;
}
} // namespace

CWebImagePublisher::CWebImagePublisher(const SWebImageSettings& settings, const CString& siteFolder)
    : m_settings(settings), m_strSiteFolder(siteFolder.ToUtf8())
{
    if (m_strSiteFolder.empty() || m_strSiteFolder.back() != '/')
        m_strSiteFolder += '/';
}

int CWebImagePublisher::Workers()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1u, std::thread::hardware_concurrency());
}

void CWebImagePublisher::CaptureCopies(CSitewrightExtension& object,
                                       const std::function<void()>& copy)
{
    if (m_settings.m_bOriginals)
    {
        copy();
        return;
    }
    // Only the gallery's own pictures are taken: the files of a lightbox package are copied
    // as the package has them, whatever their names.
    std::set<CString> images;
    for (int i = 0; i < object.GetAssetCount(); ++i)
        images.insert(object.GetAssetFileName(i));
    platform::SetCopyFileHandler(
        [&](LPCWSTR source, LPCWSTR target, BOOL failIfExists) -> BOOL
        {
            const CString from(source);
            if (!images.count(from) || !HasImageExtension(from))
                return platform::CopyFileAsIs(source, target, failIfExists);
            const std::string path = from.ToUtf8();
            struct stat st
            {
            };
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                return FALSE;
            const std::string to = CString(target).ToUtf8();
            // Two entries with one file name give one file, the later entry's, as copies would.
            const auto [at, added] = m_jobByTarget.emplace(to, m_jobs.size());
            if (added)
                m_jobs.push_back({path, to});
            else
                m_jobs[at->second].m_strSource = path;
            return TRUE;
        });
    SHandlerScope scope;
    copy();
}

void CWebImagePublisher::Run(std::vector<std::string>& warnings)
{
    if (m_jobs.empty())
        return;
    std::string error;
    const bool encode = CWebImageLibrary::Startup(error);
    if (!encode)
        warnings.push_back(error + "; the images are published as they are");

    const std::string recordPath = m_strSiteFolder + CImageRecord::kFileName;
    CImageRecord before, after;
    before.Load(recordPath);
    CPublishProgress progress(stderr, int(m_jobs.size()));
    std::vector<SWork> work = PlanWork(encode, before, after, progress, warnings);
    WriteInParallel(work, encode, after, progress);
    for (const SWork& w : work)
        if (!w.m_strWarning.empty())
            warnings.push_back(w.m_strWarning);

    // The record names only what this publish wrote or found unchanged; a copy that failed is
    // left out, so the next publish makes it again.
    if (encode)
        after.Save(recordPath);
    progress.Finish();
}

std::vector<CWebImagePublisher::SWork>
CWebImagePublisher::PlanWork(bool encode, const CImageRecord& before, CImageRecord& after,
                             CPublishProgress& progress, std::vector<std::string>& warnings)
{
    std::vector<SWork> work;
    for (const SJob& job : m_jobs)
    {
        struct stat source
        {
        }, target{};
        if (::stat(job.m_strSource.c_str(), &source) != 0)
        {
            warnings.push_back("the image " + job.m_strSource +
                               " cannot be read: " + std::strerror(errno));
            progress.Done(0, 0, false);
            continue;
        }
        // A site published into the pictures' own folder: writing the copy would replace the
        // original.
        if (::stat(job.m_strTarget.c_str(), &target) == 0 && target.st_dev == source.st_dev &&
            target.st_ino == source.st_ino)
        {
            warnings.push_back("the image " + job.m_strSource +
                               " would be published over itself; it is left as it is");
            progress.Done(source.st_size, source.st_size, true);
            continue;
        }
        SWork w{&job, job.m_strTarget, {}, {}};
        if (w.m_strKey.rfind(m_strSiteFolder, 0) == 0)
            w.m_strKey.erase(0, m_strSiteFolder.size());
        w.m_stamp.m_strSource = job.m_strSource;
        w.m_stamp.m_nSourceSize = source.st_size;
        w.m_stamp.m_nSourceTime = Nanoseconds(source.st_mtim);
        w.m_stamp.m_nMaxEdge = encode ? m_settings.m_nMaxEdge : 0;
        w.m_stamp.m_nQuality = encode ? m_settings.m_nQuality : 0;

        // Unchanged: the same source and settings, and the copy still the one written then.
        const SImageStamp* old = before.Find(w.m_strKey);
        struct stat copy
        {
        };
        if (old && encode && ::lstat(job.m_strTarget.c_str(), &copy) == 0 &&
            S_ISREG(copy.st_mode) && copy.st_size == old->m_nCopySize &&
            Nanoseconds(copy.st_mtim) == old->m_nCopyTime)
        {
            SImageStamp now = w.m_stamp;
            now.m_nCopySize = old->m_nCopySize;
            now.m_nCopyTime = old->m_nCopyTime;
            if (now == *old)
            {
                after.Set(w.m_strKey, now);
                progress.Done(now.m_nSourceSize, now.m_nCopySize, true);
                continue;
            }
        }
        work.push_back(std::move(w));
    }
    return work;
}

void CWebImagePublisher::WriteInParallel(std::vector<SWork>& work, bool encode, CImageRecord& after,
                                         CPublishProgress& progress)
{
    std::mutex lock;
    std::atomic<std::size_t> next{0};
    const auto worker = [&]
    {
        for (std::size_t i; (i = next++) < work.size();)
        {
            SWork& w = work[i];
            const SOutcome outcome =
                WriteImage(w.m_pJob->m_strSource, w.m_pJob->m_strTarget, m_settings, encode);
            struct stat copy
            {
            };
            const bool written =
                outcome.m_bWritten && ::lstat(w.m_pJob->m_strTarget.c_str(), &copy) == 0;
            w.m_strWarning = outcome.m_strWarning;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (written)
                {
                    w.m_stamp.m_nCopySize = copy.st_size;
                    w.m_stamp.m_nCopyTime = Nanoseconds(copy.st_mtim);
                    after.Set(w.m_strKey, w.m_stamp);
                }
            }
            progress.Done(w.m_stamp.m_nSourceSize, written ? copy.st_size : 0, false);
        }
    };
    const int count = std::min<int>(Workers(), int(work.size()));
    std::vector<std::thread> threads;
    for (int i = 1; i < count; ++i)
        threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads)
        t.join();
}
