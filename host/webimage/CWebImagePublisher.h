#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/webimage/CImageRecord.h"
#include "host/webimage/CPublishProgress.h"
#include "host/webimage/CWebImageEncoder.h"
#include "platform/CString.h"

class CSitewrightExtension;

// The host's image step of publishing: while a gallery copies its files, the copies of its
// images are taken over (the gallery still sees them made); afterwards a pool of workers, one per
// core, writes each image's copies without private metadata, and only where the copies on the
// site are not already the ones it would write. Every file goes through a replacing file, so a
// failed write leaves no cut file and is reported like any other.
//
// Each image gets three copies, decoded once: at its own address the grid copy, sized for the
// gallery's boxes at one device pixel to a CSS pixel; beside it, in sub-folders of that folder,
// the sharp copy for dense screens (twice the grid copy) and the large copy for the lightbox
// (the picture within --image-size). A JPEG's grid and sharp copies get AVIF twins beside them,
// for the browsers that show AVIF.
class CWebImagePublisher
{
public:
    // The sub-folders, beside an image's published file, of its sharp and large copies.
    static constexpr const char* kSharpFolder = "2x/";
    static constexpr const char* kLargeFolder = "large/";
    // What follows a grid or sharp JPEG copy's file name to name its AVIF copy.
    static constexpr const char* kAvifSuffix = ".avif";

    // The box a gallery's grid copies are fitted into, from its settings.
    struct SGridBox
    {
        int m_nWidth = 0;
        int m_nHeight = 0;
    };
    // The tallest box the gallery's rows give an image at one device pixel to a CSS pixel (a
    // quarter above the row height, which 99 % of boxes stay within, or the greatest row
    // height when that is lower), as wide as the widest gallery, or its own width.
    static SGridBox GridBoxFor(int rowHeight, const std::string& maxRowHeight, int galleryWidth,
                               int maxEdge);

    // recordPath is where the site's record of its images lies (see CSiteState); empty for none.
    CWebImagePublisher(const SWebImageSettings& settings, const CString& siteFolder,
                       const std::string& recordPath);

    // Runs copy (the gallery object's CopyFiles) with the copies of object's images taken over;
    // every other copy is made as it is. With originals asked for, the images' copies are made
    // as they are too, but by Run's workers.
    void CaptureCopies(CSitewrightExtension& object, const SGridBox& grid,
                       const std::function<void()>& copy);

    // Makes the plain copies taken over, then writes the web-sized images taken over; problems that
    // leave an image published as it is go to warnings. Progress and the closing summary go to
    // standard error.
    void Run(std::vector<std::string>& warnings);

    // For every image whose three copies are on the site after Run: its path in the site (as
    // the record keys it) and the grid copy's width and height.
    const std::map<std::string, std::pair<int, int>>& GridSizes() const { return m_gridSizes; }
    // The same for the image whose file an entry names (as the gallery's copy gave it), and
    // whether AVIF twins of its grid and sharp copies are on the site too; 0 x 0 when its copies
    // are not on the site.
    struct SGridCopy
    {
        int m_nWidth = 0;
        int m_nHeight = 0;
        bool m_bAvif = false;
    };
    SGridCopy GridCopyOf(const std::string& source) const;

    // The workers Run uses at most: the cores this process may run on, fewer under a limit of
    // address space.
    static int Workers();
    // Runs worker on as many threads as there are workers for jobs (at least the caller's, which
    // also takes over from threads that cannot be made). The first exception that ends a worker
    // is thrown on once the jobs are done.
    static void RunWorkers(std::size_t jobs, const std::function<void()>& worker);

private:
    struct SJob
    {
        std::string m_strSource;
        std::string m_strTarget;
        SGridBox m_grid;
    };
    // An image to be written: its job, its copies, their keys in the record (paths in the site)
    // and the stamps the record gets once they are written, and the warning its writing gave.
    struct SWork
    {
        const SJob* m_pJob;
        std::vector<SWebImageCopy> m_copies;
        std::vector<std::string> m_keys;
        SImageStamp m_stamp;
        std::string m_strWarning;
    };

    // The images that need writing; those that need none (unreadable, their own source, unchanged
    // since the record was made) are settled here, in after and progress.
    std::vector<SWork> PlanWork(bool encode, const CImageRecord& before, CImageRecord& after,
                                CPublishProgress& progress, std::vector<std::string>& warnings);
    // Writes the planned images with one worker per core; each written copy goes into after.
    void WriteInParallel(std::vector<SWork>& work, bool encode, CImageRecord& after,
                         CPublishProgress& progress);
    std::string Key(const std::string& target) const;
    // Whether the file at target is one of the galleries' pictures (by its identity, or by its
    // address when it is missing): it is never written.
    bool HoldsSource(const std::string& target) const;

    // A copy of an original taken over, and every such copy to one file, in the order asked.
    struct SPlainCopy
    {
        CString m_strSource;
        BOOL m_bFailIfExists;
    };
    struct SPlainTarget
    {
        std::string m_strTarget;
        std::vector<SPlainCopy> m_copies;
    };
    void CapturePlainCopies(const std::set<CString>& images, const std::function<void()>& copy);
    // Leaves out the plain copies that would replace another of the galleries' pictures.
    void KeepSourcesFromPlainCopies(std::vector<std::string>& warnings);
    // Notes a picture a gallery gave, so that no copy replaces it.
    void NoteSource(const std::string& path, const struct stat& st);
    // Makes the plain copies with the worker pool; their failed writes are reported in the order
    // of their files.
    void CopyPlainInParallel();
    // Where a target's copies stand among the plain copies (0 for a file that is none of them).
    std::size_t PlainOrder(const std::string& target) const;

    SWebImageSettings m_settings;
    std::string m_strSiteFolder; // ends with "/"
    std::string m_strRecordPath;
    // Every picture the galleries gave, as device and inode and as its normal absolute path.
    std::set<std::pair<dev_t, ino_t>> m_sourceFiles;
    std::set<std::string> m_sourcePaths;
    std::vector<SJob> m_jobs;
    // Where each target's job stands in m_jobs: a gallery of many thousand images is looked up,
    // not searched, at every copy.
    std::unordered_map<std::string, std::size_t> m_jobByTarget;
    std::map<std::string, std::pair<int, int>> m_gridSizes;
    // The images (by their keys) whose grid and sharp copies have AVIF twins on the site.
    std::set<std::string> m_avif;
    // The key in the site of each image file taken over.
    std::unordered_map<std::string, std::string> m_keyBySource;
    std::vector<SPlainTarget> m_plain;
    std::unordered_map<std::string, std::size_t> m_plainByTarget;
};
