#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/CImageRecord.h"
#include "host/CPublishProgress.h"
#include "host/CWebImageEncoder.h"
#include "platform/CString.h"

class CSitewrightExtension;

// The host's image step of publishing: while a gallery copies its files, the copies of its
// images are taken over (the gallery still sees them made); afterwards a pool of workers, one per
// core, writes each image web-sized, without private metadata, and only where the copy on the
// site is not already the one it would write. Every file goes through a replacing file, so a
// failed write leaves no cut file and is reported like any other.
class CWebImagePublisher
{
public:
    CWebImagePublisher(const SWebImageSettings& settings, const CString& siteFolder);

    // Runs copy (the gallery object's CopyFiles) with the copies of object's images taken over;
    // every other copy is made as it is. With originals asked for, copy just runs.
    void CaptureCopies(CSitewrightExtension& object, const std::function<void()>& copy);

    // Writes the images taken over; problems that leave an image published as it is go to
    // warnings. Progress and the closing summary go to standard error.
    void Run(std::vector<std::string>& warnings);

    // The workers Run uses at most: the cores this process may run on.
    static int Workers();

private:
    struct SJob
    {
        std::string m_strSource;
        std::string m_strTarget;
    };
    // An image to be written: its job, its key in the record (the path in the site), the stamp
    // that the record gets once the copy is written, and the warning its writing gave.
    struct SWork
    {
        const SJob* m_pJob;
        std::string m_strKey;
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

    SWebImageSettings m_settings;
    std::string m_strSiteFolder; // ends with "/"
    std::vector<SJob> m_jobs;
    // Where each target's job stands in m_jobs: a gallery of many thousand images is looked up,
    // not searched, at every copy.
    std::unordered_map<std::string, std::size_t> m_jobByTarget;
};
