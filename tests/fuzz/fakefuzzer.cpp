// Stands in for a libFuzzer target in the test of tools/fuzz.sh
// (tst_fuzzscript.sh), where no clang is needed. As libFuzzer does, with
// -jobs=N or -fork=N it starts N processes of its own first argument at once,
// without those options and with their output in fuzz-<n>.log; each such
// process, or the process itself without them, is one fuzzer: it holds a
// fixed TCP port on loopback for a second, as the relay target does, and when
// another fuzzer of its network namespace holds it, writes a crash file.
// FAKEFUZZER_FAULT=crash|leak|timeout|oom makes each fuzzer write that fault
// file and end with status 0, as libFuzzer does with -ignore_crashes=1. Each
// fuzzer leaves a temporary folder behind, as a target that crashed does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int Port = 20599;

std::string valueOf(const std::string &arg, const std::string &flag)
{
    const std::string prefix = "-" + flag + "=";
    return arg.compare(0, prefix.size(), prefix) == 0 ? arg.substr(prefix.size()) : std::string();
}

void writeFault(const std::string &prefix, const std::string &kind)
{
    std::ofstream(prefix + kind + "-fakefuzzer") << "input\n";
}

int fuzz(const std::string &prefix)
{
    std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/tavix_fuzz-XXXXXX";
    if (!mkdtemp(&folder[0]))
        return 2;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
        std::fprintf(stderr, "==1==ERROR: fakefuzzer: the port is taken\n");
        writeFault(prefix, "crash");
        return 1;
    }
    sleep(1);
    close(fd);
    if (const char *fault = std::getenv("FAKEFUZZER_FAULT")) {
        std::fprintf(stderr, "==1==ERROR: fakefuzzer: a planted %s\n", fault);
        writeFault(prefix, fault);
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    std::string prefix;
    int processes = 0;
    std::string command = argv[0];
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!valueOf(arg, "artifact_prefix").empty())
            prefix = valueOf(arg, "artifact_prefix");
        if (!valueOf(arg, "jobs").empty())
            processes = std::atoi(valueOf(arg, "jobs").c_str());
        else if (!valueOf(arg, "fork").empty())
            processes = std::atoi(valueOf(arg, "fork").c_str());
        else if (valueOf(arg, "workers").empty())
            command += " '" + arg + "'";
    }
    if (processes == 0)
        return fuzz(prefix);
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int n = 0; n < processes; ++n)
        threads.emplace_back([&failed, command, n] {
            if (std::system((command + " > fuzz-" + std::to_string(n) + ".log 2>&1").c_str()) != 0)
                failed = 1;
        });
    for (std::thread &thread : threads)
        thread.join();
    return failed;
}
