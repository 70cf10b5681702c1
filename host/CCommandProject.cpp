/*
 * Opens what a command works on, either a project with its module or a lone extension object, and
 * prints the reason when that fails. The module is loaded first because the project and the object
 * are both made from it. Lookups and accessors may follow only after Open has returned true.
 */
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
    if (gallery)
        return gallery;
    // What the user could have named: the ids, or their numbers from 1.
    std::string known;
    // The separator goes in before each id but the first, so galleries a and b read "a, b".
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
