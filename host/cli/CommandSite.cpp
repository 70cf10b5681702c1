// swhost add-page, remove-page, add-gallery, remove-gallery, add-images, remove-images,
// move-images: a site of several pages and galleries, built and changed as an author does it.
// Each command checks its words before it reads the project, and what it asks against the
// project before it changes anything; the project is then saved whole, as set saves it.
#include <algorithm>
#include <cstdio>

#include "host/cli/CCommandProject.h"
#include "host/cli/ImageFiles.h"
#include "host/project/CSettingsRecord.h"
#include "host/project/HostSupport.h"

namespace
{
// Where a new gallery goes: the width of `new`'s gallery, and as high, below the galleries
// already on its page, which the page shows top to bottom.
constexpr int kGalleryWidth = 1000;
// RunAddGallery uses this both for the new rectangle and for the check that the rectangle still
// fits on the page.
constexpr int kGalleryHeight = 700;

// An empty list reads "none", so that a message ending in the list is still a whole sentence.
std::string ListOf(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

// The page of that url, or false once the reason (with the site's pages) has been printed.
bool FindPage(CCommandProject& opened, const std::string& url)
{
    std::vector<CProjectPage> pages;
    std::string error;
    if (!opened.Project().GetPages(pages, error))
    {
        HostFail(error);
        return false;
    }
    std::vector<std::string> urls;
    for (const CProjectPage& page : pages)
    {
        // The comparison is exact, capitals included.
        if (page.m_strUrl.ToUtf8() == url)
            return true;
        // Gathered only for the message below, which is reached only when no page matched, so the
        // list is complete there.
        urls.push_back(page.m_strUrl.ToUtf8());
    }
    HostFail(opened.Path() + " has no page \"" + url + "\"; its pages are " + ListOf(urls));
    return false;
}

// The ids come in project order; the result is empty when no gallery names that url, which is what
// lets RunRemovePage go on.
std::vector<std::string> GalleriesOn(const CProject& project, const CString& url)
{
    std::vector<std::string> ids;
    for (const CProject::Gallery& g : project.m_galleries)
        if (g.m_strPage == url)
            ids.push_back(g.m_strId.ToUtf8());
    return ids;
}

// The gallery's image list, changed through the object's own record as `set` changes it.
CStringArray& ImageList(CSettingsRecord& record)
{
    // The reference points into the record passed in, so it lives no longer than that record, and
    // a change to it reaches the gallery only through StoreImageList. The field name must exist:
    // IndexOf gives a negative number for an unknown one.
    return record.m_values[std::size_t(CSettingsRecord::IndexOf("m_arrImages"))].list;
}

// Adds a plain "s" for every number but 1, so what must be a word with a regular plural: "1
// image", "0 images".
std::string Count(std::size_t n, const std::string& what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// ReverseFind gives -1 when the sign is absent, so a bare name starts at 0 and comes back whole.
// With both separators the later one counts: in "a/b\c.jpg" they stand at 1 and 3, and the name
// starts at 4.
CString FileNameOf(const CString& path)
{
    return path.Mid(std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/')) + 1);
}

// Every picture is published under its file name in its kind's folder, so two different files of
// one name (IMG_0001.jpg from two cameras) would leave the site one of them, shown for both.
// The change is still made, since the author may rename a file before publishing.
void WarnOfSharedNames(const CProject& project, const std::vector<CString>& images)
{
    // Covers the galleries of all pages. The callers store the new pictures first, so two new
    // files of one name are also found, and each of them is warned about.
    std::vector<std::pair<CString, std::string>> files;
    for (const CProject::Gallery& g : project.m_galleries)
    {
        CSettingsRecord record = CSettingsRecord::FromBytes(StoreRecord(*g.m_pObject));
        for (const CString& entry : ImageList(record))
        {
            CString file;
            AfxExtractSubString(file, entry, 0, u'|');
            files.emplace_back(file, g.m_strId.ToUtf8());
        }
    }
    for (const CString& image : images)
    {
        // An entry with the very same path is passed over: one file shown in two galleries is no
        // clash. Only the first clash is reported for each image.
        const auto other =
            std::find_if(files.begin(), files.end(),
                         [&](const auto& f)
                         { return f.first != image && FileNameOf(f.first) == FileNameOf(image); });
        if (other != files.end())
            std::fprintf(stderr,
                         "swhost: warning: %s has the file name of %s (gallery %s): the site "
                         "holds one file of that name, which both would show\n",
                         image.ToUtf8().c_str(), other->first.ToUtf8().c_str(),
                         other->second.c_str());
    }
}

// The one place where the commands of this file write the project. Until then their changes exist
// in memory only, which is why an earlier return can say that nothing was changed. The result is
// the command's exit status.
int Save(CCommandProject& opened, const std::string& done)
{
    std::string error;
    if (!opened.Project().Save(opened.Path(), error))
        return HostFail(error + "; " + opened.Path() + " is unchanged");
    std::printf("%s: %s\n", opened.Path().c_str(), done.c_str());
    return 0;
}

// The url and the name are checked before the project is opened; what depends on the project is
// left to AddPage, whose reason is passed on.
int RunAddPage(const HostArgs& args)
{
    if (args.positional.size() != 2)
        return HostUsage(args, "add-page needs the project file and the page's url");
    const std::string& url = args.positional[1];
    if (const char* why = WhyNotPageUrl(url))
        return HostUsage(args, "\"" + url + "\" cannot be a page's url: " + why);
    // The page's name is what the page picker shows and the page's title: by default the url
    // without its extension, as `new` names its page.
    const std::string* title = args.Get("--title");
    // "about.html" gives the name "about". A name from --title and one made from the url go
    // through the same check below.
    const CString name = CString::FromUtf8(title ? *title : url.substr(0, url.rfind('.')));
    if (const char* why = WhyNotPageName(name))
        return HostUsage(args, "\"" + name.ToUtf8() + "\" cannot be a page's name: " + why);

    CCommandProject opened;
    if (!opened.Open(args, args.positional[0]))
        return 1;
    std::string error;
    if (!opened.Project().AddPage(CProjectPage{name, CString::FromUtf8(url)}, error))
        return HostFail(error + "; nothing was changed");
    return Save(opened, "page " + url + " added");
}

int RunRemovePage(const HostArgs& args)
{
    if (args.positional.size() != 2)
        return HostUsage(args, "remove-page needs the project file and the page's url");
    const std::string& url = args.positional[1];
    CCommandProject opened;
    // The order matters: FindPage reads the project that Open has just loaded. FindPage prints its
    // own reason, so only the status is left to return.
    if (!opened.Open(args, args.positional[0]) || !FindPage(opened, url))
        return 1;
    // A gallery without its page would never be published: its pictures would be lost from the
    // site without a word.
    const std::vector<std::string> held = GalleriesOn(opened.Project(), CString::FromUtf8(url));
    if (!held.empty())
        return HostFail("the page " + url + " holds " +
                        (held.size() == 1 ? "the gallery " : "the galleries ") + ListOf(held) +
                        "; remove them first (swhost remove-gallery); nothing was changed");
    std::string error;
    if (!opened.Project().RemovePage(CString::FromUtf8(url), error))
        return HostFail(error + "; nothing was changed");
    return Save(opened, "page " + url + " removed");
}

// The project and the gallery the first two words name; null once the reason has been printed.
CProject::Gallery* OpenGallery(CCommandProject& opened, const HostArgs& args)
{
    // The caller must have checked that there are two words. The pointer leads into the project
    // that opened holds: it is valid only while opened lives and no gallery is added or removed.
    return opened.Open(args, args.positional[0]) ? opened.FindGallery(args.positional[1]) : nullptr;
}

// The first of gallery1, gallery2, ... that no gallery has.
CString FreeGalleryId(const CProject& project)
{
    // The search starts one past the number of galleries, so it does not look for gaps: beside
    // gallery1 and gallery3 it finds gallery3 taken and gives gallery4. It must end, since
    // finitely many galleries can block only as many ids.
    for (std::size_t n = project.m_galleries.size() + 1;; ++n)
    {
        const CString id = CString::FromUtf8("gallery" + std::to_string(n));
        if (std::none_of(project.m_galleries.begin(), project.m_galleries.end(),
                         [&](const CProject::Gallery& g) { return g.m_strId == id; }))
            return id;
    }
}

// Puts the whole changed record back into the gallery's object, the other settings along with the
// list. This touches memory only; the project file changes in Save.
bool StoreImageList(CProject::Gallery& gallery, const CSettingsRecord& record, std::string& error)
{
    return LoadRecord(*gallery.m_pObject, record.ToBytes(),
                      "of gallery " + gallery.m_strId.ToUtf8(), error);
}

// What a command that adds pictures lacks: the project and where they go, then a picture.
std::string MissingWords(const HostArgs& args, const std::string& where)
{
    // The tests go from the first missing word to the last, so the message names what to type
    // next. An empty result means that enough was given; whether the images can be used is for
    // CollectImages to say.
    if (args.positional.size() < 2)
        return args.command + " needs the project file and " + where;
    if (args.positional.size() == 2 && !args.Has("--images"))
        return args.command + " needs at least one image: name the files or give --images DIR";
    return {};
}

// Goes from cheap to costly: the options, then the image files, then the project, and last the
// checks that need the project. The gallery is added only after all of these have passed.
int RunAddGallery(const HostArgs& args)
{
    if (const std::string why = MissingWords(args, "the page's url"); !why.empty())
        return HostUsage(args, why);
    const std::string* id = args.Get("--id");
    // The gallery's script names its variables after the id, so a "-" that an element id could
    // hold would end the name.
    if (id && (!IsValidObjectId(*id) || id->find('-') != std::string::npos))
        return HostUsage(args, "\"" + *id +
                                   "\" cannot be a gallery's id: a letter, then up to 63 "
                                   "letters, digits or _");
    // Stays at the default when --width is absent, since the option is then not read at all.
    int width = kGalleryWidth;
    if (const std::string* w = args.Get("--width");
        w && !ReadWholeNumberOption(*w, 100, 10000, width))
        return HostUsage(args, "--width takes the gallery's width in pixels, 100 to 10000, not \"" +
                                   *w + "\"");
    const std::string& url = args.positional[1];
    std::vector<CString> images;
    // Words 0 and 1 are the project and the page, so the images start at word 2. A status other
    // than 0 is handed on as the command's own.
    if (const int status = CollectImages(args, 2, images))
        return status;

    CCommandProject opened;
    if (!opened.Open(args, args.positional[0]) || !FindPage(opened, url))
        return 1;
    CProject& project = opened.Project();
    const CString galleryId = id ? CString::FromUtf8(*id) : FreeGalleryId(project);
    // Becomes the lowest bottom edge among the page's galleries, and stays 0 on a page without
    // any: with galleries ending at 700 and 1400, the new one spans 1400 to 2100. The same loop
    // checks the id against the galleries of all pages, not only this one.
    int top = 0;
    for (const CProject::Gallery& g : project.m_galleries)
    {
        if (g.m_strId == galleryId)
            return HostFail(opened.Path() + " has a gallery \"" + galleryId.ToUtf8() +
                            "\" already; nothing was changed");
        if (g.m_strPage.ToUtf8() == url)
            top = std::max(top, int(g.m_rcObject.bottom));
    }
    // Keeps the new bottom edge at 1000000 or less: 999300 is the last top that passes. Comparing
    // before adding also keeps the sum below from overflowing.
    if (top > 1000000 - kGalleryHeight)
        return HostFail("the page " + url +
                        " has no room below its galleries; nothing was changed");
    CProject::Gallery& gallery = project.AddGallery(galleryId, CString::FromUtf8(url),
                                                    RECT{0, top, width, top + kGalleryHeight});
    // Starting from the new object's own record keeps the values it begins with for all other
    // settings; only the image list is replaced.
    CSettingsRecord record = CSettingsRecord::FromBytes(StoreRecord(*gallery.m_pObject));
    ImageList(record).RemoveAll();
    for (const CString& file : images)
        ImageList(record).Add(ImageEntryFor(file));
    std::string error;
    // The new gallery is already in the project in memory, but the return comes before Save, so
    // the file does not get it.
    if (!StoreImageList(gallery, record, error))
        return HostFail(error + "; nothing was changed");
    WarnOfSharedNames(project, images);
    return Save(opened, "gallery " + galleryId.ToUtf8() + " with " + Count(images.size(), "image") +
                            " added to " + url);
}

int RunRemoveGallery(const HostArgs& args)
{
    if (args.positional.size() != 2)
        return HostUsage(args, "remove-gallery needs the project file and the gallery");
    CCommandProject opened;
    CProject::Gallery* gallery = OpenGallery(opened, args);
    if (!gallery)
        return 1;
    // Copied before the erase: gallery points into the very vector that changes, so it must not be
    // read afterwards.
    const std::string id = gallery->m_strId.ToUtf8();
    auto& galleries = opened.Project().m_galleries;
    // The pointer's distance from the start of the vector is the gallery's index, which saves a
    // second search by id.
    galleries.erase(galleries.begin() + (gallery - galleries.data()));
    return Save(opened, "gallery " + id + " removed");
}

// Pictures by their numbers in the gallery's list, counted from 1 as `show` numbers them: "4"
// or a run "4-7".
struct PictureRun
{
    // Both ends belong to the run. ReadPictureRuns lets a run through only when 1 <= first <=
    // last, and PicturesNamed relies on that.
    int first = 0;
    int last = 0;
};

// Reads the words from position from to the end and stops at the first bad one; why is set exactly
// when the result is false. Runs may overlap or repeat, which PicturesNamed sorts out.
bool ReadPictureRuns(const HostArgs& args, std::size_t from, std::vector<PictureRun>& runs,
                     std::string& why)
{
    for (std::size_t i = from; i < args.positional.size(); ++i)
    {
        const std::string& word = args.positional[i];
        // Searching from position 1 leaves a leading "-" with the number, so "-4" is read as one
        // word and refused as out of range. "4-7" splits at 1 into 4 and 7.
        const std::size_t dash = word.find('-', 1);
        PictureRun run;
        const bool read =
            dash == std::string::npos
                ? ReadWholeNumberOption(word, 1, 1000000, run.first)
                : ReadWholeNumberOption(word.substr(0, dash), 1, 1000000, run.first) &&
                      ReadWholeNumberOption(word.substr(dash + 1), 1, 1000000, run.last);
        // A single number is a run of one; without this last would stay 0 and the test below would
        // refuse it.
        if (dash == std::string::npos)
            run.last = run.first;
        // A backward run such as "7-4" is refused, not turned round.
        if (!read || run.last < run.first)
        {
            why = "\"" + word +
                  "\" names no pictures: give their numbers from 1, as show lists "
                  "them (4, or 4-7)";
            return false;
        }
        runs.push_back(run);
    }
    if (runs.empty())
        why = args.command + " needs the numbers of the pictures (4, or 4-7)";
    return !runs.empty();
}

// The list positions the runs name, from 0, in list order and each once; false once the reason
// has been printed when a number lies past the list's end.
bool PicturesNamed(const std::vector<PictureRun>& runs, int count, const std::string& gallery,
                   std::vector<bool>& named)
{
    // One flag per picture, so "4-7 5" names four pictures, not five, and the order of the words
    // is lost: "7 4" still yields picture 4 before picture 7.
    named.assign(std::size_t(count), false);
    for (const PictureRun& run : runs)
    {
        // Checking last is enough, since first is at least 1 and not above it; every index k - 1
        // below then lies inside the list.
        if (run.last > count)
        {
            HostFail("gallery " + gallery + " has " + std::to_string(count) +
                     " pictures, no picture " + std::to_string(run.last) + "; nothing was changed");
            return false;
        }
        for (int k = run.first; k <= run.last; ++k)
            named[std::size_t(k - 1)] = true;
    }
    return true;
}

int RunAddImages(const HostArgs& args)
{
    if (const std::string why = MissingWords(args, "the gallery"); !why.empty())
        return HostUsage(args, why);
    // 0 means that --at was not given; the option itself cannot be 0, as its range starts at 1.
    int at = 0;
    if (const std::string* text = args.Get("--at");
        text && !ReadWholeNumberOption(*text, 1, 1000000, at))
        return HostUsage(args, "--at takes the number the first new picture gets, from 1, not \"" +
                                   *text + "\"");
    std::vector<CString> images;
    if (const int status = CollectImages(args, 2, images))
        return status;

    CCommandProject opened;
    CProject::Gallery* gallery = OpenGallery(opened, args);
    if (!gallery)
        return 1;
    CSettingsRecord record = CSettingsRecord::FromBytes(StoreRecord(*gallery->m_pObject));
    CStringArray& list = ImageList(record);
    const int count = list.GetSize();
    if (at == 0)
        at = count + 1;
    // count + 1 is allowed and means the end of the list; a larger number would leave a gap.
    if (at > count + 1)
        return HostFail("gallery " + gallery->m_strId.ToUtf8() + " has " + std::to_string(count) +
                        " pictures: --at takes 1 to " + std::to_string(count + 1) +
                        "; nothing was changed");
    // Built apart, because the old list is still read while the new one grows. With three
    // pictures, two new ones and --at 2, place 0 takes old 0, places 1 and 2 take new 0 and 1, and
    // places 3 and 4 take old 1 and 2.
    CStringArray changed;
    for (int i = 0; i < count + int(images.size()); ++i)
        changed.Add(i < at - 1 ? list[i]
                    : i < at - 1 + int(images.size())
                        ? ImageEntryFor(images[std::size_t(i - at + 1)])
                        : list[i - int(images.size())]);
    // list refers into record, so this copy is what StoreImageList then writes back; it also makes
    // GetSize give the new total in the message below.
    list.Copy(changed);
    std::string error;
    if (!StoreImageList(*gallery, record, error))
        return HostFail(error + "; nothing was changed");
    WarnOfSharedNames(opened.Project(), images);
    return Save(opened, Count(images.size(), "image") + " added to gallery " +
                            gallery->m_strId.ToUtf8() + " (now " + std::to_string(list.GetSize()) +
                            ")");
}

// remove-images and move-images: the pictures named are taken out of the list; move-images puts
// them back, in their order, so that the first of them gets the number --to gives.
int RunTakeImages(const HostArgs& args, bool move)
{
    if (args.positional.size() < 2)
        return HostUsage(args, args.command + " needs the project file and the gallery");
    std::vector<PictureRun> runs;
    std::string why;
    if (!ReadPictureRuns(args, 2, runs, why))
        return HostUsage(args, why);
    int to = 0;
    const std::string* text = args.Get("--to");
    if (move && !text)
        return HostUsage(args, "move-images needs --to N, the number the first picture moved gets");
    // text is not null here when move is set, because the test above has returned otherwise. For a
    // removal to stays 0 and is not used.
    if (move && !ReadWholeNumberOption(*text, 1, 1000000, to))
        return HostUsage(args,
                         "--to takes the number the first picture moved gets, from 1, not \"" +
                             *text + "\"");

    CCommandProject opened;
    CProject::Gallery* gallery = OpenGallery(opened, args);
    if (!gallery)
        return 1;
    const std::string id = gallery->m_strId.ToUtf8();
    CSettingsRecord record = CSettingsRecord::FromBytes(StoreRecord(*gallery->m_pObject));
    CStringArray& list = ImageList(record);
    std::vector<bool> named;
    // PicturesNamed has printed its reason already, so only the status is returned.
    if (!PicturesNamed(runs, list.GetSize(), id, named))
        return 1;
    CStringArray kept, taken;
    // One pass splits the list in two; both parts keep their order, and each picture lands in
    // exactly one of them.
    for (int i = 0; i < list.GetSize(); ++i)
        (named[std::size_t(i)] ? taken : kept).Add(list[i]);
    // The limit counts the pictures that stay, not the whole list: moving 2 of 5 leaves 3, so --to
    // goes up to 4, which puts the two at the end as numbers 4 and 5.
    if (move && to > kept.GetSize() + 1)
        return HostFail("gallery " + id + " keeps " + std::to_string(kept.GetSize()) +
                        " other pictures: --to takes 1 to " + std::to_string(kept.GetSize() + 1) +
                        "; nothing was changed");
    list.RemoveAll();
    // Runs one step past the last kept picture, so that the taken ones can also go to the end.
    // Moving 2-3 of A B C D E with --to 3 keeps A D E: A and D are added, then B C, then E, and B
    // is number 3. A removal just leaves the taken ones out, and may leave the list empty.
    for (int i = 0; i <= kept.GetSize(); ++i)
    {
        if (move && i == to - 1)
            list.Append(taken);
        if (i < kept.GetSize())
            list.Add(kept[i]);
    }
    std::string error;
    if (!StoreImageList(*gallery, record, error))
        return HostFail(error + "; nothing was changed");
    // Counts the pictures taken, not the words given, so overlapping runs do not raise the number.
    return Save(opened, Count(std::size_t(taken.GetSize()), "picture") + " of gallery " + id +
                            (move ? " moved to " + std::to_string(to) : std::string(" removed")) +
                            " (now " + std::to_string(list.GetSize()) + ")");
}

const HostCommandRegistration kAddPage({"add-page",
                                        "add-page PROJECT URL [--title TEXT] [--module PATH]\n"
                                        "         add a page (URL a file name ending in .html)",
                                        {},
                                        {"--title", "--module"},
                                        RunAddPage});
const HostCommandRegistration kRemovePage({"remove-page",
                                           "remove-page PROJECT URL [--module PATH]\n"
                                           "         remove a page that holds no gallery",
                                           {},
                                           {"--module"},
                                           RunRemovePage});
const HostCommandRegistration
    kAddGallery({"add-gallery",
                 "add-gallery PROJECT URL [--id ID] [--width N] [--module PATH] [--] IMAGE... | "
                 "--images DIR\n"
                 "         add a gallery of the images below the galleries of the page URL",
                 {},
                 {"--id", "--width", "--images", "--module"},
                 RunAddGallery});
const HostCommandRegistration kRemoveGallery({"remove-gallery",
                                              "remove-gallery PROJECT GALLERY [--module PATH]\n"
                                              "         remove a gallery from its page",
                                              {},
                                              {"--module"},
                                              RunRemoveGallery});
const HostCommandRegistration
    kAddImages({"add-images",
                "add-images PROJECT GALLERY [--at N] [--module PATH] [--] IMAGE... | --images "
                "DIR\n"
                "         add pictures to a gallery, at the end or from number N on",
                {},
                {"--at", "--images", "--module"},
                RunAddImages});
// The lambda fixes move to false; RunTakeImages takes two arguments and so cannot be registered
// directly.
const HostCommandRegistration
    kRemoveImages({"remove-images",
                   "remove-images PROJECT GALLERY N|N-M... [--module PATH]\n"
                   "         remove pictures by their numbers in show's list",
                   {},
                   {"--module"},
                   [](const HostArgs& args) { return RunTakeImages(args, false); }});
// Only here is --to among the options, and RunTakeImages insists on it when move is true.
const HostCommandRegistration
    kMoveImages({"move-images",
                 "move-images PROJECT GALLERY N|N-M... --to K [--module PATH]\n"
                 "         move pictures so that the first of them becomes number K",
                 {},
                 {"--to", "--module"},
                 [](const HostArgs& args) { return RunTakeImages(args, true); }});
} // namespace
