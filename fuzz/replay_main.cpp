// Feeds every file of the given corpus folders (or the given files) once to the fuzz target's
// LLVMFuzzerTestOneInput, in name order, so that the seeds and every kept finding replay in a plain
// build. Fails when it finds no input at all: a regression run over nothing checks nothing. In a
// build without sanitizers (which slow everything and hold memory of their own), an input that
// runs longer than 2 seconds or takes the resident memory beyond 512 MB fails too, as it does
// under the fuzzer's limits.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

std::vector<std::filesystem::path> CollectInputs(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg = argv[i];
        std::error_code error;
        if (std::filesystem::is_directory(arg, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg, error)) {
                if (entry.is_regular_file()) {
                    inputs.push_back(entry.path());
                }
            }
        } else if (std::filesystem::is_regular_file(arg, error)) {
            inputs.push_back(arg);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitsApply = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kLimitsApply = false;
#else
constexpr bool kLimitsApply = true;
#endif
#else
constexpr bool kLimitsApply = true;
#endif

constexpr auto kTimeLimit = std::chrono::seconds(2);
constexpr long kMemoryLimitKb = 512L * 1024;

long PeakResidentKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    const std::vector<std::filesystem::path> inputs = CollectInputs(argc, argv);
    if (inputs.empty()) {
        std::fprintf(stderr, "no corpus input found\n");
        return 1;
    }
    for (const auto& path : inputs) {
        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
        if (!file.good() && !file.eof()) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        // The name goes out first, so a crash shows which input caused it.
        std::fprintf(stderr, "%s\n", path.c_str());
        std::fflush(stderr);
        const auto start = std::chrono::steady_clock::now();
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        const auto took = std::chrono::steady_clock::now() - start;
        if (kLimitsApply && took > kTimeLimit) {
            std::fprintf(stderr, "%s took %lld ms, more than the 2-second limit\n", path.c_str(),
                         static_cast<long long>(
                             std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
            return 1;
        }
        if (kLimitsApply && PeakResidentKb() > kMemoryLimitKb) {
            std::fprintf(stderr, "%s took the resident memory to %ld KB, beyond 512 MB\n",
                         path.c_str(), PeakResidentKb());
            return 1;
        }
    }
    std::printf("%zu inputs ran\n", inputs.size());
    return 0;
}
