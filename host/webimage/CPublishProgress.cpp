#include "host/webimage/CPublishProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
// A terminal is redrawn often enough to look alive; a log gets a line now and then.
constexpr std::chrono::milliseconds kTerminalEvery(100);
constexpr std::chrono::seconds kLogEvery(5);
constexpr int kBarWidth = 30;

// The terminal's width now (it may be resized while publishing runs); 80 when it says none.
int TerminalColumns(std::FILE* to)
{
    struct winsize size
    {
    };
    if (::ioctl(::fileno(to), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
} // namespace

CPublishProgress::CPublishProgress(std::FILE* to, int total)
    : m_pTo(to), m_bTerminal(::isatty(::fileno(to)) == 1), m_nTotal(total), m_start(Clock::now()),
      m_lastShown(m_start)
{
}

std::string CPublishProgress::Megabytes(int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

void CPublishProgress::Done(int64_t sourceBytes, const CopyBytes& copyBytes, bool skipped)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_nDone;
    m_nSkipped += skipped ? 1 : 0;
    m_nSourceBytes += sourceBytes;
    for (std::size_t i = 0; i < copyBytes.size(); ++i)
        m_copyBytes[i] += copyBytes[i];
    const Clock::time_point now = Clock::now();
    if (now - m_lastShown >= (m_bTerminal ? Clock::duration(kTerminalEvery) : kLogEvery))
    {
        m_lastShown = now;
        Show(false);
    }
}

void CPublishProgress::Failed()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_nFailed;
    }
    Done(0, {}, false);
}

void CPublishProgress::Show(bool final)
{
    // Each image becomes up to three copies, made for different screens and for the lightbox:
    // no one difference of bytes says what was saved, so progress counts images only.
    if (!m_bTerminal)
    {
        std::fprintf(m_pTo, "swhost: images %d/%d\n", m_nDone, m_nTotal);
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%d/%d images", m_nDone, m_nTotal);
    // A line longer than the terminal wraps, and every redraw would then leave a line behind: the
    // bar shrinks first, then the text is cut, and one column stays free for the cursor.
    const int room = TerminalColumns(m_pTo) - 1;
    std::string line = text;
    const int barWidth = std::min(kBarWidth, room - int(line.size()) - 3);
    if (barWidth >= 5)
    {
        const int filled = m_nTotal ? m_nDone * barWidth / m_nTotal : barWidth;
        std::string bar(std::size_t(filled), '#');
        bar.resize(std::size_t(barWidth), '.');
        line = "[" + bar + "] " + line;
    }
    if (int(line.size()) > room)
        line.resize(std::size_t(std::max(room, 0)));
    // \r and clearing to the end of the line redraw the bar in place.
    std::fprintf(m_pTo, "\r%s\033[K%s", line.c_str(), final ? "\r\033[K" : "");
    std::fflush(m_pTo);
}

void CPublishProgress::Finish()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bTerminal)
        Show(true);
    const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
    std::string failed;
    if (m_nFailed)
        failed = ", " + std::to_string(m_nFailed) + " not published";
    // The page loads the grid copies (the sharp ones on dense screens), the lightbox the large
    // ones: by kind, the figures say what a visitor fetches, not a sum of files that no one loads
    // together.
    // A browser that takes AVIF loads a twin in place of its JPEG.
    const std::string avif = m_copyBytes[3] ? ", AVIF " + Megabytes(m_copyBytes[3]) : "";
    std::fprintf(m_pTo,
                 "swhost: %d image%s, %s; copies: grid %s, sharp %s, large %s%s; %.1f s; %d "
                 "skipped%s\n",
                 m_nTotal, m_nTotal == 1 ? "" : "s", Megabytes(m_nSourceBytes).c_str(),
                 Megabytes(m_copyBytes[0]).c_str(), Megabytes(m_copyBytes[1]).c_str(),
                 Megabytes(m_copyBytes[2]).c_str(), avif.c_str(), seconds, m_nSkipped,
                 failed.c_str());
    std::fflush(m_pTo);
}
