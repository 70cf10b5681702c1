/*
 * Turns command-line options into a live extension object, giving up with null at the first
 * failure. The module comes first because it creates the object, and the record is loaded last,
 * once folders and site structure are in place. An option that is absent skips its setter, except
 * that the publish folders are set even from an empty map.
 */
#include "host/cli/FragmentsGallery.h"

#include "host/cli/CCommandProject.h"
#include "host/project/HostSupport.h"
#include "platform/CWinApp.h"

CString FragmentsFolder(const std::string& utf8)
{
    CString folder = CString::FromUtf8(utf8);
    // The empty test keeps the index from becoming -1, and leaves "" as "" instead of "/".
    // "/srv/site" gains a slash; "/srv/site/" is unchanged.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'/')
        folder += u'/';
    return folder;
}

std::unique_ptr<FragmentsGallery> PrepareFragmentsGallery(const HostArgs& args)
{
    if (const std::string* appFolder = args.Get("--app-folder"))
        AfxGetApp()->SetApplicationFolder(CString::FromUtf8(*appFolder));
    // Members are destroyed in reverse order, so an early return deletes the object before its
    // module is unloaded.
    auto gallery = std::make_unique<FragmentsGallery>();
    gallery->module = LoadModuleFor(args);
    if (!gallery->module)
        return nullptr;
    gallery->object = gallery->module->CreateObject();
    if (!gallery->object)
    {
        HostFail("the module could not create an extension object");
        return nullptr;
    }
    CSitewrightExtension& object = *gallery->object;
    if (const std::string* root = args.Get("--root"))
        object.SetRootFolder(FragmentsFolder(*root));
    if (const std::string* shared = args.Get("--shared"))
        object.SetSharedFolder(CString::FromUtf8(*shared));
    CStringArray map;
    for (const std::string& entry : args.GetAll("--map"))
        map.Add(CString::FromUtf8(entry));
    object.SetPublishFolders(map);
    std::string error;
    if (const std::string* site = args.Get("--site"))
    {
        std::vector<BYTE> bytes;
        if (!ReadWholeFile(*site, bytes, error))
        {
            HostFail(error);
            return nullptr;
        }
        object.SetSiteStructure(CString::FromUtf8(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    }
    if (const std::string* record = args.Get("--record"))
    {
        std::vector<BYTE> bytes;
        // A failed read skips LoadRecord; either failure leaves its reason in error.
        if (!ReadWholeFile(*record, bytes, error) || !LoadRecord(object, bytes, *record, error))
        {
            HostFail(error);
            return nullptr;
        }
    }
    return gallery;
}
