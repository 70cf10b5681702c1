#include "host/webimage/CCrashReportStack.h"

#include <new>

// The signal stack is the thread's own: without one, a worker that overflows its stack cannot
// run the report and ends without a word.
CCrashReportStack::CCrashReportStack()
{
#if !defined(__SANITIZE_ADDRESS__)
    m_stack.reset(new (std::nothrow) char[kCrashStackSize]);
    if (!m_stack)
        return;
    stack_t alternate{};
    alternate.ss_sp = m_stack.get();
    alternate.ss_size = kCrashStackSize;
    if (::sigaltstack(&alternate, &m_previous) != 0)
        m_stack.reset();
#endif
}

CCrashReportStack::~CCrashReportStack()
{
    if (m_stack)
        ::sigaltstack(&m_previous, nullptr);
}
