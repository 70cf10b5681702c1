// swhost fragments: the four page texts of one gallery, as the designer asks for them when it
// publishes a page, printed as one JSON object.
#include <cstdio>

#include "host/cli/FragmentsGallery.h"
#include "host/project/HostSupport.h"
#include "host/project/Json.h"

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
        return HostUsage(args, "fragments takes no folder: " + args.positional.front());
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
     {"--module", "--record", "--root", "--shared", "--map", "--app-folder", "--site"},
     RunFragments,
     {"--map"}});
} // namespace
