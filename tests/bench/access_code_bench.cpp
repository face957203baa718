// How long the tool takes to answer a typed access code with the shipped
// hashes: a wrong code is checked against all three before it is refused.
// Prints figures, asserts nothing.
#include "app/AccessCodeCheck.h"
#include "rules/AccessCodeHash.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

namespace {

// Median and worst of `runs` timings of `work`, in milliseconds.
void time(const char* what, int runs, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.1f ms   worst %7.1f ms   (%d runs)\n", what, ms[ms.size() / 2],
                ms.back(), runs);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("usage: %s\n"
                        "Times the refusal of a wrong access code, the acceptance of a right "
                        "one\nand the making of a new hash, with the shipped hashes. Takes no "
                        "options.\n",
                        argv[0]);
            return 0;
        }
        std::fprintf(stderr, "%s: unknown argument '%s' (see --help)\n", argv[0], argv[i]);
        return 2;
    }
    const kq3::AccessCodeHashes hashes =
        kq3::AccessCodeHashes::read(QStringLiteral(KQ3_SHIPPED_SETTINGS));
    std::printf("Argon2id, %llu passes over %zu MiB per hash\n", kq3::kAccessCodeHashPasses,
                kq3::kAccessCodeHashMemoryBytes >> 20);
    const int runs = 15;
    time("wrong code refused (3 checks)", runs,
         [&] { (void)hashes.match(QStringLiteral("WRONG")); });
    time("full code accepted (1 check)", runs,
         [&] { (void)hashes.match(QStringLiteral("mode4826153")); });
    time("download code accepted (3 checks)", runs,
         [&] { (void)hashes.match(QStringLiteral("QXLDR7305")); });
    time("new hash made (kq3-set-code)", runs, [] { (void)kq3::hashAccessCode("WIDE"); });
    return 0;
}
