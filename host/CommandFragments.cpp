// swhost fragments: the four page texts of one gallery, as the designer asks for them when it
// publishes a page, printed as one JSON object.
#include <cstdio>

#include "host/HostSupport.h"
#include "host/Json.h"
#include "platform/CWinApp.h"

// Shared with swhost copyfiles, which takes the same options.
struct FragmentsGallery
{
    std::unique_ptr<CExtensionModule> module;
    CExtensionModule::ObjectPtr object{nullptr, {nullptr}};
};
CString FragmentsFolder(const std::string& utf8);
std::unique_ptr<FragmentsGallery> PrepareFragmentsGallery(const HostArgs& args);

CString FragmentsFolder(const std::string& utf8)
{
    // The designer hands over folders that end with a separator.
    CString folder = CString::FromUtf8(utf8);
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'/')
        folder += u'/';
    return folder;
}

// One gallery object set up as the designer sets it up before it asks for a page: folders,
// publish folder map, site structure, then the stored settings.
std::unique_ptr<FragmentsGallery> PrepareFragmentsGallery(const HostArgs& args)
{
    if (const std::string* appFolder = args.Get("--app-folder"))
        AfxGetApp()->SetApplicationFolder(CString::FromUtf8(*appFolder));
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
        if (!ReadWholeFile(*record, bytes, error) || !LoadRecord(object, bytes, *record, error))
        {
            HostFail(error);
            return nullptr;
        }
    }
    return gallery;
}

namespace
{
std::string Hex(const std::vector<BYTE>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const BYTE b : bytes)
    {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0xF];
    }
    return hex;
}

int RunFragments(const HostArgs& args)
{
    if (!args.positional.empty())
        return HostFail("fragments takes no folder: " + args.positional.front());
    auto gallery = PrepareFragmentsGallery(args);
    if (!gallery)
        return 1;
    CSitewrightExtension& object = *gallery->object;

    // The order in which the designer builds a page: head, styles, markup, start-up script.
    const CString head = object.GetHeaderHtml();
    CStringArray resources;
    object.IncludeResource(resources);
    const CString css = object.GetCSS();
    const CString html = object.GetHtml(u"");
    const CString script = object.GetDocumentReadyScript();

    std::string json = "{\"html\":" + JsonQuote(html) + ",\"css\":" + JsonQuote(css) +
                       ",\"script\":" + JsonQuote(script) + ",\"head\":" + JsonQuote(head) +
                       ",\"resources\":[";
    for (int i = 0; i < resources.GetSize(); ++i)
        json += (i ? "," : "") + JsonQuote(resources[i]);
    json += "],\"record\":\"" + Hex(StoreRecord(object)) + "\"}";
    std::printf("%s\n", json.c_str());
    return 0;
}

const HostCommandRegistration kFragments(
    {"fragments",
     "fragments [--module PATH] [--record FILE] [--root DIR] [--shared TEXT] [--map EXT|SUB]...\n"
     "         [--app-folder DIR] [--site FILE]\n"
     "         print one gallery's markup, style sheet, script, head tags and record as JSON",
     {},
     RunFragments});
} // namespace
