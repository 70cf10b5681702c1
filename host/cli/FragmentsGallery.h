#pragma once

// One gallery object set up from the command line as the designer sets it up before it asks for
// a page: folders, publish folder map, site structure, then the stored settings. Shared by
// swhost fragments and swhost copyfiles, which take the same options.
#include <memory>
#include <string>

#include "host/cli/HostCommand.h"
#include "host/project/CExtensionModule.h"

struct FragmentsGallery
{
    std::unique_ptr<CExtensionModule> module;
    CExtensionModule::ObjectPtr object{nullptr, {nullptr}};
};

// A folder as the designer hands folders over: ending with a separator.
CString FragmentsFolder(const std::string& utf8);
// The gallery of --module, --app-folder, --root, --shared, --map, --site and --record; null, with
// the reason printed, when the module, a file or the record cannot be loaded.
std::unique_ptr<FragmentsGallery> PrepareFragmentsGallery(const HostArgs& args);
