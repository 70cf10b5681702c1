// swhost new: a project with one page and one gallery holding the given images.
#include <QFileInfo>
#include <cstdio>

#include "host/cli/CCommandProject.h"
#include "host/cli/ImageFiles.h"
#include "host/project/CProject.h"
#include "host/project/CSettingsRecord.h"
#include "host/project/HostSupport.h"
#include "platform/FileSystem.h"

namespace
{
// Builds a project in memory with one page and one gallery, puts the given images into the
// gallery's settings record and saves the result under a new path. The record is taken from the
// gallery's object, changed and loaded back, so the object must exist before the images can be
// set. Arguments, the target path and the images are dealt with before the module is loaded, so a
// wrong call ends early.
int RunNew(const HostArgs& args)
{
    if (args.positional.empty())
        return HostUsage(args, "new needs the project file");
    // One positional is the project alone: "new p" is refused, while "new p --images DIR" goes on.
    if (args.positional.size() == 1 && !args.Has("--images"))
        return HostUsage(args, "new needs at least one image: name the files or give --images DIR");
    const std::string path = args.positional[0];
    if (QFileInfo::exists(QString::fromStdString(path)))
        return HostFail(path + " already exists; swhost new does not replace a project");

    std::vector<CString> images;
    // The images start at index 1, after the project; a status other than 0 ends the command and
    // becomes its exit code.
    if (const int status = CollectImages(args, 1, images))
        return status;

    auto module = LoadModuleFor(args);
    if (!module)
        return 1;
    CProject project(*module);
    project.SetDefaults();
    if (const std::string* title = args.Get("--title"))
        project.m_strTitle = CString::FromUtf8(*title);
    if (const std::string* description = args.Get("--description"))
        project.m_strDescription = CString::FromUtf8(*description);
    // The url here is the same index.html that AddGallery gets below; change both together.
    project.m_strSiteStructure =
        u"<site>\r\n   <page name=\"index\" url=\"index.html\" />\r\n</site>\r\n";
    CProject::Gallery& gallery =
        project.AddGallery(u"gallery1", u"index.html", RECT{0, 0, 1000, 700});

    // The entries reach the object the way every setting does: through its own record.
    CSettingsRecord record = CSettingsRecord::FromBytes(StoreRecord(*gallery.m_pObject));
    // A reference into the record, so what is added here is part of what ToBytes gives below.
    CStringArray& entries =
        record.m_values[std::size_t(CSettingsRecord::IndexOf("m_arrImages"))].list;
    // Whatever list a new object starts with is dropped, so that only the given images remain.
    entries.RemoveAll();
    for (const CString& file : images)
        entries.Add(ImageEntryFor(file));
    std::string error;
    // When the record does not load, the || skips SaveAsNew and no project is saved; either call
    // leaves its reason in error.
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
