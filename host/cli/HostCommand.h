#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The command line of one swhost command: options by name (in the order given; only the
// command's repeatable ones more than once) and the remaining words.
struct HostArgs
{
    std::string command;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> positional;

    const std::string* Get(const std::string& name) const;
    std::vector<std::string> GetAll(const std::string& name) const;
    bool Has(const std::string& name) const { return Get(name) != nullptr; }
};

// Ways of saying one thing of which a command line may use only one: the options named, and,
// when wordsFrom is set, the words from that position on (named in messages as wordsName).
struct HostExclusion
{
    std::vector<std::string> options;
    std::size_t wordsFrom = std::string::npos;
    std::string wordsName = {};
};

// One command of swhost. Each command's source file registers itself with a static
// HostCommandRegistration, so that adding a command touches no other file.
struct HostCommand
{
    std::string name;
    std::string usage;
    // The options the command knows: those that take no value, and those that take the next
    // word as their value. Any other word beginning with "--" before a lone "--" is refused.
    std::vector<std::string> flags;
    std::vector<std::string> options;
    std::function<int(const HostArgs&)> run;
    // The options that may be given more than once, each time adding a value (GetAll). Any
    // other option given twice is refused, even with the same value: a command line that says
    // two things is not read as one of them.
    std::vector<std::string> repeatable = {};
    std::vector<HostExclusion> exclusions = {};
};

struct HostCommandRegistration
{
    explicit HostCommandRegistration(HostCommand command);
};

const std::vector<HostCommand>& HostCommands();

// Prints "swhost: message" on standard error and returns the failure status 1: the work could
// not be done (a missing or damaged project, a file that cannot be written).
int HostFail(const std::string& message);
// Prints "swhost: message" and the command's usage line on standard error and returns the usage
// status 2: the command line is one the command does not take (a bad option value, a word
// missing or too many, options that exclude each other).
int HostUsage(const HostArgs& args, const std::string& message);
