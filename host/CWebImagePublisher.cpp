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
    const bool encode = CWebImageEncoder::Startup(error);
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
            // Missing from the site like any file that could not be written.
            platform::ReportFailedWrite(job.m_strTarget, "cannot read " + job.m_strSource + ": " +
                                                             std::strerror(errno));
            progress.Failed();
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
        // A copy tool may give a replaced photo the old one's size and time; it cannot give it
        // the old change time or the old file's identity.
        w.m_stamp.m_nSourceChange = Nanoseconds(source.st_ctim);
        w.m_stamp.m_nSourceDevice = int64_t(source.st_dev);
        w.m_stamp.m_nSourceInode = int64_t(source.st_ino);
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
            const SWebImageResult result = CWebImageEncoder::Publish(
                w.m_pJob->m_strSource, w.m_pJob->m_strTarget, m_settings, encode);
            if (result.m_outcome == EWebImageOutcome::Unreadable)
                platform::ReportFailedWrite(w.m_pJob->m_strTarget,
                                            "cannot read " + w.m_pJob->m_strSource + ": " +
                                                result.m_strProblem);
            else if (!result.m_strProblem.empty())
                w.m_strWarning = "the image " + w.m_pJob->m_strSource + " " + result.m_strProblem;
            struct stat copy
            {
            };
            const bool written = result.m_outcome != EWebImageOutcome::Unreadable &&
                                 result.m_outcome != EWebImageOutcome::NotWritten &&
                                 ::lstat(w.m_pJob->m_strTarget.c_str(), &copy) == 0;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (written)
                {
                    w.m_stamp.m_nCopySize = copy.st_size;
                    w.m_stamp.m_nCopyTime = Nanoseconds(copy.st_mtim);
                    after.Set(w.m_strKey, w.m_stamp);
                }
            }
            if (written)
                progress.Done(w.m_stamp.m_nSourceSize, copy.st_size, false);
            else
                progress.Failed();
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
