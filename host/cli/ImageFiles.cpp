#include "host/cli/ImageFiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "host/site/CSitePublisher.h"

namespace
{
bool IsImageName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == "gif" || suffix == "jpg" || suffix == "jpeg" || suffix == "png" ||
           suffix == "webp";
}

// The title the Images page gives a file added with Shift held: the name after the last
// separator, cut before its last ".". A title is markup in the page, so the name is written as
// text: a file called x" onerror="... must not add a handler to every page that shows it.
CString TitleFromPath(const CString& path)
{
    CString name = path.Mid(std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/')) + 1);
    const int dot = name.ReverseFind(u'.');
    return EscapeHtml(dot >= 0 ? name.Left(dot) : name);
}
} // namespace

int CollectImages(const HostArgs& args, std::size_t first, std::vector<CString>& images)
{
    for (std::size_t i = first; i < args.positional.size(); ++i)
    {
        const QFileInfo info(QString::fromStdString(args.positional[i]));
        if (!info.isFile())
            return HostFail("the image " + args.positional[i] +
                            (info.exists() ? " is not a regular file" : " does not exist"));
        images.push_back(CString(info.absoluteFilePath().toStdU16String()));
    }
    for (const std::string& dir : args.GetAll("--images"))
    {
        // A folder that cannot be listed is named with the cause, rather than read as empty.
        std::error_code ec;
        std::filesystem::directory_iterator probe(dir, ec);
        if (ec)
            return HostFail("cannot read the image folder " + dir + ": " + ec.message());
        QDir folder(QString::fromStdString(dir));
        const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& info : files)
            if (IsImageName(info.fileName()))
                images.push_back(CString(info.absoluteFilePath().toStdU16String()));
    }
    if (images.empty())
        return HostFail(args.command + " found no image in the folders given (.gif, .jpg, "
                                       ".jpeg, .png or .webp)");
    return 0;
}

CString ImageEntryFor(const CString& path)
{
    return path + u"|" + TitleFromPath(path) + u"|||";
}
