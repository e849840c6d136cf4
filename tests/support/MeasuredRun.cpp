/*
 * Starts a program with posix_spawn, waits for it with wait4, and only then reads back what it
 * printed, so the exit status, peak memory and output all describe one finished child.
 */
#include "support/MeasuredRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern char** environ;

MeasuredRun RunMeasured(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    MeasuredRun run;
    if (argv.empty())
        return run;
    // The output goes to an unnamed file: a pipe would need a reader while
    // the child runs.
    char pattern[] = "/tmp/tagsmith-measured-XXXXXX";
    const int out = ::mkstemp(pattern);
    if (out < 0)
        return run;
    ::unlink(pattern);

    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry)
        env.emplace_back(*entry);
    env.insert(env.end(), environment.begin(), environment.end());
    // Both arrays borrow the characters of argv and env, so neither may change before posix_spawn
    // returns.
    std::vector<char*> args, envp;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    // Descriptors 1 and 2 share one file offset, so the two streams append in write order; the
    // parent shares it too, hence the rewind before reading.
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ::close(out);
        return run;
    }
    int status = 0;
    rusage usage{};
    // A signal can interrupt the wait, so EINTR retries; wait4 reports this child's usage alone,
    // unlike RUSAGE_CHILDREN.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.peakKilobytes = usage.ru_maxrss;
    // Exit 3 gives exitCode 3, signal 0; SIGKILL leaves exitCode -1, signal 9.
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);

    ::lseek(out, 0, SEEK_SET);
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(out, buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<size_t>(got));
    ::close(out);
    return run;
}
