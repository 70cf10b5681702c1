// swhost edit: the designer's page canvas with one gallery on it and the gallery's property
// sheet over it. The sheet tells the host nothing, so the host compares the gallery's settings
// record before and after, and saves the project only when the record changed.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>

#include "host/CProject.h"
#include "host/HostSupport.h"
#include "host/QtSession.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/PlatformHooks.h"

namespace
{
// The margin goes around the gallery's rectangle and the title height is kept free above it.
// RunEdit adds the same margin at the right and bottom when it sizes the window, so placement and
// window size change together.
constexpr int kCanvasMargin = 24;
constexpr int kTitleHeight = 40;

// The page canvas: the site title and the gallery's placeholder at its rectangle's size.
class CCanvasWnd : public CWnd
{
public:
    CCanvasWnd(const CString& title, CSitewrightExtension& object, const RECT& rcObject)
        : m_strTitle(title), m_object(object), m_rcObject(rcObject)
    {
    }

    // Keeps only the size of the stored rectangle; its position on the page is dropped. A width or
    // height of zero or less falls back to 400 or 300, so a gallery without a size still gets a
    // visible area. For example, 600 by 0 gives left 24, top 64, right 624, bottom 364, and
    // RunEdit then asks for a 648 by 388 frame.
    RECT GetObjectRect() const
    {
        const int width = m_rcObject.right - m_rcObject.left;
        const int height = m_rcObject.bottom - m_rcObject.top;
        return RECT{kCanvasMargin, kCanvasMargin + kTitleHeight,
                    kCanvasMargin + (width > 0 ? width : 400),
                    kCanvasMargin + kTitleHeight + (height > 0 ? height : 300)};
    }

    void OnPaint() override
    {
        CPaintDC dc(this);
        RECT client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        // Runs from 12 down to 64, where the gallery's rectangle begins, so the centred title line
        // stays above the placeholder.
        RECT title{kCanvasMargin, kCanvasMargin / 2, client.right - kCanvasMargin,
                   kCanvasMargin + kTitleHeight};
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(40, 40, 40));
        // DT_NOPREFIX keeps an ampersand in the title as a character instead of underlining the
        // next one.
        dc.DrawText(m_strTitle, &title,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        const RECT object = GetObjectRect();
        m_object.Draw(dc.m_hDC, &object);
    }

private:
    CString m_strTitle;
    // Held by reference, so the gallery object has to outlive the canvas; in RunEdit the project
    // is declared first and is therefore destroyed later.
    CSitewrightExtension& m_object;
    RECT m_rcObject;
};

int RunEdit(const HostArgs& args)
{
    if (args.positional.empty() || args.positional.size() > 2)
        return HostFail(
            "edit needs the project file and optionally a gallery: swhost edit PROJECT [GALLERY]");
    // Checked before the session, module and project are loaded, so a mistyped value fails before
    // any window opens.
    const std::string* press = args.Get("--press");
    if (press && *press != "ok" && *press != "cancel")
        return HostFail("--press takes ok or cancel");
    const std::string& path = args.positional[0];
    const std::string galleryName = args.positional.size() > 1 ? args.positional[1] : "1";

    const auto qt = StartQtSession(QtNeed::Windows);
    auto module = LoadModuleFor(args);
    if (!module)
        return 1;
    CProject project(*module);
    std::string error;
    if (!project.Load(path, error))
        return HostFail(error);
    CProject::Gallery* gallery = project.FindGallery(galleryName);
    if (!gallery)
        return HostFail(path + " has no gallery \"" + galleryName + "\"");
    CSitewrightExtension& object = *gallery->m_pObject;
    // Taken before the sheet opens, as the comparison after it is the only sign of a change.
    const std::vector<BYTE> before = StoreRecord(object);

    CCanvasWnd canvas(project.m_strTitle.IsEmpty() ? CString(u"(untitled site)")
                                                   : project.m_strTitle,
                      object, gallery->m_rcObject);
    const RECT objectRect = canvas.GetObjectRect();
    const RECT frame{0, 0, objectRect.right + kCanvasMargin, objectRect.bottom + kCanvasMargin};
    const CString caption = CString::FromUtf8("swhost - " + path + " - ") + gallery->m_strId;
    if (!canvas.Create(u"SwhostCanvas", caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                       frame, nullptr, 0))
        return HostFail("cannot open the host window");
    AfxSetMainWnd(&canvas);

    // For scripts: the sheet's button is pressed as soon as the sheet shows.
    ModalLoopHandler previous;
    if (press)
    {
        // Captured by value in the handler, which sends the sheet the same WM_COMMAND that a click
        // on that button would.
        const int button = *press == "ok" ? IDOK : IDCANCEL;
        previous = SetModalLoopHandler(
            [button](CWnd& sheet)
            { sheet.SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(button), BN_CLICKED), 0); });
    }
    object.Properties(canvas.m_hWnd);
    // Put back so that a later modal loop is not answered by this handler, too.
    if (press)
        SetModalLoopHandler(previous);
    // Cleared before the window is destroyed, because the canvas is a local object and the pointer
    // would otherwise outlast it.
    AfxSetMainWnd(nullptr);
    canvas.DestroyWindow();

    // Compares the stored bytes, so OK without an effective change also leaves the project file
    // untouched and still returns 0.
    if (StoreRecord(object) == before)
    {
        std::printf("%s: gallery %s unchanged, nothing written\n", path.c_str(),
                    gallery->m_strId.ToUtf8().c_str());
        return 0;
    }
    if (!project.Save(path, error))
        return HostFail(error);
    std::printf("%s: gallery %s changed, project saved\n", path.c_str(),
                gallery->m_strId.ToUtf8().c_str());
    return 0;
}

const HostCommandRegistration
    kEdit({"edit",
           "edit PROJECT [GALLERY] [--press ok|cancel] [--module PATH] [--screenshot DIR] "
           "[--dpi N]\n"
           "         open a gallery's property sheet over the page; OK saves the project "
           "when the gallery changed",
           {},
           {"--press", "--module", "--screenshot", "--dpi"},
           RunEdit});
} // namespace
