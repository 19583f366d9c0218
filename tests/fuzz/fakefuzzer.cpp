// Stands in for a libFuzzer target in the test of tools/fuzz.sh
// (tst_fuzzscript.sh), where no clang is needed. As libFuzzer does:
// - with -jobs=N or -fork=N it starts N processes of its own first argument,
//   without those options and with their output in fuzz-<n>.log: at once, or
//   with -jobs=N -workers=M M at a time, the next when one has ended;
// - with -minimize_crash=1 it runs its first argument on the input again with
//   -minimize_crash_internal_step=1 and -exact_artifact_path=<prefix>
//   minimized-from-fakefuzzer; when that run found the crash (and wrote the
//   file) it ends with status 0, as libFuzzer does once it can make the input
//   no smaller; when not, it fails;
// - SIGINT and SIGTERM end a process with status 72 ("run interrupted"), a
//   fuzzer after a moment; a process that waits for its processes ignores
//   SIGINT meanwhile (system()), and the -jobs process takes neither signal.
// Each other process is one fuzzer: it holds a fixed TCP port on loopback for a
// second, as the relay target does, and when another fuzzer of its network
// namespace holds it, writes a crash file. Given files, it runs each once and
// says so; given folders, it fuzzes with them as its corpus: it writes a new
// input into the first and runs for -max_total_time seconds (libFuzzer has no
// end without it; here the default is a second).
// FAKEFUZZER_FAULT=crash|leak|timeout|oom makes each fuzzer write that fault
// file and end with status 0, as libFuzzer does with -ignore_crashes=1 (in the
// minimising step: write the smaller input and fail). Each fuzzer leaves a
// temporary folder behind, as a target that crashed does.
// FAKEFUZZER_RECORD=FILE: each process adds "started <pid>" to FILE when it
// starts ("waiting <pid>" for the -jobs process) and "interrupted <pid>" when
// a signal ends it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int Port = 20599;

int recordFd = -1;
bool fuzzing = false;
char interruptedLine[64];
char interruptedMessage[96];

std::string valueOf(const std::string &arg, const std::string &flag)
{
    const std::string prefix = "-" + flag + "=";
    return arg.compare(0, prefix.size(), prefix) == 0 ? arg.substr(prefix.size()) : std::string();
}

void say(int fd, const char *text)
{
    const ssize_t written = write(fd, text, std::strlen(text));
    static_cast<void>(written);
}

void onSignal(int)
{
    say(STDERR_FILENO, interruptedMessage);
    // A fuzzer of libFuzzer writes its final statistics and removes its
    // temporary folders before it ends.
    const timespec windDown = {0, 300 * 1000 * 1000};
    if (fuzzing)
        nanosleep(&windDown, nullptr);
    if (recordFd >= 0)
        say(recordFd, interruptedLine);
    _exit(72);
}

// Takes SIGINT and SIGTERM as libFuzzer does and notes the start; a process
// that only waits for its jobs, as libFuzzer's -jobs process, takes neither.
void startProcess(bool jobs)
{
    const int pid = static_cast<int>(getpid());
    std::snprintf(interruptedLine, sizeof interruptedLine, "interrupted %d\n", pid);
    std::snprintf(interruptedMessage, sizeof interruptedMessage,
                  "==%d== fakefuzzer: run interrupted; exiting\n", pid);
    struct sigaction action = {};
    action.sa_handler = jobs ? SIG_DFL : onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (const char *record = std::getenv("FAKEFUZZER_RECORD")) {
        recordFd = open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (recordFd >= 0)
            say(recordFd, ((jobs ? "waiting " : "started ") + std::to_string(pid) + "\n").c_str());
    }
}

bool isFolder(const std::string &path)
{
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void writeFault(const std::string &prefix, const std::string &kind)
{
    std::ofstream(prefix + kind + "-fakefuzzer") << "input\n";
}

// Sleeps until the time is up; a signal ends the process meanwhile.
void runFor(int seconds)
{
    const time_t end = time(nullptr) + seconds;
    while (time(nullptr) < end)
        sleep(1);
}

int fuzz(const std::string &prefix, const std::vector<std::string> &inputs, int seconds,
         const std::string &exactArtifact)
{
    std::string folder =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/tavix_fuzz-XXXXXX";
    if (!mkdtemp(&folder[0]))
        return 2;
    fuzzing = true;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, 1) != 0) {
        std::fprintf(stderr, "==1==ERROR: fakefuzzer: the port is taken\n");
        writeFault(prefix, "crash");
        return 1;
    }
    bool corpus = false;
    for (const std::string &input : inputs)
        corpus = corpus || isFolder(input);
    if (corpus) {
        std::ofstream(inputs.front() + "/fakefuzzer-" + std::to_string(getpid())) << "new input\n";
        std::printf("#1\tNEW    cov: 1 ft: 1 corp: 1/1b\n");
    } else {
        for (const std::string &input : inputs)
            std::printf("Running: %s\nExecuted %s in 0 ms\n", input.c_str(), input.c_str());
    }
    std::fflush(stdout);
    sleep(1);
    close(fd);
    if (corpus)
        runFor(seconds - 1);
    if (const char *fault = std::getenv("FAKEFUZZER_FAULT")) {
        std::fprintf(stderr, "==1==ERROR: fakefuzzer: a planted %s\n", fault);
        if (!exactArtifact.empty()) {
            std::ofstream(exactArtifact) << "smaller input\n";
            return 1;
        }
        writeFault(prefix, fault);
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    std::string prefix;
    std::string exactArtifact;
    std::vector<std::string> inputs;
    int processes = 0;
    bool jobs = false;
    int workers = 0;
    int seconds = 1;
    bool minimize = false;
    std::string command = argv[0];
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!valueOf(arg, "artifact_prefix").empty())
            prefix = valueOf(arg, "artifact_prefix");
        if (!valueOf(arg, "exact_artifact_path").empty())
            exactArtifact = valueOf(arg, "exact_artifact_path");
        if (!valueOf(arg, "max_total_time").empty())
            seconds = std::atoi(valueOf(arg, "max_total_time").c_str());
        if (arg[0] != '-')
            inputs.push_back(arg);
        if (!valueOf(arg, "jobs").empty()) {
            processes = std::atoi(valueOf(arg, "jobs").c_str());
            jobs = true;
        } else if (!valueOf(arg, "fork").empty())
            processes = std::atoi(valueOf(arg, "fork").c_str());
        else if (!valueOf(arg, "workers").empty())
            workers = std::atoi(valueOf(arg, "workers").c_str());
        else if (valueOf(arg, "minimize_crash") == "1")
            minimize = true;
        else
            command += " '" + arg + "'";
    }
    startProcess(jobs);
    if (minimize) {
        const std::string smaller = prefix + "minimized-from-fakefuzzer";
        if (std::system((command + " -minimize_crash_internal_step=1 '-exact_artifact_path=" + smaller + "'")
                            .c_str()) == 0) {
            std::fprintf(stderr, "ERROR: the input did not crash\n");
            return 1;
        }
        std::printf("CRASH_MIN: failed to minimize beyond %s, exiting\n", smaller.c_str());
        return 0;
    }
    if (processes == 0)
        return fuzz(prefix, inputs, seconds, exactArtifact);
    std::vector<std::thread> threads;
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    for (int worker = 0; worker < (workers > 0 ? workers : processes); ++worker)
        threads.emplace_back([&next, &failed, command, processes] {
            for (int n = next++; n < processes; n = next++) {
                if (std::system((command + " > fuzz-" + std::to_string(n) + ".log 2>&1").c_str()) != 0)
                    failed = 1;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    return failed;
}
