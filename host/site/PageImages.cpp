#include "host/site/PageImages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "host/webimage/CWebImagePublisher.h"
#include "host/webimage/RowHeight.h"

namespace
{
// The first entries whose picture is fetched first of all: the largest paint is almost always
// among them.
constexpr std::size_t kHighPriority = 2;
// The width a gallery without a rectangle of its own is laid out for at most.
constexpr int kWidestGallery = 1920;
// The rows a wide screen shows first, and how many of their widest pictures load at once: the
// largest box, which the largest paint waits for, goes to a wide picture, and loaded lazily it
// would be asked for only after the page's scripts.
constexpr int kFirstScreenRows = 3;
constexpr std::size_t kWidestEager = 2;
// The gallery's part of a desktop's first screen (900 pixels high, less the page's heading).
constexpr int kFirstScreenHeight = 800;
// As the plugin lays out rows: those lower than this share of the row height are never made
// (but of one entry), and its first search spans this many rows at the row height.
constexpr double kLowestRow = 1.0 / 3;
constexpr int kFirstSearchRows = 16;

const std::string kImgLead = "\"><img src=\"";

// The title as the markup writes it into an attribute: its quotes as "&quot;".
std::string AttributeText(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '"' ? std::string("&quot;") : std::string(1, c);
    return out;
}

// The caption block as the markup writes it: both texts as they are, the description's LFs as
// "<br>" and its CRs dropped.
std::string Caption(const SPageGallery::SEntry& e)
{
    std::string out = "<div class=\"caption\">";
    if (!e.m_strTitle.empty())
        out += "<div class=\"title\">" + e.m_strTitle + "</div>";
    std::string description;
    for (char c : e.m_strDescription)
        if (c == '\n')
            description += "<br>";
        else if (c != '\r')
            description += c;
    if (!description.empty())
        out += "<div class=\"description\">" + description + "</div>";
    return out + "</div>";
}

// An address inside a srcset, where white space ends it and commas at either end are dropped.
std::string CandidateAddress(const std::string& address)
{
    std::string out;
    for (std::size_t i = 0; i < address.size(); ++i)
    {
        const char c = address[i];
        if (c == ' ')
            out += "%20";
        else if (c == ',' && (i == 0 || address.find_first_not_of(',', i) == std::string::npos))
            out += "%2C";
        else
            out += c;
    }
    return out;
}

// The sharp copy's address: the sub-folder before the grid copy's file name.
std::string SharpAddress(const std::string& grid)
{
    const std::size_t slash = grid.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return grid.substr(0, name) + CWebImagePublisher::kSharpFolder + grid.substr(name);
}

std::string SourceSet(const std::string& grid, const char* suffix)
{
    return CandidateAddress(grid) + suffix + " 1x, " + CandidateAddress(SharpAddress(grid)) +
           suffix + " 2x";
}

// The img of an entry with copies, from its address and what follows it in the markup's tag.
std::string ImgWithCopies(const std::string& address, const std::string& rest,
                          const SPageGallery::SEntry& e, EFetch fetch)
{
    std::string img = "<img src=\"" + address + "\" srcset=\"" + SourceSet(address, "") +
                      "\" width=\"" + std::to_string(e.m_nWidth) + "\" height=\"" +
                      std::to_string(e.m_nHeight) + "\" decoding=\"async\"";
    if (fetch == EFetch::Lazy || fetch == EFetch::Wide)
        img += " loading=\"lazy\" fetchpriority=\"low\"";
    if (fetch == EFetch::Wide)
        img += " data-wide";
    if (fetch == EFetch::First)
        img += " fetchpriority=\"high\"";
    img += rest;
    if (!e.m_bAvif)
        return img;
    return "<picture><source type=\"image/avif\" srcset=\"" +
           SourceSet(address, CWebImagePublisher::kAvifSuffix) + "\">" + img + "</picture>";
}

// A JSON string that can stand inside a script element: no "</script>" or line end can end it.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char escaped[8];
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += char(c);
        }
        else if (c < 0x20 || c == '<' || c == '>' || c == '&')
        {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        else if (c == 0xE2 && i + 2 < text.size() &&
                 static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                  static_cast<unsigned char>(text[i + 2]) == 0xA9))
        {
            // The line and paragraph separators end a line in older script engines.
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        }
        else
            out += char(c);
    }
    return out + "\"";
}

// A picture of unknown shape counts as a square.
double Shape(const SPageGallery::SEntry& e)
{
    return e.m_nHeight > 0 ? double(e.m_nWidth) / e.m_nHeight : 1;
}

// The plugin's cost of a row x times the row height, the greatest row height cap in the same
// unit: squared, so that one row far off costs more than several slightly off, and far more
// above the cap, where the row loses part of its pictures.
double RowCost(double x, double cap)
{
    const double d = (x - 1) * (x - 1);
    return x > cap ? 4 * d + 1 : d;
}

// As the script rounds: halves up.
int Round(double x)
{
    return int(std::floor(x + 0.5));
}

// The entry whose box shows largest on a desktop's first screen, or boxes.size() for none.
std::size_t LargestOnFirstScreen(const std::vector<SRowBox>& boxes)
{
    std::size_t largest = boxes.size();
    long area = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        const SRowBox& b = boxes[i];
        const long shown =
            long(b.m_nWidth) * std::clamp(kFirstScreenHeight - b.m_nTop, 0, b.m_nHeight);
        if (shown > area)
        {
            area = shown;
            largest = i;
        }
    }
    return largest;
}

// How many of the gallery's first entries fill the given rows at its full width.
std::size_t EntriesOfRows(const SPageGallery& gallery, int rows)
{
    const int width = gallery.m_nWidth > 0 ? gallery.m_nWidth : kWidestGallery;
    const int rowHeight = gallery.m_nRowHeight > 0 ? gallery.m_nRowHeight : 1;
    double filled = 0;
    std::size_t n = 0;
    while (n < gallery.m_nShown && n < gallery.m_entries.size() && filled < double(width) * rows)
        filled += Shape(gallery.m_entries[n++]) * rowHeight;
    return n;
}
} // namespace

std::size_t EagerEntries(const SPageGallery& gallery)
{
    return EntriesOfRows(gallery, 1);
}

std::vector<EFetch> FetchOrder(const SPageGallery& gallery)
{
    std::vector<EFetch> order(EntriesOfRows(gallery, kFirstScreenRows), EFetch::Lazy);
    const std::size_t firstRow = EagerEntries(gallery);
    for (std::size_t i = 0; i < firstRow; ++i)
        order[i] = i < kHighPriority ? EFetch::First : EFetch::Soon;
    std::vector<std::size_t> widest(order.size());
    std::iota(widest.begin(), widest.end(), std::size_t(0));
    // The first of equally wide ones, which stands higher on the screen.
    std::stable_sort(widest.begin(), widest.end(),
                     [&](std::size_t a, std::size_t b)
                     { return Shape(gallery.m_entries[a]) > Shape(gallery.m_entries[b]); });
    for (std::size_t i = 0; i < widest.size() && i < kWidestEager; ++i)
        if (order[widest[i]] == EFetch::Lazy)
            order[widest[i]] = EFetch::Soon;
    const std::vector<SRowBox> boxes = FullWidthRows(gallery);
    const std::size_t largest = LargestOnFirstScreen(boxes);
    if (largest < boxes.size())
    {
        if (order.size() <= largest)
            order.resize(largest + 1, EFetch::Lazy);
        if (order[largest] == EFetch::Lazy)
            order[largest] = EFetch::Wide;
    }
    return order;
}

std::vector<SRowBox> FullWidthRows(const SPageGallery& gallery)
{
    std::vector<SRowBox> boxes;
    const double h0 = PluginRowHeight(gallery.m_nRowHeight);
    const double m = std::max(0, gallery.m_nMargins);
    const double border = gallery.m_nBorder < 0 ? m : gallery.m_nBorder;
    const double width = gallery.m_nWidth - 2 * border;
    if (gallery.m_nWidth <= 0 || width < 1)
        return boxes;
    const double capPixels = gallery.m_dMaxRowHeight > 0 ? std::max(gallery.m_dMaxRowHeight, h0)
                                                         : std::numeric_limits<double>::infinity();
    const double cap = capPixels / h0;
    const double low = kLowestRow * h0;
    // The entries of the plugin's first search, which decides the first rows: sums[i] adds up
    // the shapes before entry i.
    const std::size_t shown = std::min(gallery.m_nShown, gallery.m_entries.size());
    const double span = kFirstSearchRows * (width + m);
    std::vector<double> shapes, sums{0};
    std::size_t n = 0;
    for (; n < shown && sums[n] * h0 + m * double(n) < span; ++n)
    {
        const SPageGallery::SEntry& e = gallery.m_entries[n];
        if (e.m_nWidth <= 0 || e.m_nHeight <= 0)
            break;
        shapes.push_back(double(e.m_nWidth) / e.m_nHeight);
        sums.push_back(sums[n] + shapes.back());
    }
    if (n == 0)
        return boxes;
    // Only when the search holds every entry does the plugin place the last row as well.
    const bool all = n == shown;
    const auto height = [&](std::size_t a, std::size_t b)
    { return (width - m * double(b - a - 1)) / (sums[b] - sums[a]); };

    // The cheapest breaks up to each entry, over rows that are not too low (but of one entry).
    std::vector<double> best(n + 1, std::numeric_limits<double>::infinity());
    std::vector<std::size_t> from(n + 1, 0);
    best[0] = 0;
    for (std::size_t b = 1; b <= n; ++b)
        for (std::size_t a = b; a-- > 0;)
        {
            const double h = height(a, b);
            if (h < low && a < b - 1)
                break;
            if (best[a] + RowCost(h / h0, cap) < best[b])
            {
                best[b] = best[a] + RowCost(h / h0, cap);
                from[b] = a;
            }
        }
    // The last row may still take later entries: it costs nothing while it stands higher than
    // wanted.
    std::size_t last = n;
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t a = n; a-- > (all ? 0 : 1);)
    {
        const double h = height(a, n);
        if (h < low && a < n - 1)
            break;
        const double cost = best[a] + (h > h0 ? 0 : RowCost(h / h0, cap));
        if (cost < least)
        {
            least = cost;
            last = a;
        }
    }

    std::vector<std::size_t> breaks;
    for (std::size_t b = last; b > 0; b = from[b])
        breaks.push_back(b);
    int y = int(border);
    const auto place = [&](std::size_t a, std::size_t b, double h)
    {
        const int rowHeight = Round(std::min(h, capPixels));
        double x = 0;
        for (std::size_t i = a; i < b; ++i)
        {
            const int left = Round(x);
            x += shapes[i] * h;
            boxes.push_back({int(border) + left, y, Round(x) - left, rowHeight});
            x += m;
        }
        y += rowHeight + int(m);
    };
    for (std::size_t a = 0; !breaks.empty(); breaks.pop_back())
    {
        place(a, breaks.back(), height(a, breaks.back()));
        a = breaks.back();
    }
    // A last row as wide as the gallery at the row height is justified like the others; a
    // shorter one stands at the row height.
    if (all && last < n)
    {
        const double h = height(last, n);
        place(last, n, h <= h0 ? h : h0);
    }
    return boxes;
}

std::string MarkupWithCopies(const std::string& markup, const SPageGallery& gallery)
{
    const std::string opening = "<div id=\"" + gallery.m_strId + "\">";
    if (markup.compare(0, opening.size(), opening) != 0)
        return markup;
    std::string out = opening.substr(0, opening.size() - 1) + " class=\"rowquilt\">";
    std::size_t copied = opening.size();
    std::size_t at = markup.find("<a href=\"", copied);
    const std::vector<EFetch> order = FetchOrder(gallery);
    bool wide = false;
    for (std::size_t i = 0; i < gallery.m_nShown && i < gallery.m_entries.size(); ++i)
    {
        // Each entry is one link that begins where the last one ended; its img is the one
        // followed by exactly the entry's own texts and the end of the link.
        if (at == std::string::npos || markup.compare(at, 9, "<a href=\"") != 0)
            break;
        const SPageGallery::SEntry& e = gallery.m_entries[i];
        const std::string alt = AttributeText(e.m_strTitle);
        const std::string rest =
            "\" alt=\"" + alt + (e.m_strTitle.empty() ? "\"" : "\" title=\"" + alt + "\"") + ">";
        const std::string tail = rest + (gallery.m_bCaptions ? Caption(e) : "") + "</a>";
        std::size_t lead = markup.find(kImgLead, at);
        std::size_t end = std::string::npos;
        for (; lead != std::string::npos; lead = markup.find(kImgLead, lead + 1))
        {
            end = markup.find('"', lead + kImgLead.size());
            if (end != std::string::npos && markup.compare(end, tail.size(), tail) == 0)
                break;
        }
        if (lead == std::string::npos)
            break;
        if (e.m_nWidth > 0 && e.m_nHeight > 0)
        {
            const std::size_t img = lead + 2;
            const std::string address =
                markup.substr(lead + kImgLead.size(), end - lead - kImgLead.size());
            const EFetch fetch = i < order.size() ? order[i] : EFetch::Lazy;
            out.append(markup, copied, img - copied);
            out += ImgWithCopies(address, rest.substr(1), e, fetch);
            wide = wide || fetch == EFetch::Wide;
            copied = end + rest.size();
        }
        at = end + tail.size();
    }
    out.append(markup, copied, std::string::npos);
    // Run as soon as the imgs are parsed, long before the plugin places them: no markup can
    // make an img lazy on some screens only, and a preload would not help a lazy img, which
    // Chromium fetches anew once its turn comes when the preload was not cached.
    if (wide)
        out += "<script>(function (g) { if (g && matchMedia(\"(min-width: " +
               std::to_string(gallery.m_nWidth) +
               "px)\").matches) for (var w = g.querySelectorAll(\"img[data-wide]\"), i = 0; "
               "i < w.length; i++) w[i].loading = \"eager\"; })(document.getElementById(" +
               JsonString(gallery.m_strId) + "));</script>\r\n";
    return out;
}

std::string CopiesLine(const std::vector<SPageGallery>& galleries)
{
    const auto hasCopies = [](const SPageGallery::SEntry& e)
    { return e.m_nWidth > 0 && e.m_nHeight > 0; };
    // One twin on the page names the suffix; an entry with copies but without twins then has its
    // width written negative, so a page whose pictures all have twins, or none, pays nothing.
    bool avif = false;
    for (const SPageGallery& g : galleries)
        avif = avif || std::any_of(g.m_entries.begin(), g.m_entries.end(),
                                   [&](const SPageGallery::SEntry& e)
                                   { return hasCopies(e) && e.m_bAvif; });
    std::string sizes;
    for (const SPageGallery& g : galleries)
    {
        sizes += (sizes.empty() ? "" : ",") + JsonString(g.m_strId) + ":[";
        const char* comma = "";
        for (const SPageGallery::SEntry& e : g.m_entries)
        {
            sizes += comma;
            comma = ",";
            if (hasCopies(e))
                sizes += (avif && !e.m_bAvif ? "-" : "") + std::to_string(e.m_nWidth) + "," +
                         std::to_string(e.m_nHeight);
            else
                sizes += "0,0";
        }
        sizes += "]";
    }
    const std::string json =
        std::string("{\"sharp\":") + JsonString(CWebImagePublisher::kSharpFolder) +
        ",\"large\":" + JsonString(CWebImagePublisher::kLargeFolder) +
        (avif ? ",\"avif\":" + JsonString(CWebImagePublisher::kAvifSuffix) : "") + ",\"sizes\":{" +
        sizes + "}}";
    // Handed over as JSON text, which the browser reads in about half the time it takes to
    // parse the same data as a script's literal: the line of a large gallery is read before the
    // page's DOMContentLoaded. The text needs only its backslashes and quotes escaped to stand
    // in a script string: JsonString leaves no line end or "<" in it.
    std::string quoted;
    quoted.reserve(json.size() + 16);
    for (char c : json)
    {
        if (c == '\\' || c == '\'')
            quoted += '\\';
        quoted += c;
    }
    return "<script>$.fn.rowquilt.defaults.copies = JSON.parse('" + quoted + "');</script>";
}
