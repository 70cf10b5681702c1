// swhost: the reference host. It loads an extension module and drives it as the designer does.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <new>
#include <unistd.h>

#include "host/cli/HostCommand.h"
#include "host/webimage/CCrashReportStack.h"
#include "platform/CException.h"
#include "platform/CWinApp.h"

const std::string* HostArgs::Get(const std::string& name) const
{
    for (const auto& [k, v] : options)
        if (k == name)
            return &v;
    return nullptr;
}

std::vector<std::string> HostArgs::GetAll(const std::string& name) const
{
    std::vector<std::string> all;
    for (const auto& [k, v] : options)
        if (k == name)
            all.push_back(v);
    return all;
}

namespace
{
std::vector<HostCommand>& Registry()
{
    static std::vector<HostCommand> commands;
    return commands;
}

void PrintUsage(std::FILE* to)
{
    std::fputs("usage: swhost <command> [options]\n", to);
    for (const HostCommand& c : HostCommands())
        std::fprintf(to, "  %s\n", c.usage.c_str());
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A refused command line: what is wrong, then the command's own usage.
bool RefuseArguments(const HostCommand& command, const std::string& message)
{
    std::fprintf(stderr, "swhost: %s\nusage: swhost %s\n", message.c_str(), command.usage.c_str());
    return false;
}

// Splits the words after the command into its options and the other words. A lone "--" ends
// the options, so that a file whose name begins with "--" can still be named.
bool ParseArguments(const HostCommand& command, int argc, char** argv, HostArgs& args)
{
    args.command = command.name;
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (optionsEnded || a.rfind("--", 0) != 0)
            args.positional.push_back(a);
        else if (a == "--")
            optionsEnded = true;
        else if (Contains(command.flags, a))
            args.options.emplace_back(a, "");
        else if (!Contains(command.options, a))
            return RefuseArguments(command, command.name + " has no option " + a);
        else if (i + 1 < argc)
            args.options.emplace_back(a, argv[++i]);
        else
            return RefuseArguments(command, "the option " + a + " needs a value");
        if (!Contains(command.repeatable, a) && args.GetAll(a).size() > 1)
            return RefuseArguments(command, a + " is given twice; give it once");
    }
    for (const HostExclusion& exclusion : command.exclusions)
    {
        std::vector<std::string> given;
        for (const std::string& option : exclusion.options)
            if (args.Has(option))
                given.push_back(option);
        if (args.positional.size() > exclusion.wordsFrom)
            given.push_back(exclusion.wordsName);
        if (given.size() > 1)
            return RefuseArguments(command, given[0] + " and " + given[1] +
                                                " exclude each other; give one of them");
    }
    return true;
}

// A crash says where it happened before the process ends by the same signal, so that a run that
// fails once in hundreds (under a test harness, on a user's machine) leaves more than its status.
// Only calls that are safe in a signal handler are made there: the trace's first call, which may
// load the unwinder, is made at start-up.
void ReportCrash(int signal)
{
    auto say = [](const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); };
    // Unlike strsignal, this only looks the text up: no locale, no allocation.
    const char* name = ::sigdescr_np(signal);
    say("swhost: crashed (");
    say(name ? name : "a signal");
    say("); the calls that led there:\n");
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
    ::raise(signal);
}

void InstallCrashReport()
{
    void* warm[1];
    ::backtrace(warm, 1);
    static char stack[kCrashStackSize];
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = sizeof stack;
    ::sigaltstack(&alternate, nullptr);
    struct sigaction action
    {
    };
    action.sa_handler = ReportCrash;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    // An abort (a failed check in a library, std::terminate) is a crash as well, and so is GLib's
    // end of a process that it found out of memory, a breakpoint trap.
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP})
        ::sigaction(signal, &action, nullptr);
}
} // namespace

HostCommandRegistration::HostCommandRegistration(HostCommand command)
{
    Registry().push_back(std::move(command));
}

const std::vector<HostCommand>& HostCommands()
{
    return Registry();
}

int HostFail(const std::string& message)
{
    std::fprintf(stderr, "swhost: %s\n", message.c_str());
    return 1;
}

int HostUsage(const HostArgs& args, const std::string& message)
{
    for (const HostCommand& c : HostCommands())
        if (c.name == args.command)
        {
            RefuseArguments(c, message);
            return 2;
        }
    std::fprintf(stderr, "swhost: %s\n", message.c_str());
    return 2;
}

int main(int argc, char** argv)
{
    // Past a file-size limit a write then fails with EFBIG, which the writers report and clean
    // up after, instead of the signal ending the process with a temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
#if !defined(__SANITIZE_ADDRESS__)
    // The address checker reports a crash better.
    InstallCrashReport();
#endif
    CWinApp app(u"Sitewright", u"Designer");
    if (argc < 2 || std::string(argv[1]) == "help" || std::string(argv[1]) == "--help")
    {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const HostCommand* command = nullptr;
    for (const HostCommand& c : HostCommands())
        if (c.name == argv[1])
            command = &c;
    if (!command)
    {
        std::fprintf(stderr, "swhost: unknown command %s\n", argv[1]);
        PrintUsage(stderr);
        return 2;
    }
    HostArgs args;
    if (!ParseArguments(*command, argc, argv, args))
        return 2;
    // The commands report every failure they expect; what escapes them still ends as a message
    // and a failure status rather than an abort.
    try
    {
        return command->run(args);
    }
    catch (const std::bad_alloc&)
    {
        return HostFail(command->name + ": out of memory");
    }
    catch (const CException& e)
    {
        return HostFail(command->name + ": " + e.GetErrorMessage().ToUtf8());
    }
    catch (const std::exception& e)
    {
        return HostFail(command->name + ": " + e.what());
    }
}
