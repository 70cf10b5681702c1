#pragma once

#include <string>
#include <vector>

#include "platform/CString.h"

namespace testing_support
{
// A fresh temporary folder for the whole test program (HOME and XDG_CONFIG_HOME point into it).
const std::string& TempRoot();
// A new empty folder below TempRoot, ending with "/".
std::string MakeTempDir(const std::string& name);
// Where a test writes what a person may want to look at (pictures); created on demand.
std::string OutputDir();
// The repository's source folder.
std::string SourceDir();
// The build's host folder (swhost, the module in extensions/, lightbox/).
std::string AppDir();

void WriteTextFile(const std::string& path, const std::string& utf8);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
bool Exists(const std::string& path);

// A text as one word for the shell, whatever it holds.
std::string ShellQuote(const std::string& text);

// swhost run as a user runs it: its exit status and what it printed.
struct SwhostResult
{
    int code;
    std::string out;
    std::string err;
};
// Runs the built swhost with no input; shell stands before it in the same shell command (a
// limit, a change of folder, an environment variable).
SwhostResult RunSwhost(const std::vector<std::string>& args, const std::string& shell = "");

// Points the application object's folder (where "lightbox/" is looked up) at folder.
void SetAppFolder(const std::string& folder);
} // namespace testing_support

// Test names print UTF-16 texts readably.
void PrintTo(const CString& text, std::ostream* os);
