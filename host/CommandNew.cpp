// swhost new: a project with one page and one gallery holding the given images.
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/CProject.h"
#include "host/CSettingsRecord.h"
#include "host/CSitePublisher.h"
#include "host/HostSupport.h"
#include "platform/FileSystem.h"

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

int RunNew(const HostArgs& args)
{
    if (args.positional.empty())
        return HostUsage(args, "new needs the project file");
    if (args.positional.size() == 1 && !args.Has("--images"))
        return HostUsage(args, "new needs at least one image: name the files or give --images DIR");
    const std::string path = args.positional[0];
    if (QFileInfo::exists(QString::fromStdString(path)))
        return HostFail(path + " already exists; swhost new does not replace a project");

    std::vector<CString> images;
    for (std::size_t i = 1; i < args.positional.size(); ++i)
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
        return HostFail("new found no image in the folders given (.gif, .jpg, .jpeg, .png or "
                        ".webp)");

    auto module = LoadModuleFor(args);
    if (!module)
        return 1;
    CProject project(*module);
    project.SetDefaults();
    if (const std::string* title = args.Get("--title"))
        project.m_strTitle = CString::FromUtf8(*title);
    if (const std::string* description = args.Get("--description"))
        project.m_strDescription = CString::FromUtf8(*description);
    project.m_strSiteStructure =
        u"<site>\r\n   <page name=\"index\" url=\"index.html\" />\r\n</site>\r\n";
    CProject::Gallery& gallery =
        project.AddGallery(u"gallery1", u"index.html", RECT{0, 0, 1000, 700});

    // The entries reach the object the way every setting does: through its own record.
    CSettingsRecord record = CSettingsRecord::FromBytes(StoreRecord(*gallery.m_pObject));
    CStringArray& entries =
        record.m_values[std::size_t(CSettingsRecord::IndexOf("m_arrImages"))].list;
    entries.RemoveAll();
    for (const CString& file : images)
        entries.Add(file + u"|" + TitleFromPath(file) + u"|||");
    std::string error;
    if (!LoadRecord(*gallery.m_pObject, record.ToBytes(), "of the new gallery", error) ||
        !project.SaveAsNew(path, error))
        return HostFail(error);
    std::printf("%s: one page, gallery gallery1 with %zu images\n", path.c_str(), images.size());
    return 0;
}

const HostCommandRegistration
    kNew({"new",
          "new PROJECT [--title TEXT] [--description TEXT] [--module PATH] [--] IMAGE... | "
          "--images DIR\n"
          "         a project with one page and one gallery of the images",
          {},
          {"--title", "--description", "--images", "--module"},
          RunNew,
          {"--images"},
          {{{"--images"}, 1, "IMAGE..."}}});
} // namespace
