// The system dialogs, each behind one replaceable function.
#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <utility>

#include "platform/Resources.h"
#include "platform/ui/drawing/PlatformGdi.h"
#include "platform/ui/system/CColorDialog.h"
#include "platform/ui/system/CFileDialog.h"
#include "platform/ui/system/PlatformHooks.h"
#include "platform/ui/system/Shell.h"
#include "platform/ui/window/CWnd.h"
#include "platform/ui/window/PlatformWindow.h"

namespace
{
// An empty handler selects the built-in behaviour.
MessageBoxHandler g_messageBox;
FileDialogHandler g_fileDialog;
ColorDialogHandler g_colorDialog;
ShellOpenHandler g_shellOpen;
ModalLoopHandler g_modalLoop;
// Cleared at the start of each file or colour dialog's DoModal and read through
// CommDlgExtendedError.
DWORD g_lastDialogError = 0;

// Adds no second slash after a folder that ends in one: "/" and "a/x.txt" give "/a/x.txt", which
// the root-folder form of a multiple selection relies on.
CString JoinPath(const CString& folder, const CString& name)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] == u'/')
        return folder + name;
    return folder + u"/" + name;
}

// Goes up to the top-level window, so that a dialog belongs to the whole window even when the
// handle is that of a child control. Null gives a dialog without a parent.
QWidget* OwnerWidget(HWND owner)
{
    QWidget* w = WidgetOf(owner);
    return w ? w->window() : nullptr;
}

int DefaultMessageBox(HWND owner, const CString& text, const CString& caption, UINT type)
{
    QMessageBox box(OwnerWidget(owner));
    box.setText(ToQString(text));
    box.setWindowTitle(caption.IsEmpty() ? QApplication::applicationName() : ToQString(caption));
    // The icon and the buttons are separate bit fields of type, so each is masked out before it is
    // compared.
    switch (type & 0xF0)
    {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // exec returns the standard button that ended the box; whatever is not listed counts as OK.
    switch (box.exec())
    {
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}

// Adds to request.paths only when the dialog is accepted; a cancelled request keeps its paths as
// they were.
int DefaultFileDialog(FileDialogRequest& request)
{
    QStringList filters;
    for (const auto& [description, patterns] : request.filters)
    {
        QString p = ToQString(patterns);
        // The toolkit expects the patterns in parentheses, separated by spaces: "Images" with
        // "*.gif;*.jpg" becomes "Images (*.gif *.jpg)".
        p.replace(u';', u' ');
        filters << ToQString(description) + " (" + p.trimmed() + ")";
    }
    QFileDialog dialog(OwnerWidget(request.owner), ToQString(request.title));
    dialog.setNameFilters(filters);
    // The index counts from 1; one out of range leaves the dialog's own choice of filter.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Saving must accept a name that does not exist yet, while opening asks for existing files.
    dialog.setFileMode(!request.open         ? QFileDialog::AnyFile
                       : request.multiSelect ? QFileDialog::ExistingFiles
                                             : QFileDialog::ExistingFile);
    if (!request.defaultExtension.IsEmpty())
        dialog.setDefaultSuffix(ToQString(request.defaultExtension));
    if (!request.initialName.IsEmpty())
        dialog.selectFile(ToQString(request.initialName));
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    for (const QString& f : dialog.selectedFiles())
        request.paths.push_back(FromQString(f));
    return IDOK;
}
} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(g_messageBox, std::move(handler));
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    return std::exchange(g_fileDialog, std::move(handler));
}

ColorDialogHandler SetColorDialogHandler(ColorDialogHandler handler)
{
    return std::exchange(g_colorDialog, std::move(handler));
}

ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler)
{
    return std::exchange(g_shellOpen, std::move(handler));
}

ModalLoopHandler SetModalLoopHandler(ModalLoopHandler handler)
{
    return std::exchange(g_modalLoop, std::move(handler));
}

// The reference is to the stored handler itself, so a later SetModalLoopHandler changes what the
// caller sees through it.
const ModalLoopHandler& GetModalLoopHandler()
{
    return g_modalLoop;
}

int AfxMessageBox(LPCWSTR text, UINT type)
{
    return AfxMessageBoxOwned(GetActiveWindow(), text, nullptr, type);
}

int AfxMessageBoxOwned(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    const CString t(text);
    const CString c(caption);
    if (g_messageBox)
        return g_messageBox(owner, t, c, type);
    return DefaultMessageBox(owner, t, c, type);
}

// Uses just the verb and the file. As with the Windows function, a result above 32 means success
// and a smaller one is an error code.
INT_PTR ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, int)
{
    const CString v(verb ? verb : u"open");
    const CString f(file);
    // SE_ERR_NOASSOC for verbs other than opening, ERROR_FILE_NOT_FOUND for a missing name.
    if (v.CompareNoCase(u"open") != 0)
        return 31;
    if (f.IsEmpty())
        return 2;
    BOOL ok = FALSE;
    if (g_shellOpen)
        ok = g_shellOpen(v, f);
    else
    {
        const QString path = ToQString(f);
        // Text with "://" is parsed as a URL. Anything else is taken as a local path, so that
        // characters such as # or % stay part of the file name.
        const QUrl url = path.contains(u"://") ? QUrl(path) : QUrl::fromLocalFile(path);
        ok = QDesktopServices::openUrl(url);
    }
    return ok ? 42 : 2;
}

// Read it before the next file or colour dialog runs, since that one clears it. It can be nonzero
// even though DoModal returned IDOK.
DWORD CommDlgExtendedError()
{
    return g_lastDialogError;
}

// "Images|*.gif|All|*.*||" splits into Images, *.gif, All, *.* and an empty piece, which gives two
// pairs.
std::vector<std::pair<CString, CString>> ParseFileDialogFilter(LPCWSTR filter)
{
    std::vector<std::pair<CString, CString>> out;
    const CString f(filter);
    std::vector<CString> parts;
    int start = 0;
    for (int i = 0; i < f.GetLength(); ++i)
        if (f[i] == u'|')
        {
            parts.push_back(f.Mid(start, i - start));
            start = i + 1;
        }
    // A trailing piece without its bar still counts; empty pieces end the list.
    if (start < f.GetLength())
        parts.push_back(f.Mid(start));
    // Takes pieces two at a time; a last description without patterns is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
    {
        if (parts[i].IsEmpty())
            break;
        out.emplace_back(parts[i], parts[i + 1]);
    }
    return out;
}

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt, LPCWSTR fileName, DWORD flags,
                         LPCWSTR filter, CWnd* parent, DWORD, BOOL)
    : m_bOpen(openFileDialog), m_strFilter(filter), m_strDefExt(defaultExt)
{
    // The name is cut to 259 characters, so the zero fill leaves at least one terminator in the
    // 260.
    m_buffer.assign(260, 0);
    const CString name(fileName);
    std::copy(name.GetString(), name.GetString() + std::min(name.GetLength(), 259),
              m_buffer.begin());
    // m_ofn points into this object's own buffer and strings, which is why the class cannot be
    // copied and why those members must not be reallocated while the pointers are in use.
    m_ofn.lpstrFile = m_buffer.data();
    m_ofn.nMaxFile = DWORD(m_buffer.size());
    m_ofn.Flags = flags | OFN_EXPLORER;
    m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
    m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : m_strDefExt.GetString();
    m_ofn.lpstrFilter = m_strFilter.IsEmpty() ? nullptr : m_strFilter.GetString();
}

CFileDialog::~CFileDialog() = default;

// Turns m_ofn into a request, has the handler or the built-in dialog answer it, then packs the
// chosen paths into the caller's buffer. m_ofn is read here and not in the constructor, so changes
// made through GetOFN before the call count.
INT_PTR CFileDialog::DoModal()
{
    g_lastDialogError = 0;
    FileDialogRequest request;
    request.open = m_bOpen;
    request.multiSelect = (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0;
    request.owner = m_ofn.hwndOwner;
    request.title =
        m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle) : CString(m_bOpen ? u"Open" : u"Save As");
    request.defaultExtension = CString(m_ofn.lpstrDefExt);
    // The caller's buffer need not hold a terminator; only its nMaxFile characters are read.
    if (m_ofn.lpstrFile && m_ofn.nMaxFile > 0)
    {
        const WCHAR* end = std::find(m_ofn.lpstrFile, m_ofn.lpstrFile + m_ofn.nMaxFile, u'\0');
        request.initialName = CString(m_ofn.lpstrFile, int(end - m_ofn.lpstrFile));
    }
    request.flags = m_ofn.Flags;
    request.filters = ParseFileDialogFilter(m_ofn.lpstrFilter);
    request.filterIndex = int(m_ofn.nFilterIndex);
    const int result = g_fileDialog ? g_fileDialog(request) : DefaultFileDialog(request);
    // An OK without a path is treated as a cancel, so the code below can rely on paths[0].
    if (result != IDOK || request.paths.empty())
        return IDCANCEL;
    // A handler may answer with more paths than were asked for; the first one counts.
    if (!request.multiSelect)
        request.paths.resize(1);
    // The buffer's form: a single full path, or the folder followed by the names.
    std::u16string packed;
    if (request.paths.size() == 1)
        packed = request.paths[0].Str() + u'\0';
    else
    {
        // The first path supplies the folder the others are compared with. "/a/x.gif" and
        // "/a/y.gif" are packed as "/a", "x.gif", "y.gif", each with its NUL. A file directly
        // under the root yields an empty folder and so takes the root form.
        CString folder = request.paths[0];
        const int slash = folder.ReverseFind(u'/');
        folder = slash >= 0 ? folder.Left(slash) : CString();
        bool sameFolder = !folder.IsEmpty();
        for (const CString& p : request.paths)
        {
            const int s = p.ReverseFind(u'/');
            sameFolder = sameFolder && s >= 0 && p.Left(s) == folder;
        }
        // Files from several folders are named from the root folder.
        packed = (sameFolder ? folder.Str() : std::u16string(u"/")) + u'\0';
        for (const CString& p : request.paths)
        {
            // From different folders, "/a/x.gif" and "/b/y.gif" become "/", "a/x.gif", "b/y.gif".
            // The leading slash is dropped because JoinPath supplies it from the folder.
            CString name = sameFolder ? p.Mid(p.ReverseFind(u'/') + 1) : p;
            if (!sameFolder && !name.IsEmpty() && name[0] == u'/')
                name = name.Mid(1);
            packed += name.Str() + u'\0';
        }
    }
    // Ends the list. A single path gets this second NUL too, and GetPathName and GetNextPathName
    // tell the two forms apart by it.
    packed += u'\0';
    // The size includes the terminators: the 8 characters of "/a/b.gif" need a buffer of 10.
    if (!m_ofn.lpstrFile || packed.size() > m_ofn.nMaxFile)
    {
        // The names do not fit: the dialog still closes with OK, the buffer holds nothing and the
        // error says why, so the caller can tell the user.
        if (m_ofn.lpstrFile && m_ofn.nMaxFile >= 2)
            m_ofn.lpstrFile[0] = m_ofn.lpstrFile[1] = 0;
        g_lastDialogError = FNERR_BUFFERTOOSMALL;
        return IDOK;
    }
    std::copy(packed.begin(), packed.end(), m_ofn.lpstrFile);
    return IDOK;
}

// Works on the buffer, so before DoModal it returns the initial name. After a multiple selection
// it returns the first file's full path, not the folder.
CString CFileDialog::GetPathName() const
{
    if (!m_ofn.lpstrFile)
        return CString();
    const CString first(m_ofn.lpstrFile);
    const WCHAR* second = m_ofn.lpstrFile + first.GetLength() + 1;
    // The bound is tested before second is read, since the first string may fill the buffer up to
    // its end.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) &&
        std::size_t(first.GetLength() + 1) < m_ofn.nMaxFile && *second)
        return JoinPath(first, CString(second));
    return first;
}

CString CFileDialog::GetFileName() const
{
    const CString path = GetPathName();
    // ReverseFind gives -1 when there is no slash, and then Mid(0) returns the whole name.
    return path.Mid(path.ReverseFind(u'/') + 1);
}

// The position is a pointer into the buffer, so the buffer must stay in place and unchanged while
// the names are read. An empty buffer gives null, which ends a caller's loop before it starts.
POSITION CFileDialog::GetStartPosition() const
{
    if (!m_ofn.lpstrFile || !m_ofn.lpstrFile[0])
        return nullptr;
    return reinterpret_cast<POSITION>(const_cast<WCHAR*>(m_ofn.lpstrFile));
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    if (!pos || !m_ofn.lpstrFile)
        return CString();
    const WCHAR* buffer = m_ofn.lpstrFile;
    const WCHAR* p = reinterpret_cast<const WCHAR*>(pos);
    const CString folder(buffer);
    const WCHAR* afterFolder = buffer + folder.GetLength() + 1;
    const bool multi = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && *afterFolder;
    // A single file is already a full path: return it and end the iteration.
    if (!multi)
    {
        pos = nullptr;
        return folder;
    }
    // The start position points at the folder, which is no file itself, so the first call steps on
    // to the first name.
    if (p == buffer)
        p = afterFolder;
    const CString name(p);
    const WCHAR* next = p + name.GetLength() + 1;
    // An empty string after this name is the end of the list. For "/a", "x.gif", "y.gif" the calls
    // return "/a/x.gif" and then "/a/y.gif", the second one setting pos to null.
    pos = *next ? reinterpret_cast<POSITION>(const_cast<WCHAR*>(next)) : nullptr;
    return JoinPath(folder, name);
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent)
    : m_dwFlags(flags), m_clrInitial(initial), m_clrResult(initial),
      m_hWndOwner(parent ? parent->m_hWnd : nullptr)
{
}

INT_PTR CColorDialog::DoModal()
{
    g_lastDialogError = 0;
    HWND owner = m_hWndOwner;
    // Starts as the initial colour, so a handler that returns IDOK without choosing keeps it.
    COLORREF chosen = m_clrInitial;
    int result = IDCANCEL;
    if (g_colorDialog)
        result = g_colorDialog(owner, m_clrInitial, m_dwFlags, chosen);
    else
    {
        const QColor c = QColorDialog::getColor(ToQColor(m_clrInitial), OwnerWidget(owner));
        // The toolkit reports a cancelled dialog as an invalid colour.
        if (c.isValid())
        {
            chosen = FromQColor(c);
            result = IDOK;
        }
    }
    // Keeps the three colour bytes and drops the top one, which a handler may have filled.
    if (result == IDOK)
        m_clrResult = chosen & 0x00FFFFFF;
    return result;
}
