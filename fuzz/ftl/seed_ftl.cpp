// Writes seed inputs for fuzz_ftl, made by the FTL fixture builder.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/ftl_builder.h"

namespace fx = vek_fixtures::ftl;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    auto m = fx::sample_module();
    std::vector<std::pair<std::string, fx::Bytes>> seeds;
    seeds.emplace_back("module", fx::build_module(m));
    // This is the same module built a second time with the extra layout argument.
    seeds.emplace_back("module_gaps", fx::build_module(m, {{2, 0, 1}, 3, 2}));
    m.compress_code = false;
    seeds.emplace_back("module_stored_code", fx::build_module(m));
    // The hunks come from a fresh sample module, not the changed m. no_bss keeps hunks 1 and 2 and
    // leaves out hunk 0.
    const auto hunks = fx::module_hunks(fx::sample_module());
    seeds.emplace_back("no_bss", fx::assemble({}, {hunks[1], hunks[2]}));
    // header_only has no hunks at all.
    seeds.emplace_back("header_only", fx::assemble({}, {}));
    for (const auto& [name, bytes] : seeds) {
        // Each seed is written as <name>.ftl in the given directory; a failed write stops the run
        // with status 1.
        std::ofstream out(std::string(argv[1]) + "/" + name + ".ftl", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
