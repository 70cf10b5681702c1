#include "host/webimage/CWebImagePublisher.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sched.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "core/CSitewrightExtension.h"
#include "host/webimage/CCrashReportStack.h"
#include "host/webimage/CImageRecord.h"
#include "host/webimage/CPublishProgress.h"
#include "host/webimage/CWebImageLibrary.h"
#include "host/webimage/RowHeight.h"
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
// copy's failure to be written there, with the folder's cause.
void MakeFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        platform::MakeFolder(path.substr(0, slash));
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
}

std::string NormalPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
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
    // The rows the page shows, at most a quarter above the row height or at the greatest row
    // height, read by the plugin's rule; in floating point, since a record may hold any number.
    const int row = PluginRowHeight(rowHeight);
    double height = std::ceil(row * 5.0 / 4);
    bool limit = false;
    double cap = 0;
    if (ReadMaxRowHeight(maxRowHeight, row, limit, cap) && limit)
        height = std::min(height, std::ceil(cap));
    box.m_nHeight = int(std::min<double>(height, maxEdge));
    return box;
}

CWebImagePublisher::CWebImagePublisher(const SWebImageSettings& settings, const CString& siteFolder,
                                       const std::string& recordPath)
    : m_settings(settings), m_strSiteFolder(siteFolder.ToUtf8()), m_strRecordPath(recordPath)
{
    if (m_strSiteFolder.empty() || m_strSiteFolder.back() != '/')
        m_strSiteFolder += '/';
}

int CWebImagePublisher::Workers()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        cores = CPU_COUNT(&set);
    // Under a limit of address space, as many workers as the room left holds. Each one reserves
    // far more than it touches: the allocator's heap for its thread and libvips's (64 MB each),
    // and their stacks. Measured with 18 photos: 542 MB of address space with one worker, about
    // 300 MB more for each further one.
    constexpr long long kWorkerAddressSpace = 320ll << 20;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return cores;
    long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%lld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const long long room = (long long)(limit.rlim_cur) - pages * ::sysconf(_SC_PAGESIZE);
    return int(std::clamp<long long>(room / kWorkerAddressSpace, 1, cores));
}

void CWebImagePublisher::RunWorkers(std::size_t jobs, const std::function<void()>& worker)
{
    // The calling thread is one of the workers; each takes jobs until none is left. A thread
    // that cannot be made (a process at its limit of threads or of address space) leaves the jobs
    // to those that started, the caller at least. An exception that ends a worker (memory running
    // out) leaves the job it held undone and the rest to the others; once all are back, the
    // calling thread takes what is left on its own, which needs the least memory, and then the
    // first exception goes on, so that the command ends with its message and every finished
    // file in place.
    std::mutex lock;
    std::exception_ptr failure;
    const auto run = [&]
    {
        try
        {
            worker();
        }
        catch (...)
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!failure)
                failure = std::current_exception();
        }
    };
    const int count = std::min<int>(Workers(), int(jobs));
    std::vector<std::thread> threads;
    for (int i = 1; i < count; ++i)
    {
        try
        {
            threads.emplace_back(
                [&]
                {
                    CCrashReportStack stack;
                    run();
                });
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    run();
    for (std::thread& t : threads)
        t.join();
    if (!failure)
        return;
    run();
    std::rethrow_exception(failure);
}

std::string CWebImagePublisher::Key(const std::string& target) const
{
    return target.rfind(m_strSiteFolder, 0) == 0 ? target.substr(m_strSiteFolder.size()) : target;
}

bool CWebImagePublisher::HoldsSource(const std::string& target) const
{
    struct stat st
    {
    };
    if (::stat(target.c_str(), &st) == 0)
        return m_sourceFiles.count({st.st_dev, st.st_ino}) > 0;
    return m_sourcePaths.count(NormalPath(target)) > 0;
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
            NoteSource(path, st);
            const std::string to = CString(target).ToUtf8();
            // Two entries with one file name give one file, the later entry's, as copies would.
            // Galleries of other row heights that show it share its copies, so the grid copy is
            // made for the tallest and widest box of them all: none has to fetch its sharp copy
            // where its own grid copy would have done.
            m_keyBySource[path] = Key(to);
            const auto [at, added] = m_jobByTarget.emplace(to, m_jobs.size());
            if (added)
                m_jobs.push_back({path, to, grid});
            else
            {
                const SGridBox before = m_jobs[at->second].m_grid;
                m_jobs[at->second] = {path,
                                      to,
                                      {std::max(before.m_nWidth, grid.m_nWidth),
                                       std::max(before.m_nHeight, grid.m_nHeight)}};
            }
            return TRUE;
        });
    SHandlerScope scope;
    copy();
}

CWebImagePublisher::SGridCopy CWebImagePublisher::GridCopyOf(const std::string& source) const
{
    const auto key = m_keyBySource.find(source);
    if (key == m_keyBySource.end())
        return {};
    const auto size = m_gridSizes.find(key->second);
    if (size == m_gridSizes.end())
        return {};
    return {size->second.first, size->second.second, m_avif.count(key->second) > 0};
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
            struct stat st
            {
            };
            if (::stat(from.ToUtf8().c_str(), &st) == 0)
                NoteSource(from.ToUtf8(), st);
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

void CWebImagePublisher::NoteSource(const std::string& path, const struct stat& st)
{
    m_sourceFiles.insert({st.st_dev, st.st_ino});
    m_sourcePaths.insert(NormalPath(path));
}

void CWebImagePublisher::KeepSourcesFromPlainCopies(std::vector<std::string>& warnings)
{
    for (SPlainTarget& t : m_plain)
    {
        struct stat target
        {
        };
        if (!HoldsSource(t.m_strTarget) || ::stat(t.m_strTarget.c_str(), &target) != 0)
            continue;
        // A copy of the picture onto itself is no copy (the platform leaves it); any other would
        // replace a picture of the gallery (two entries of one file name, one of them there).
        std::erase_if(t.m_copies,
                      [&](const SPlainCopy& c)
                      {
                          struct stat source
                          {
                          };
                          const std::string from = c.m_strSource.ToUtf8();
                          if (::stat(from.c_str(), &source) == 0 &&
                              source.st_dev == target.st_dev && source.st_ino == target.st_ino)
                              return false;
                          warnings.push_back("the image " + from +
                                             " is not published: its address, " + t.m_strTarget +
                                             ", holds another picture of the gallery, which is "
                                             "never replaced");
                          return true;
                      });
    }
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
    KeepSourcesFromPlainCopies(warnings);
    if (!m_plain.empty())
        CopyPlainInParallel();
    // An older swhost kept the record in the site, where a server may hand it to anyone; it is
    // read once more below, so that a site it published is not made again.
    if (m_jobs.empty())
    {
        CImageRecord::RemoveOld(m_strSiteFolder);
        return;
    }
    std::string error;
    const bool encode = CWebImageLibrary::Startup(error);
    if (!encode)
        warnings.push_back(error +
                           (CWebImageLibrary::Loaded()
                                ? "; the images are published without their metadata, unscaled"
                                : "; the images are published as they are"));

    CImageRecord before, after;
    if (!before.Load(m_strRecordPath))
        before.Load(m_strSiteFolder + CImageRecord::kOldFileName);
    CPublishProgress progress(stderr, int(m_jobs.size()));
    std::vector<SWork> work = PlanWork(encode, before, after, progress, warnings);
    WriteInParallel(work, encode, after, progress);
    for (const SWork& w : work)
        if (!w.m_strWarning.empty())
            warnings.push_back(w.m_strWarning);

    // The record names only what this publish wrote or found unchanged; a copy that failed is
    // left out, so the next publish makes it again.
    if (encode && !m_strRecordPath.empty())
        after.Save(m_strRecordPath);
    CImageRecord::RemoveOld(m_strSiteFolder);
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
        };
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
        if (HoldsSource(job.m_strTarget))
        {
            struct stat target
            {
            };
            const bool itself = ::stat(job.m_strTarget.c_str(), &target) == 0 &&
                                target.st_dev == source.st_dev && target.st_ino == source.st_ino;
            warnings.push_back("the image " + job.m_strSource +
                               (itself ? " would be published over itself; it is left as it is"
                                       : " is not published: its address, " + job.m_strTarget +
                                             ", holds another picture of the gallery, which is "
                                             "never replaced"));
            progress.Done(source.st_size, {int64_t(source.st_size), 0, 0, 0}, true);
            continue;
        }
        SWork w{&job, {}, {}, {}, {}};
        const SGridBox grid{std::min(job.m_grid.m_nWidth, edge),
                            std::min(job.m_grid.m_nHeight, edge)};
        w.m_copies = {{job.m_strTarget, grid.m_nWidth, grid.m_nHeight},
                      {Beside(job.m_strTarget, kSharpFolder), std::min(2 * grid.m_nWidth, edge),
                       std::min(2 * grid.m_nHeight, edge)},
                      {Beside(job.m_strTarget, kLargeFolder), edge, edge}};
        // A picture where its sharp or large copy would go (a site published into the photos'
        // folders) stays as it is: the image is then published at its own address only, within
        // the large copy's box, as a picture without copies is.
        for (std::size_t i = 1; i < w.m_copies.size(); ++i)
            if (HoldsSource(w.m_copies[i].m_strTarget))
            {
                warnings.push_back("the image " + job.m_strSource + " is published without its " +
                                   (i == 1 ? "sharp" : "large") + " copy, since " +
                                   w.m_copies[i].m_strTarget +
                                   ", where that would go, is a picture of the gallery and is "
                                   "never replaced; its own address holds it within --image-size");
                w.m_copies = {{job.m_strTarget, edge, edge}};
                break;
            }
        // The AVIF twins of the grid and sharp copies, made where those are JPEGs encoded again;
        // an image published at its own address alone has none.
        if (w.m_copies.size() == 3)
            for (int twin : {0, 1})
            {
                SWebImageCopy avif = w.m_copies[std::size_t(twin)];
                avif.m_strTarget += kAvifSuffix;
                avif.m_nAvifOf = twin;
                w.m_copies.push_back(avif);
            }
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
            bytes[CPublishProgress::KindOf(i)] += made ? old->m_nCopySize : 0;
            kept.push_back(now);
        }
        if (unchanged)
        {
            for (std::size_t i = 0; i < kept.size(); ++i)
            {
                after.Set(w.m_keys[i], kept[i]);
                // Nothing may be written there this time: what a killed publish left goes anyway.
                platform::RemoveLeftTemporaryFiles(FolderOf(w.m_copies[i].m_strTarget));
            }
            if (kept.size() >= 3 && kept[1].m_nCopySize >= 0 && kept[2].m_nCopySize >= 0)
                m_gridSizes[w.m_keys[0]] = {kept[0].m_nWidth, kept[0].m_nHeight};
            if (kept.size() == 5 && kept[3].m_nCopySize >= 0 && kept[4].m_nCopySize >= 0)
                m_avif.insert(w.m_keys[0]);
            progress.Done(w.m_stamp.m_nSourceSize, bytes, true);
            continue;
        }
        work.push_back(std::move(w));
    }
    return work;
}

namespace
{
// The memory a worker holds for an ordinary picture, the whole process's 48 MB aside: libvips
// streams it in strips, JPEG and WebP decoded at a reduced size where that is still large enough.
constexpr int64_t kWorkerShare = 64ll << 20;

// What decoding the picture takes on its own, from its first bytes. A PNG has no reduced
// decoding: libvips holds windows of lines of its full width as it scales it (and first turns it
// into floating point when it has an alpha channel, to scale the colours by their coverage), so
// its memory grows with its width. Measured, over the 48 MB that swhost holds before any image:
// 20.9 KB a pixel of width for 16-bit RGBA (17000 pixels wide: 403 MB), 18.9 KB for 8-bit RGBA,
// 6.2 and 4.7 KB for 16- and 8-bit RGB, the most at a width shrunk 6 times or more. An
// interlaced one is never decoded when it would take more than 48 MB.
int64_t DecodingCost(const std::string& source)
{
    unsigned char head[26];
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return kWorkerShare;
    const bool read = ::read(fd, head, sizeof head) == ssize_t(sizeof head);
    ::close(fd);
    if (!read || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return kWorkerShare;
    const int64_t width = int64_t(head[16]) << 24 | head[17] << 16 | head[18] << 8 | head[19];
    const bool alpha = head[25] == 4 || head[25] == 6;
    return std::max(kWorkerShare, width * (alpha ? 21 : 7) * 1024);
}

// The workers' memory, shared out by the pictures' decoding cost: a picture that needs more than
// its worker's share waits until enough is free (at most all of it, when it runs alone), so that
// the process stays within the shares of its workers however many such pictures come together.
class CMemoryShares
{
public:
    explicit CMemoryShares(int64_t total) : m_nFree(total), m_nTotal(total) {}

    // Held while a picture is decoded.
    class CShare
    {
    public:
        CShare(CMemoryShares& shares, int64_t size) : m_shares(shares), m_nSize(size) {}
        CShare(const CShare&) = delete;
        CShare& operator=(const CShare&) = delete;
        ~CShare()
        {
            {
                std::lock_guard<std::mutex> guard(m_shares.m_lock);
                m_shares.m_nFree += m_nSize;
            }
            m_shares.m_freed.notify_all();
        }

    private:
        CMemoryShares& m_shares;
        int64_t m_nSize;
    };

    CShare Take(int64_t cost)
    {
        const int64_t size = std::min(cost, m_nTotal);
        std::unique_lock<std::mutex> guard(m_lock);
        m_freed.wait(guard, [&] { return m_nFree >= size; });
        m_nFree -= size;
        return CShare(*this, size);
    }

private:
    std::mutex m_lock;
    std::condition_variable m_freed;
    int64_t m_nFree;
    const int64_t m_nTotal;
};
} // namespace

void CWebImagePublisher::WriteInParallel(std::vector<SWork>& work, bool encode, CImageRecord& after,
                                         CPublishProgress& progress)
{
    std::mutex lock;
    std::atomic<std::size_t> next{0};
    CMemoryShares memory(kWorkerShare * std::min<int64_t>(Workers(), int64_t(work.size())));
    const auto worker = [&]
    {
        for (std::size_t i; (i = next++) < work.size();)
        {
            SWork& w = work[i];
            for (std::size_t c = 1; c < w.m_copies.size(); ++c)
                MakeFolderOf(w.m_copies[c].m_strTarget);
            const auto share = memory.Take(encode ? DecodingCost(w.m_pJob->m_strSource) : 0);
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
            bool all = true, failedTwin = false;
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
                    bytes[CPublishProgress::KindOf(k)] += copy.st_size;
                }
                else
                {
                    // Not made: for a picture that has only its own address, on purpose; after a
                    // failed write the grid copy's stamp is left out below. AVIF twins are made
                    // only of JPEGs.
                    s.m_nCopySize = -1;
                    all = all && c.m_nAvifOf >= 0;
                }
                failedTwin = failedTwin || c.m_bFailed;
                stamps.push_back(s);
            }
            const bool written = w.m_copies[0].m_bWritten && stamps[0].m_nCopySize >= 0;
            // A copy that should have been made and failed makes the next publish redo the image.
            const bool failedCopy =
                result.m_outcome == EWebImageOutcome::Encoded && (!all || failedTwin);
            {
                std::lock_guard<std::mutex> guard(lock);
                if (written && !failedCopy)
                    for (std::size_t c = 0; c < stamps.size(); ++c)
                        after.Set(w.m_keys[c], stamps[c]);
                if (written && all && w.m_copies.size() >= 3)
                    m_gridSizes[w.m_keys[0]] = {w.m_copies[0].m_nWidth, w.m_copies[0].m_nHeight};
                if (written && all && w.m_copies.size() == 5 && w.m_copies[3].m_bWritten &&
                    w.m_copies[4].m_bWritten)
                    m_avif.insert(w.m_keys[0]);
            }
            if (written)
                progress.Done(w.m_stamp.m_nSourceSize, bytes, false);
            else
                progress.Failed();
        }
    };
    RunWorkers(work.size(), worker);
}
