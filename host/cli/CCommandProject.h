#pragma once

#include <memory>
#include <string>

#include "host/cli/HostCommand.h"
#include "host/project/CExtensionModule.h"
#include "host/project/CProject.h"

// The module named by --module, or the rowquilt module of the host's extensions folder.
std::string ModulePathFor(const HostArgs& args);
// Loads the module for a command; on failure prints the reason and returns null.
std::unique_ptr<CExtensionModule> LoadModuleFor(const HostArgs& args);

// The project a command works on, together with the module its galleries come from. Every
// command that reads a project opens it here, so that a missing module, a damaged project file or
// an unknown gallery is refused with the same message whichever command meets it.
class CCommandProject
{
public:
    // Loads the module (--module, or the host's own) and then the project file. False once the
    // reason has been printed.
    bool Open(const HostArgs& args, const std::string& path);
    // The gallery named by its id or its number; null once the reason has been printed.
    CProject::Gallery* FindGallery(const std::string& idOrNumber);

    CProject& Project() { return *m_project; }
    const std::string& Path() const { return m_strPath; }

private:
    // Declared first: the project's galleries are the module's objects and go before it.
    std::unique_ptr<CExtensionModule> m_module;
    std::unique_ptr<CProject> m_project;
    std::string m_strPath;
};

// A new extension object of the module, for the commands that ask one object about itself without
// a project: a module that cannot be loaded or makes no object is refused with one message.
class CCommandObject
{
public:
    // Loads the module (--module, or the host's own) and creates an object. False once the
    // reason has been printed.
    bool Open(const HostArgs& args);

    CExtensionModule& Module() { return *m_module; }
    CSitewrightExtension& Object() { return *m_object; }
    // Deletes the object before the module goes, for a command that is done with it early.
    void DeleteObject() { m_object.reset(); }

private:
    // Declared first: the object goes before the module that made it.
    std::unique_ptr<CExtensionModule> m_module;
    CExtensionModule::ObjectPtr m_object;
};
