/*
 * Opens what a command works on: a module with a project, or a module with one new object. Both
 * Open methods get the module from LoadModuleFor first, since project and object are made from it.
 * False or null means that the reason has been printed, so a caller only has to stop. FindGallery
 * needs a successful Open before it.
 */
#include "host/cli/CCommandProject.h"

#include <algorithm>
#include <filesystem>

#include "host/project/HostSupport.h"
#include "platform/CWinApp.h"

std::string ModulePathFor(const HostArgs& args)
{
    if (const std::string* module = args.Get("--module"))
        return *module;
    const std::string folder = (AfxGetExecutableFolder() + u"extensions/").ToUtf8();
    const std::string preferred = folder + "rowquilt.swx64";
    std::error_code ec;
    if (std::filesystem::exists(preferred, ec))
        return preferred;
    // Any other extension module installed there, the first by name.
    std::vector<std::string> found;
    // A folder that cannot be opened leaves found empty, because ec takes the error.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".swx64")
            found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    // With nothing found the preferred path is returned although it does not exist, and the load
    // then fails with a message.
    return found.empty() ? preferred : found.front();
}

std::unique_ptr<CExtensionModule> LoadModuleFor(const HostArgs& args)
{
    std::string error;
    auto module = CExtensionModule::Load(ModulePathFor(args), error);
    if (!module)
        HostFail(error);
    return module;
}

bool CCommandProject::Open(const HostArgs& args, const std::string& path)
{
    m_strPath = path;
    m_module = LoadModuleFor(args);
    if (!m_module)
        return false;
    m_project = std::make_unique<CProject>(*m_module);
    std::string error;
    if (m_project->Load(path, error))
        return true;
    // m_project stays set after a failed load, so the result of Open has to be checked, not the
    // pointer.
    HostFail(error);
    return false;
}

CProject::Gallery* CCommandProject::FindGallery(const std::string& idOrNumber)
{
    CProject::Gallery* gallery = m_project->FindGallery(idOrNumber);
    if (gallery)
        return gallery;
    // What the user could have named: the ids, or their numbers from 1.
    std::string known;
    // Builds "a, b" from the ids a and b; an empty text afterwards stands for a project without
    // galleries.
    for (const CProject::Gallery& g : m_project->m_galleries)
        known += (known.empty() ? "" : ", ") + g.m_strId.ToUtf8();
    HostFail(m_strPath + " has no gallery \"" + idOrNumber + "\"; " +
             (known.empty() ? std::string("it has no galleries")
                            : "its galleries are " + known + " (or their numbers from 1)"));
    return nullptr;
}

bool CCommandObject::Open(const HostArgs& args)
{
    m_module = LoadModuleFor(args);
    if (!m_module)
        return false;
    m_object = m_module->CreateObject();
    if (m_object)
        return true;
    HostFail("the module could not create an extension object");
    return false;
}
