/*
 * Starts a child process, collects its output until the child's side is closed, and only then
 * waits for its exit code. That order matters: a child blocked on a full pipe would never end.
 * RunProgram keeps the two outputs apart in two pipes, while RunProgramOnTerminal gets both mixed
 * from one pseudo-terminal.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Reads both pipes until both are closed, so that neither fills up and blocks the child.
void Drain(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // A pipe whose writer is gone may report POLLHUP alone; the read that then returns 0
            // closes it below.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other stream keeps its slot.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

namespace {

// The pointers lead into the caller's strings, which must outlive the result; execv needs the null
// at the end.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

int ExitCodeOf(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder) {
    int outPipe[2], errPipe[2];
    // O_CLOEXEC closes the original pipe ends at execv; the copies made by dup2 lack the flag and
    // stay open.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<char*> argv = Argv(program, arguments);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and stream buffers inherited from the parent.
        _exit(127);
    }
    // While the parent held a write end, Drain would never see the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    ProgramRun run;
    Drain(outPipe[0], errPipe[0], run.Out, run.Err);
    run.ExitCode = ExitCodeOf(pid);
    return run;
}

ProgramRun RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv = Argv(program, arguments);
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("forkpty");
    if (pid == 0) {
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ProgramRun run;
    char buffer[4096];
    // Reading ends with an error (EIO) once the program has closed the terminal.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
        run.Out.append(buffer, static_cast<std::size_t>(got));
    close(terminal);
    run.ExitCode = ExitCodeOf(pid);
    return run;
}
