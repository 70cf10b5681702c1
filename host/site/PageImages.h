#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the host's page tells the browser and the plugin about the pictures it published copies
// for. The gallery's markup keeps its bytes everywhere else; on the host's own page each entry's
// img names its copies, so that the browser picks the one it needs before its first request and
// knows the picture's shape before it arrives.
struct SPageGallery
{
    struct SEntry
    {
        // The file the entry names.
        std::string m_strFile;
        // As the entry gives them (UTF-8): the markup writes the title into the img's attributes
        // and, with captions, both texts as they are after it.
        std::string m_strTitle;
        std::string m_strDescription;
        // The grid copy's size; 0 when the picture has no copies (a web address, a picture that
        // has only its own address, one not published).
        int m_nWidth = 0;
        int m_nHeight = 0;
        // AVIF copies stand beside the grid and sharp JPEG copies.
        bool m_bAvif = false;
    };

    std::string m_strId;
    bool m_bCaptions = false;
    int m_nRowHeight = 0;
    // The greatest row height in pixels as the plugin reads it, 0 for none.
    double m_dMaxRowHeight = 0;
    // The space between entries, and around them (-1: the margins).
    int m_nMargins = 0;
    int m_nBorder = -1;
    // The width the gallery is laid out in at most.
    int m_nWidth = 0;
    // The entries the markup shows; the others are in the load-more list.
    std::size_t m_nShown = 0;
    // Every entry, in the gallery's order: the markup's, then the load-more list's.
    std::vector<SEntry> m_entries;
};

// The gallery's markup (with its id in place) with each entry's img that has copies given its
// copies as srcset, the grid copy's width and height, asynchronous decoding, and lazy loading and
// fetch priorities as FetchOrder gives them (with a script after the markup that loads the
// pictures of EFetch::Wide at once on a screen as wide as the gallery); with AVIF
// copies the img is wrapped in a picture with an AVIF source. The container gets the plugin's
// class, so that its entries take no room in the page before the plugin places them. An img is
// found by the exact text the markup writes for its entry, so nothing a title, a caption or a
// link holds is ever taken for one.
std::string MarkupWithCopies(const std::string& markup, const SPageGallery& gallery);

// How many of the gallery's first entries load at once: those of the gallery's first row at its
// full width, which is also about what a phone's first screen shows.
std::size_t EagerEntries(const SPageGallery& gallery);

// How the page asks for an entry's picture.
enum class EFetch
{
    Lazy,  // near the view only, after those that load at once
    Soon,  // at once, at the browser's own priority, which rises when the picture shows
    First, // at once, before all other pictures
    Wide,  // at once on a screen as wide as the gallery, where it has the largest box of the
           // first screen; lazily, as Lazy, on narrower ones
};

// How each of the gallery's first entries is fetched (those after them lazily): the first
// two of its first row first and the rest of the row at once; the widest pictures of the rows
// a wide screen shows first, one of which most often gets the largest box, at once as well.
// Lazy pictures come at a low priority, so that a phone's slow line is not shared between its
// first pictures and those beyond its screen, which Chromium loads far ahead of the view.
// Where the largest box of a wide screen's first screen would still be lazy, its entry is Wide:
// the largest paint waits for that picture, which a lazy img asks for only once the plugin has
// placed it.
std::vector<EFetch> FetchOrder(const SPageGallery& gallery);

// An entry's place in the rows the plugin lays out at the gallery's full width, in pixels from
// the container's top left.
struct SRowBox
{
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;

    bool operator==(const SRowBox&) const = default;
};

// The boxes of the gallery's first entries, the first of them that the plugin lays out at once
// (some fifteen rows), as it places them at the gallery's full width once it knows their sizes:
// up to the first entry without copies, whose size only its picture tells. None for a gallery
// without a width of its own, which is as wide as the screen.
std::vector<SRowBox> FullWidthRows(const SPageGallery& gallery);

// The page's line for the plugin: the sub-folders of the sharp and large copies and, by gallery,
// one flat list of the grid copies' widths and heights, two numbers for each entry in the
// gallery's order (0,0 for an entry without copies). "avif" is given when any entry has AVIF
// copies; an entry with copies but without them then has its width negative.
std::string CopiesLine(const std::vector<SPageGallery>& galleries);
