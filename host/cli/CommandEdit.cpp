// swhost edit: the designer's page canvas with one gallery on it and the gallery's property
// sheet over it. The sheet tells the host nothing, so the host compares the gallery's settings
// record before and after, and saves the project only when the record changed.
//
// With --screenshot the sheet is not left to a person: each of its pages and each dialog it
// can open is drawn into a PNG file, and the sheet is cancelled. The user guide's pictures and
// the picture tests are made this way, so what they show is what a user gets.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>

#include "host/cli/CCommandProject.h"
#include "host/project/HostSupport.h"
#include "host/project/QtSession.h"
#include "platform/ui/QtAccess.h"
#include "platform/ui/controls/CComboBox.h"
#include "platform/ui/controls/CListCtrl.h"
#include "platform/ui/dialogs/CDialog.h"
#include "platform/ui/dialogs/CPropertySheet.h"
#include "platform/ui/drawing/CDC.h"
#include "platform/ui/drawing/SystemMetrics.h"
#include "platform/ui/system/PlatformHooks.h"
#include "platform/ui/window/CWnd.h"

namespace
{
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
        RECT title{kCanvasMargin, kCanvasMargin / 2, client.right - kCanvasMargin,
                   kCanvasMargin + kTitleHeight};
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(40, 40, 40));
        dc.DrawText(m_strTitle, &title,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        const RECT object = GetObjectRect();
        m_object.Draw(dc.m_hDC, &object);
    }

private:
    CString m_strTitle;
    CSitewrightExtension& m_object;
    RECT m_rcObject;
};

// What the pictures need of the module's dialogs: their templates' ids and the controls that
// open the next dialog, as the module's dialog templates define them.
constexpr UINT kImageItemDialog = 32524;
constexpr UINT kPagePickerDialog = 31716;
constexpr int kImagesList = 287;
constexpr int kAddImage = 1239;
constexpr int kEditImage = 5013;
constexpr int kLinkType = 148;
constexpr int kLinkToPage = 1;
constexpr int kSelectPage = 192;
constexpr int kFirstColourPicker = 155;
// The Options page's drop-down lists pictured open: the longest (the sizes) and the one with a
// control right below it.
constexpr std::pair<int, const char*> kOpenLists[] = {{927, "list-lightbox"},
                                                      {282, "list-title-size"}};

// A tab's caption as part of a file name: lower case, runs of anything but letters and digits
// as one "-" ("&Load More" gives "load-more"); empty when nothing is left.
std::string FileNamePart(const CString& caption)
{
    std::string part;
    for (char c : CString(caption).MakeLower().ToUtf8())
    {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            part += c;
        else if (c != '&' && !part.empty() && part.back() != '-')
            part += '-';
    }
    while (!part.empty() && part.back() == '-')
        part.pop_back();
    return part;
}

// Takes the pictures of one run of the sheet, from inside its modal loop.
class CSheetPictures
{
public:
    explicit CSheetPictures(std::string folder) : m_strFolder(std::move(folder)) {}

    std::vector<std::string> m_written;
    std::vector<std::string> m_errors;

    void OnModal(CWnd& window)
    {
        if (auto* sheet = dynamic_cast<CPropertySheet*>(&window))
            Sheet(*sheet);
        else if (auto* dialog = dynamic_cast<CDialog*>(&window))
        {
            if (dialog->GetTemplateID() == kImageItemDialog)
                ImageItem(*dialog);
            else if (dialog->GetTemplateID() == kPagePickerDialog)
                Save(*dialog, "page-picker");
        }
        // Returning without ending the window cancels it.
    }

private:
    std::string m_strFolder;

    void Sheet(CPropertySheet& sheet)
    {
        for (int i = 0; i < sheet.GetPageCount(); ++i)
        {
            if (!sheet.SetActivePage(i))
            {
                m_errors.push_back("the sheet did not show its page " + std::to_string(i + 1));
                continue;
            }
            CPropertyPage* page = sheet.GetPage(i);
            const std::string name = FileNamePart(page->GetCaption());
            Save(sheet, "page-" + (name.empty() ? std::to_string(i + 1) : name));
            if (i == 0)
                OpenImageItem(*page);
            else if (CWnd* picker = page->GetDlgItem(kFirstColourPicker))
            {
                ColourPopup(*picker);
                for (const auto& [id, name] : kOpenLists)
                    OpenList(sheet, *page, id, name);
            }
        }
    }

    // The sheet with one of its drop-down lists open, the list where the platform put it,
    // on a desktop-grey ground where it reaches beyond the sheet.
    void OpenList(CPropertySheet& sheet, CPropertyPage& page, int id, const std::string& name)
    {
        CWnd* control = page.GetDlgItem(id);
        auto* combo =
            control ? qobject_cast<QComboBox*>(AfxWidgetFromHandle(control->m_hWnd)) : nullptr;
        QWidget* window = AfxWidgetFromHandle(sheet.m_hWnd);
        if (!combo || !window)
        {
            m_errors.push_back("the Options page has no drop-down list " + std::to_string(id));
            return;
        }
        combo->showPopup();
        QCoreApplication::processEvents();
        QWidget* list = combo->view()->window();
        if (!list->isVisible() || list == window->window())
        {
            m_errors.push_back("the drop-down list " + std::to_string(id) + " did not open");
            return;
        }
        window = window->window();
        const QRect sheetRect(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QRect listRect = list->geometry();
        const QRect all = sheetRect.united(listRect);
        QImage image(all.size(), QImage::Format_RGB32);
        image.fill(QColor(0x5a, 0x6e, 0x80));
        {
            QPainter painter(&image);
            painter.drawImage(sheetRect.topLeft() - all.topLeft(), window->grab().toImage());
            painter.drawImage(listRect.topLeft() - all.topLeft(), list->grab().toImage());
        }
        combo->hidePopup();
        QCoreApplication::processEvents();
        Save(image, name);
    }

    // The first image for editing, or an empty one when the gallery has none.
    void OpenImageItem(CPropertyPage& page)
    {
        auto* list = static_cast<CListCtrl*>(page.GetDlgItem(kImagesList));
        int button = kAddImage;
        if (list && list->GetItemCount() > 0)
        {
            list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            button = kEditImage;
        }
        Press(page, button, BN_CLICKED);
    }

    void ImageItem(CDialog& dialog)
    {
        Save(dialog, "image-item");
        // The page picker opens from the link to a page of the project.
        if (auto* type = static_cast<CComboBox*>(dialog.GetDlgItem(kLinkType)))
        {
            type->SetCurSel(kLinkToPage);
            Press(dialog, kLinkType, CBN_SELCHANGE);
        }
        Press(dialog, kSelectPage, BN_CLICKED);
    }

    void ColourPopup(CWnd& picker)
    {
        auto* button = qobject_cast<QAbstractButton*>(AfxWidgetFromHandle(picker.m_hWnd));
        if (!button)
            return;
        const QWidgetList before = QApplication::topLevelWidgets();
        button->click();
        QWidget* popup = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w))
                popup = w;
        if (!popup)
        {
            m_errors.push_back("the colour picker opened no popup");
            return;
        }
        HWND handle = AfxHandleFromWidget(popup);
        Save(popup, "colour-popup");
        if (CWnd* wnd = CWnd::FromHandle(handle))
            wnd->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        AfxDeletePendingWindows();
    }

    static void Press(CWnd& parent, int id, UINT code)
    {
        if (CWnd* control = parent.GetDlgItem(id))
            parent.SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(id), code),
                               reinterpret_cast<LPARAM>(control->m_hWnd));
    }

    void Save(CWnd& window, const std::string& name)
    {
        QWidget* w = AfxWidgetFromHandle(window.m_hWnd);
        if (w)
            Save(w->window(), name);
        else
            m_errors.push_back("no window for " + name);
    }

    void Save(QWidget* window, const std::string& name)
    {
        QCoreApplication::processEvents();
        Save(window->grab().toImage(), name);
    }

    // Written like every file swhost writes, so that a failed write leaves no cut picture
    // behind (nor replaces an older one).
    void Save(const QImage& image, const std::string& name)
    {
        const std::string path = m_strFolder + name + ".png";
        std::string error;
        if (image.isNull())
            m_errors.push_back("cannot write " + path + ": the window drew nothing");
        else if (!WriteImageFile(image, path, "PNG", -1, error))
            m_errors.push_back(error);
        else
            m_written.push_back(path);
    }
};

// Nothing in a run that takes pictures may wait for a person: the system dialogs answer at once.
class CNoSystemDialogs
{
public:
    CNoSystemDialogs()
    {
        m_messageBox = SetMessageBoxHandler([](HWND, const CString&, const CString&, UINT)
                                            { return IDCANCEL; });
        m_fileDialog = SetFileDialogHandler([](FileDialogRequest&) { return IDCANCEL; });
        m_colourDialog =
            SetColorDialogHandler([](HWND, COLORREF, DWORD, COLORREF&) { return IDCANCEL; });
        m_shellOpen = SetShellOpenHandler([](const CString&, const CString&) { return FALSE; });
    }
    ~CNoSystemDialogs()
    {
        SetMessageBoxHandler(m_messageBox);
        SetFileDialogHandler(m_fileDialog);
        SetColorDialogHandler(m_colourDialog);
        SetShellOpenHandler(m_shellOpen);
    }
    CNoSystemDialogs(const CNoSystemDialogs&) = delete;
    CNoSystemDialogs& operator=(const CNoSystemDialogs&) = delete;

private:
    MessageBoxHandler m_messageBox;
    FileDialogHandler m_fileDialog;
    ColorDialogHandler m_colourDialog;
    ShellOpenHandler m_shellOpen;
};

// The folder for the pictures, made when missing; its path ends with "/".
bool PrepareFolder(std::string& folder, std::string& error)
{
    if (!CreateFolders(folder, error))
        return false;
    if (folder.back() != '/')
        folder += '/';
    return true;
}

// The highest resolution a desktop offers (five times 96, the largest scale a desktop system
// sets). Beyond it nothing shows what a user sees, and the pictures grow with its square: at 960
// dpi a run takes seconds and a gigabyte.
constexpr int kMaxDpi = 480;

// What edit was asked to do beside showing the sheet.
struct EditOptions
{
    const std::string* press = nullptr;
    const std::string* screenshot = nullptr;
    int dpi = 0;
};

// The command line's options, checked against each other; why says what is wrong.
bool ReadEditOptions(const HostArgs& args, EditOptions& options, std::string& why)
{
    const auto refuse = [&why](std::string text)
    {
        why = std::move(text);
        return false;
    };
    if (args.positional.empty())
        return refuse("edit needs the project file");
    if (args.positional.size() > 2)
        return refuse("edit takes a project and a gallery, not " + args.positional[2]);
    options.press = args.Get("--press");
    if (options.press && *options.press != "ok" && *options.press != "cancel")
        return refuse("--press takes ok or cancel");
    options.screenshot = args.Get("--screenshot");
    if (const std::string* dpiText = args.Get("--dpi");
        dpiText && !ReadWholeNumberOption(*dpiText, 48, kMaxDpi, options.dpi))
        return refuse("--dpi takes a whole number of dots per inch from 48 to " +
                      std::to_string(kMaxDpi));
    if (options.screenshot && options.screenshot->empty())
        return refuse("--screenshot needs a folder");
    return true;
}

// The sheet and every dialog it opens drawn into folder, then cancelled; the project is not
// written, whatever happened.
int DrawSheetPictures(CSitewrightExtension& object, CCanvasWnd& canvas, const std::string& folder)
{
    CSheetPictures pictures(folder);
    {
        CNoSystemDialogs answered;
        const ModalLoopHandler previous =
            SetModalLoopHandler([&pictures](CWnd& window) { pictures.OnModal(window); });
        object.Properties(canvas.m_hWnd);
        SetModalLoopHandler(previous);
    }
    AfxSetMainWnd(nullptr);
    canvas.DestroyWindow();
    AfxDeletePendingWindows();
    for (const std::string& written : pictures.m_written)
        std::printf("%s\n", written.c_str());
    for (const std::string& e : pictures.m_errors)
        HostFail(e);
    return pictures.m_errors.empty() ? 0 : 1;
}

// The sheet shown to the user, or for scripts with its button pressed as soon as it shows.
void ShowSheet(CSitewrightExtension& object, CCanvasWnd& canvas, const std::string* press)
{
    ModalLoopHandler previous;
    if (press)
    {
        const int button = *press == "ok" ? IDOK : IDCANCEL;
        previous = SetModalLoopHandler(
            [button](CWnd& sheet)
            { sheet.SendMessage(WM_COMMAND, MAKEWPARAM(unsigned(button), BN_CLICKED), 0); });
    }
    object.Properties(canvas.m_hWnd);
    if (press)
        SetModalLoopHandler(previous);
    AfxSetMainWnd(nullptr);
    canvas.DestroyWindow();
}

// The project written only when the gallery's record differs from the one before the sheet.
int SaveWhenChanged(CProject& project, const std::string& path, CProject::Gallery& gallery,
                    const std::vector<BYTE>& before)
{
    if (StoreRecord(*gallery.m_pObject) == before)
    {
        std::printf("%s: gallery %s unchanged, nothing written\n", path.c_str(),
                    gallery.m_strId.ToUtf8().c_str());
        return 0;
    }
    std::string error;
    if (!project.Save(path, error))
        return HostFail(error);
    std::printf("%s: gallery %s changed, project saved\n", path.c_str(),
                gallery.m_strId.ToUtf8().c_str());
    return 0;
}

int RunEdit(const HostArgs& args)
{
    EditOptions options;
    std::string error;
    if (!ReadEditOptions(args, options, error))
        return HostUsage(args, error);
    std::string folder = options.screenshot ? *options.screenshot : std::string();
    const std::string& path = args.positional[0];
    const std::string galleryName = args.positional.size() > 1 ? args.positional[1] : "1";

    const auto qt =
        StartQtSession(options.screenshot ? QtNeed::Drawing : QtNeed::Windows,
                       "use --screenshot DIR to draw the sheet offscreen, or --press ok|cancel "
                       "with QT_QPA_PLATFORM=offscreen to answer it at once");
    // Without a display the sheet would wait for a person who cannot see it.
    if (!options.screenshot && !options.press && !QtSessionHasDisplay())
        return HostFail("no display is available to show the sheet on; use --screenshot DIR to "
                        "draw its pictures, or --press ok|cancel to answer it at once");
    if (options.dpi)
        SetScreenDpi(options.dpi);
    // Offscreen the toolkit's screen is a small square at any resolution; the pictures put
    // popups and lists on a desktop of 1920 by 1080 pixels at 96 dpi, grown with the resolution.
    if (options.screenshot)
    {
        const int dpi = options.dpi ? options.dpi : 96;
        SetScreenSize(MulDiv(1920, dpi, 96), MulDiv(1080, dpi, 96));
    }
    CCommandProject opened;
    if (!opened.Open(args, path))
        return 1;
    CProject& project = opened.Project();
    CProject::Gallery* gallery = opened.FindGallery(galleryName);
    if (!gallery)
        return 1;
    // Made only now, so that a run that cannot draw leaves no folder behind.
    if (options.screenshot && !PrepareFolder(folder, error))
        return HostFail(error);
    CSitewrightExtension& object = *gallery->m_pObject;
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

    if (options.screenshot)
        return DrawSheetPictures(object, canvas, folder);
    ShowSheet(object, canvas, options.press);
    return SaveWhenChanged(project, path, *gallery, before);
}

const HostCommandRegistration
    kEdit({"edit",
           "edit PROJECT [GALLERY] [--press ok|cancel] [--screenshot DIR] [--dpi N] "
           "[--module PATH]\n"
           "         open a gallery's property sheet over the page; OK saves the project "
           "when the gallery changed;\n"
           "         --screenshot writes a PNG of each page and dialog into DIR and cancels",
           {},
           {"--press", "--module", "--screenshot", "--dpi"},
           RunEdit,
           {},
           // The pictures cancel the sheet themselves.
           {{{"--screenshot", "--press"}}}});
} // namespace
