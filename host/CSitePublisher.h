#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/CProject.h"
#include "host/CWebImageEncoder.h"
#include "host/CWebImagePublisher.h"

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
    void ProvideResources(const std::vector<CProject::Gallery*>& galleries, CString& head);
    void CheckImages(const CProjectPage& page, CProject::Gallery& gallery);
    // Warns once of each lightbox definition that would break the page (see LightboxProblems).
    void CheckLightbox(CProject::Gallery& gallery);
    // The box the gallery's rows give its grid copies.
    CWebImagePublisher::SGridBox GridBoxOf(CProject::Gallery& gallery);
    // Turns the writes that failed since the last call into warnings.
    void CollectFailedWrites();

    CProject& m_project;
    // Ends with "/".
    CString m_strOutDir;
    // Where the last page built ends its head includes: the host's line for the plugin goes there.
    int m_nDefaultsAt = 0;
    std::set<CString> m_setCheckedLightboxes;
};

// The page's line that sets the plugin's defaults for the host's copies: where the sharp and
// large copies lie beside each image, and each image's grid copy size by its address as the page
// gives it, for the images with copies, in the order of the entries.
std::string PluginDefaultsLine(const std::string& page,
                               const std::map<std::string, std::pair<int, int>>& gridSizes);

// Text for HTML element content and attribute values.
CString EscapeHtml(const CString& text);

// The writes that failed since the last call (platform::TakeFailedWrites), as warnings that name
// the file and the cause; each file is added to missing once.
void TakeFailedWriteWarnings(std::vector<std::string>& warnings, std::set<std::string>& missing);
// "published with N files missing".
std::string MissingFilesMessage(std::size_t count);
