#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/project/CProject.h"
#include "host/site/PageImages.h"
#include "host/webimage/CWebImageEncoder.h"
#include "host/webimage/CWebImagePublisher.h"

// Publishes a project's pages into a folder: each page a complete HTML document built from its
// galleries' fragments, then the galleries' own files written by the objects themselves.
class CSitePublisher
{
public:
    CSitePublisher(CProject& project, const std::string& outDir);

    // Problems that leave the site usable (a missing image, a missing resource, a file that cannot
    // be written) go to m_arrWarnings and publishing goes on; false and error when nothing
    // sensible can be written.
    bool Publish(std::string& error);

    // The page's text, with every "$ID$" replaced; copies the resources the galleries ask for.
    CString BuildPage(const CProjectPage& page, const std::vector<CProject::Gallery*>& galleries);

    std::vector<std::string> m_arrWarnings;
    std::vector<std::string> m_arrPages;
    // The files of the site that could not be written, each once; their warnings name the cause.
    std::set<std::string> m_setMissingFiles;
    // How the galleries' images are published (web-sized by default).
    SWebImageSettings m_imageSettings;

private:
    // Where a gallery's markup stands in the page's text.
    struct SMarkup
    {
        int m_nStart;
        int m_nLength;
    };

    // Copies the files the galleries ask for and appends a tag for each script and style sheet.
    void ProvideResources(const std::vector<CProject::Gallery*>& galleries, CString& tags);
    void CheckImages(const CProjectPage& page, CProject::Gallery& gallery);
    // Warns once of each lightbox definition that would break the page (see LightboxProblems).
    void CheckLightbox(CProject::Gallery& gallery);
    // The box the gallery's rows give its grid copies.
    CWebImagePublisher::SGridBox GridBoxOf(CProject::Gallery& gallery);
    // The gallery's entries as its markup and load-more list show them, without their copies.
    SPageGallery PageGalleryOf(CProject::Gallery& gallery);
    // The page's text in UTF-8 with the host's line for the plugin at defaultsAt and each
    // gallery's markup telling the browser about its copies.
    std::string PageWithCopies(const CString& text, int defaultsAt,
                               const std::vector<SMarkup>& markups,
                               const std::vector<SPageGallery>& galleries) const;
    // Turns the writes that failed since the last call into warnings.
    void CollectFailedWrites();

    CProject& m_project;
    // Ends with "/".
    CString m_strOutDir;
    // Where the last page built ends its scripts' includes, after its galleries' markup: the
    // host's line for the plugin goes there.
    int m_nDefaultsAt = 0;
    std::set<CString> m_setCheckedLightboxes;
    // Where the last page built holds its galleries' markup, in their order.
    std::vector<SMarkup> m_markups;
};

// Text for HTML element content and attribute values.
CString EscapeHtml(const CString& text);

// The writes that failed since the last call (platform::TakeFailedWrites), as warnings that name
// the file and the cause; each file is added to missing once.
void TakeFailedWriteWarnings(std::vector<std::string>& warnings, std::set<std::string>& missing);
// "published with N files missing".
std::string MissingFilesMessage(std::size_t count);
