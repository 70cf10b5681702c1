#include "host/CCommandProject.h"

#include "host/HostSupport.h"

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
    HostFail(error);
    return false;
}

CProject::Gallery* CCommandProject::FindGallery(const std::string& idOrNumber)
{
    CProject::Gallery* gallery = m_project->FindGallery(idOrNumber);
    if (!gallery)
        HostFail(m_strPath + " has no gallery \"" + idOrNumber + "\"");
    return gallery;
}
