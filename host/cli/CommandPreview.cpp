// swhost preview: the placeholder that the designer's canvas shows for a new gallery, as a PNG.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>

#include "host/cli/CCommandProject.h"
#include "host/project/HostSupport.h"
#include "host/project/QtSession.h"
#include "platform/ui/QtAccess.h"
#include "platform/ui/drawing/Gdi.h"

namespace
{
// Draws a new object's placeholder into an image in memory and writes it as a PNG. ParseSize turns
// the --size text into the image's width and height, and RunPreview checks all its options before
// it starts the Qt session and opens the module.
bool ParseSize(const std::string& text, int& width, int& height)
{
    // Five digits at most keep atoi far inside the range of int; the whole text must match, so
    // "640x480px" is refused.
    static const std::regex form("([0-9]{1,5})x([0-9]{1,5})");
    std::smatch m;
    if (!std::regex_match(text, m, form))
        return false;
    width = std::atoi(m[1].str().c_str());
    height = std::atoi(m[2].str().c_str());
    // The form alone lets "0x100" and "9000x100" through; the range check refuses both.
    return width > 0 && height > 0 && width <= 8192 && height <= 8192;
}

int RunPreview(const HostArgs& args)
{
    const std::string* size = args.Get("--size");
    const std::string* out = args.Get("--out");
    int width = 0;
    int height = 0;
    if (!args.positional.empty())
        return HostUsage(args, "preview takes no other words: " + args.positional.front());
    if (!size || !ParseSize(*size, width, height))
        return HostUsage(args, "--size WxH is needed, with W and H from 1 to 8192");
    if (!out || out->empty())
        return HostUsage(args, "--out FILE.png is needed");
    // Declared before opened and held to the end, so the session outlives the object and the
    // module.
    const auto qt = StartQtSession(QtNeed::Drawing);
    CCommandObject opened;
    if (!opened.Open(args))
        return 1;
    CSitewrightExtension& object = opened.Object();
    QImage canvas(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so without the fill anything the object leaves unpainted
    // would show as noise.
    canvas.fill(Qt::white);
    // The DC draws straight into canvas, so canvas must outlive it and holds the picture once Draw
    // returns.
    HDC dc = AfxCreateImageDC(&canvas);
    const RECT rect{0, 0, width, height};
    object.Draw(dc, &rect);
    DeleteDC(dc);
    opened.DeleteObject();
    std::string error;
    if (!WriteImageFile(canvas, *out, "PNG", -1, error))
        return HostFail(error);
    return 0;
}

const HostCommandRegistration
    kPreview({"preview",
              "preview [--module PATH] --size WxH --out FILE.png\n"
              "         the placeholder a new gallery shows on the design canvas",
              {},
              {"--module", "--size", "--out"},
              RunPreview});
} // namespace
