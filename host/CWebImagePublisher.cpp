#include "host/CWebImagePublisher.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// The copy's file beside the image's own: FOLDER/NAME as FOLDER/SUB/NAME.
std::string Beside(const std::string& target, const char* sub)
{
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos
               ? sub + target
               : target.substr(0, slash + 1) + sub + target.substr(slash + 1);
}

// The sub-folder a copy goes into, made when missing; one that cannot be made shows as the
// copy's failure to be written there.
void MakeFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        ::mkdir(path.substr(0, slash).c_str(), 0777);
}

// Clears the copy handler however the gallery's call ends.
struct SHandlerScope
{
    ~SHandlerScope() { platform::SetCopyFileHandler({}); }
};

} // namespace

CWebImagePublisher::SGridBox CWebImagePublisher::GridBoxFor(int rowHeight,
                                                            const std::string& maxRowHeight,
                                                            int galleryWidth, int maxEdge)
{
    // The widest gallery a page is laid out for; a narrower gallery's rectangle is its limit.
    constexpr int kWidestGallery = 1920;
    SGridBox box{std::min(maxEdge, galleryWidth > 0 ? std::min(galleryWidth, kWidestGallery)
                                                    : kWidestGallery),
                 maxEdge};
    if (rowHeight <= 0)
        return box;
    int height = (rowHeight * 5 + 3) / 4;
    // The plugin's greatest row height: pixels ("300", "300px") or a share of the row height
    // ("200%"), never below the row height; anything else is no limit.
    const char* text = maxRowHeight.c_str();
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end != text && value > 0)
    {
        const std::string unit = end;
        double cap = -1;
        if (unit.empty() || unit == "px")
            cap = value;
        else if (unit == "%")
            cap = rowHeight * value / 100;
        if (cap > 0)
            height = std::min(height, std::max(rowHeight, int(std::ceil(cap))));
    }
    box.m_nHeight = std::min(height, maxEdge);
    return box;
}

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

void CWebImagePublisher::RunWorkers(std::size_t jobs, const std::function<void()>& worker)
{
    // The calling thread is one of the workers; each takes jobs until none is left.
    const int count = std::min<int>(Workers(), int(jobs));
    std::vector<std::thread> threads;
    for (int i = 1; i < count; ++i)
        threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads)
        t.join();
}

std::string CWebImagePublisher::Key(const std::string& target) const
{
    return target.rfind(m_strSiteFolder, 0) == 0 ? target.substr(m_strSiteFolder.size()) : target;
}

void CWebImagePublisher::CaptureCopies(CSitewrightExtension& object, const SGridBox& grid,
                                       const std::function<void()>& copy)
{
    // Only the gallery's own pictures are taken: the files of a lightbox package are copied
    // as the package has them, whatever their names.
    std::set<CString> images;
    for (int i = 0; i < object.GetAssetCount(); ++i)
        images.insert(object.GetAssetFileName(i));
    if (m_settings.m_bOriginals)
    {
        CapturePlainCopies(images, copy);
        return;
    }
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
                m_jobs.push_back({path, to, grid});
            else
                m_jobs[at->second] = {path, to, grid};
            return TRUE;
        });
    SHandlerScope scope;
    copy();
}

void CWebImagePublisher::CapturePlainCopies(const std::set<CString>& images,
                                            const std::function<void()>& copy)
{
    platform::SetCopyFileHandler(
        [&](LPCWSTR source, LPCWSTR target, BOOL failIfExists) -> BOOL
        {
            const CString from(source);
            const std::string to = CString(target).ToUtf8();
            const auto queued = m_plainByTarget.find(to);
            if (!images.count(from) || !HasImageExtension(from))
            {
                // This copy comes later than the queued ones to the same file and must win, as
                // it would have had they been made in turn.
                if (queued != m_plainByTarget.end())
                    m_plain[queued->second].m_copies.clear();
                return platform::CopyFileAsIs(source, target, failIfExists);
            }
            // Copies to one file keep their order: they are made in turn by one worker.
            std::size_t at = queued == m_plainByTarget.end() ? m_plain.size() : queued->second;
            if (at == m_plain.size())
            {
                m_plainByTarget.emplace(to, at);
                m_plain.push_back({to, {}});
            }
            m_plain[at].m_copies.push_back({from, failIfExists});
            return TRUE;
        });
    SHandlerScope scope;
    copy();
}

void CWebImagePublisher::CopyPlainInParallel()
{
    std::atomic<std::size_t> next{0};
    const auto worker = [&]
    {
        for (std::size_t i; (i = next++) < m_plain.size();)
            for (const SPlainCopy& c : m_plain[i].m_copies)
                platform::CopyFileAsIs(c.m_strSource, CString::FromUtf8(m_plain[i].m_strTarget),
                                       c.m_bFailIfExists);
    };
    RunWorkers(m_plain.size(), worker);
    // The workers report failed writes as they happen; the host names them in the order of the
    // copies, as it would have had they been made in turn.
    std::vector<platform::FailedWrite> failed = platform::TakeFailedWrites();
    std::stable_sort(failed.begin(), failed.end(),
                     [&](const platform::FailedWrite& a, const platform::FailedWrite& b)
                     { return PlainOrder(a.path) < PlainOrder(b.path); });
    for (const platform::FailedWrite& f : failed)
        platform::ReportFailedWrite(f.path, f.cause);
}

std::size_t CWebImagePublisher::PlainOrder(const std::string& target) const
{
    const auto it = m_plainByTarget.find(target);
    return it == m_plainByTarget.end() ? 0 : it->second + 1;
}

void CWebImagePublisher::Run(std::vector<std::string>& warnings)
{
    if (!m_plain.empty())
        CopyPlainInParallel();
    if (m_jobs.empty())
        return;
    std::string error;
    const bool encode = CWebImageLibrary::Startup(error);
    if (!encode)
        warnings.push_back(error + (CWebImageLibrary::Loaded()
                                        ? "; the images are published without their metadata, unscaled"
                                        : "; the images are published as they are"));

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
    const int edge = m_settings.m_nMaxEdge;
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
            progress.Done(source.st_size, {int64_t(source.st_size), 0, 0}, true);
            continue;
        }
        SWork w{&job, {}, {}, {}, {}};
        const SGridBox grid{std::min(job.m_grid.m_nWidth, edge),
                            std::min(job.m_grid.m_nHeight, edge)};
        w.m_copies = {{job.m_strTarget, grid.m_nWidth, grid.m_nHeight},
                      {Beside(job.m_strTarget, kSharpFolder), std::min(2 * grid.m_nWidth, edge),
                       std::min(2 * grid.m_nHeight, edge)},
                      {Beside(job.m_strTarget, kLargeFolder), edge, edge}};
        for (const SWebImageCopy& c : w.m_copies)
            w.m_keys.push_back(Key(c.m_strTarget));
        w.m_stamp.m_strSource = job.m_strSource;
        w.m_stamp.m_nSourceSize = source.st_size;
        w.m_stamp.m_nSourceTime = Nanoseconds(source.st_mtim);
        // A copy tool may give a replaced photo the old one's size and time; it cannot give it
        // the old change time or the old file's identity.
        w.m_stamp.m_nSourceChange = Nanoseconds(source.st_ctim);
        w.m_stamp.m_nSourceDevice = int64_t(source.st_dev);
        w.m_stamp.m_nSourceInode = int64_t(source.st_ino);
        w.m_stamp.m_nMaxEdge = encode ? edge : 0;
        w.m_stamp.m_nQuality = encode ? m_settings.m_nQuality : 0;

        // Unchanged: the same source and settings, and each copy still the one written then (a
        // copy that was not made, for an animation, stays not made).
        bool unchanged = encode;
        std::vector<SImageStamp> kept;
        CPublishProgress::CopyBytes bytes{};
        for (std::size_t i = 0; unchanged && i < w.m_copies.size(); ++i)
        {
            const SImageStamp* old = before.Find(w.m_keys[i]);
            SImageStamp now = w.m_stamp;
            now.m_nBoxWidth = w.m_copies[i].m_nBoxWidth;
            now.m_nBoxHeight = w.m_copies[i].m_nBoxHeight;
            struct stat copy
            {
            };
            unchanged = old != nullptr;
            if (!unchanged)
                break;
            now.m_nCopySize = old->m_nCopySize;
            now.m_nCopyTime = old->m_nCopyTime;
            now.m_nWidth = old->m_nWidth;
            now.m_nHeight = old->m_nHeight;
            const bool made = old->m_nCopySize >= 0;
            unchanged = now == *old && (i > 0 || made) &&
                        (!made || (::lstat(w.m_copies[i].m_strTarget.c_str(), &copy) == 0 &&
                                   S_ISREG(copy.st_mode) && copy.st_size == old->m_nCopySize &&
                                   Nanoseconds(copy.st_mtim) == old->m_nCopyTime));
            bytes[i] = made ? old->m_nCopySize : 0;
            kept.push_back(now);
        }
        if (unchanged)
        {
            for (std::size_t i = 0; i < kept.size(); ++i)
                after.Set(w.m_keys[i], kept[i]);
            if (kept[1].m_nCopySize >= 0 && kept[2].m_nCopySize >= 0)
                m_gridSizes[w.m_keys[0]] = {kept[0].m_nWidth, kept[0].m_nHeight};
            progress.Done(w.m_stamp.m_nSourceSize, bytes, true);
            continue;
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
            for (std::size_t c = 1; c < w.m_copies.size(); ++c)
                MakeFolderOf(w.m_copies[c].m_strTarget);
            const SWebImageResult result =
                CWebImageLibrary::Publish(w.m_pJob->m_strSource, w.m_copies, m_settings, encode);
            if (result.m_outcome == EWebImageOutcome::Unreadable)
                platform::ReportFailedWrite(w.m_pJob->m_strTarget, "cannot read " +
                                                                       w.m_pJob->m_strSource +
                                                                       ": " + result.m_strProblem);
            else if (!result.m_strProblem.empty())
                w.m_strWarning = "the image " + w.m_pJob->m_strSource + " " + result.m_strProblem;
            CPublishProgress::CopyBytes bytes{};
            std::vector<SImageStamp> stamps;
            bool all = true;
            for (std::size_t k = 0; k < w.m_copies.size(); ++k)
            {
                const SWebImageCopy& c = w.m_copies[k];
                SImageStamp s = w.m_stamp;
                s.m_nBoxWidth = c.m_nBoxWidth;
                s.m_nBoxHeight = c.m_nBoxHeight;
                struct stat copy
                {
                };
                if (c.m_bWritten && ::lstat(c.m_strTarget.c_str(), &copy) == 0)
                {
                    s.m_nCopySize = copy.st_size;
                    s.m_nCopyTime = Nanoseconds(copy.st_mtim);
                    s.m_nWidth = c.m_nWidth;
                    s.m_nHeight = c.m_nHeight;
                    bytes[k] = copy.st_size;
                }
                else
                {
                    // Not made: for a picture that has only its own address, on purpose; after a
                    // failed write the grid copy's stamp is left out below.
                    s.m_nCopySize = -1;
                    all = false;
                }
                stamps.push_back(s);
            }
            const bool written = w.m_copies[0].m_bWritten && stamps[0].m_nCopySize >= 0;
            // A copy that should have been made and failed makes the next publish redo the image.
            const bool failedCopy = result.m_outcome == EWebImageOutcome::Encoded && !all;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (written && !failedCopy)
                    for (std::size_t c = 0; c < stamps.size(); ++c)
                        after.Set(w.m_keys[c], stamps[c]);
                if (written && all)
                    m_gridSizes[w.m_keys[0]] = {w.m_copies[0].m_nWidth, w.m_copies[0].m_nHeight};
            }
            if (written)
                progress.Done(w.m_stamp.m_nSourceSize, bytes, false);
            else
                progress.Failed();
        }
    };
    RunWorkers(work.size(), worker);
}
