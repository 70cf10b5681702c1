// peak_memory FILE PROGRAM ARGS...: runs the program and writes its peak resident size in
// kilobytes into FILE; exits with the program's status. A test measures swhost through it
// because a child of the test process itself would start with the test's own, larger, peak.
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::execv(argv[2], argv + 2);
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return 2;
    struct rusage usage
    {
    };
    ::getrusage(RUSAGE_CHILDREN, &usage);
    if (std::FILE* out = std::fopen(argv[1], "w"))
    {
        std::fprintf(out, "%ld\n", usage.ru_maxrss);
        std::fclose(out);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
