/*
 * Counts finished images and reports progress to a stream, as a redrawn bar on a terminal or as
 * occasional lines elsewhere. Done adds to the totals under the lock and calls Show when enough
 * time has passed. Finish takes the same lock and writes the summary.
 */
#include "host/CPublishProgress.h"

#include <unistd.h>

namespace
{
// A terminal is redrawn often enough to look alive; a log gets a line now and then.
constexpr std::chrono::milliseconds kTerminalEvery(100);
constexpr std::chrono::seconds kLogEvery(5);
constexpr int kBarWidth = 30;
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

void CPublishProgress::Done(int64_t sourceBytes, int64_t publishedBytes, bool skipped)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_nDone;
    m_nSkipped += skipped ? 1 : 0;
    m_nSourceBytes += sourceBytes;
    m_nPublishedBytes += publishedBytes;
    const Clock::time_point now = Clock::now();
    // The clock starts at construction, so a log run shorter than five seconds prints just the
    // summary.
    if (now - m_lastShown >= (m_bTerminal ? Clock::duration(kTerminalEvery) : kLogEvery))
    {
        m_lastShown = now;
        Show(false);
    }
}

// Runs with m_lock already held by the caller; locking the non-recursive mutex again here would be
// an error.
void CPublishProgress::Show(bool final)
{
    const std::string saved = Megabytes(m_nSourceBytes - m_nPublishedBytes);
    if (!m_bTerminal)
    {
        std::fprintf(m_pTo, "swhost: images %d/%d, %s saved\n", m_nDone, m_nTotal, saved.c_str());
        return;
    }
    // Rounds down: 7 of 20 gives 210 / 20 = 10 marks and 20 dots. A total of zero gives a full bar
    // instead of dividing by zero.
    const int filled = m_nTotal ? m_nDone * kBarWidth / m_nTotal : kBarWidth;
    std::string bar(std::size_t(filled), '#');
    bar.resize(kBarWidth, '.');
    // \r and clearing to the end of the line redraw the bar in place.
    std::fprintf(m_pTo, "\r[%s] %d/%d images, %s saved\033[K%s", bar.c_str(), m_nDone, m_nTotal,
                 saved.c_str(), final ? "\r\033[K" : "");
    std::fflush(m_pTo);
}

void CPublishProgress::Finish()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The final draw erases the bar, so the summary starts on a blank line.
    if (m_bTerminal)
        Show(true);
    const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
    std::fprintf(m_pTo, "swhost: %d image%s, %s \u2192 %s, %.1f s; %d skipped\n", m_nTotal,
                 m_nTotal == 1 ? "" : "s", Megabytes(m_nSourceBytes).c_str(),
                 Megabytes(m_nPublishedBytes).c_str(), seconds, m_nSkipped);
    std::fflush(m_pTo);
}
