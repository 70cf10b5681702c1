// swhost: the reference host. It loads an extension module and drives it as the designer does.
#include <cstdio>

#include "host/HostCommand.h"
#include "platform/CWinApp.h"

const std::string* HostArgs::Get(const std::string& name) const
{
    // The first match wins. The pointer refers into options, so adding to them can invalidate it;
    // a flag gives a pointer to an empty string, not null.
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
    // Built on first use, because registrations run as static initialisers of other source files,
    // whose order is not fixed.
    static std::vector<HostCommand> commands;
    return commands;
}

void PrintUsage(std::FILE* to)
{
    std::fputs("usage: swhost <command> [options]\n", to);
    for (const HostCommand& c : HostCommands())
        std::fprintf(to, "  %s\n", c.usage.c_str());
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

int main(int argc, char** argv)
{
    CWinApp app(u"Sitewright", u"Designer");
    // argc is tested first, so argv[1] is read only when present. Running with no words is an
    // error (stderr, status 2), while asking for help succeeds (stdout, status 0).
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
    args.command = argv[1];
    for (int i = 2; i < argc; ++i)
    {
        const std::string a = argv[i];
        // The prefix must stand at position 0, so "a--b" and "-x" are plain words.
        if (a.rfind("--", 0) != 0 || a == "--")
        {
            args.positional.push_back(a);
            continue;
        }
        bool isFlag = false;
        for (const std::string& f : command->flags)
            isFlag = isFlag || f == a;
        // A flag is stored with an empty value so that Has finds it. Otherwise ++i consumes the
        // next word as the value: "--root /srv page" gives --root the value "/srv" and leaves
        // "page" positional.
        if (isFlag)
            args.options.emplace_back(a, "");
        else if (i + 1 < argc)
            args.options.emplace_back(a, argv[++i]);
        else
        {
            std::fprintf(stderr, "swhost: option %s needs a value\n", a.c_str());
            return 2;
        }
    }
    // The command's result becomes the exit status of the process.
    return command->run(args);
}
