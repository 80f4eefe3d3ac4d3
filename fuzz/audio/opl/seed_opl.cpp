// Writes seed inputs for fuzz_opl: bank files made by the bank fixture
// builder (their first two bytes, which the bank format does not read, choose
// the chip and the tempo) with events behind them, and event streams alone.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/opl_bank_builder.h"

namespace fx = vek_fixtures::opl_bank;

namespace {

// Four bytes per event: delta, kind | channel << 4, two values.
fx::Bytes melody() {
    fx::Bytes e;
    const auto add = [&e](std::uint8_t delta, std::uint8_t kind, std::uint8_t ch, std::uint8_t a,
                          std::uint8_t b) {
        e.insert(e.end(), {delta, static_cast<std::uint8_t>(kind | ch << 4), a, b});
    };
    add(0, 3, 0, 5, 0);       // program 5
    add(0, 2, 0, 10, 20);     // pan left
    add(0, 0, 0, 60, 100);    // note on
    add(2, 0, 9, 38, 120);    // drum
    add(3, 4, 0, 0x00, 0x90); // bend up
    add(4, 1, 0, 60, 0);      // note off
    add(1, 1, 9, 38, 0);
    return e;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    std::vector<std::pair<std::string, fx::Bytes>> seeds;
    auto bank = fx::varied_bank();
    bank.trailing = melody();
    auto bytes = fx::build_bank(bank);
    bytes[0] = 1;   // OPL3
    bytes[1] = 240; // bpm
    seeds.emplace_back("varied_opl3.bnk", bytes);
    fx::Bank plain;
    plain.signature = "AMLIB-";
    plain.trailing = melody();
    bytes = fx::build_bank(plain);
    bytes[0] = 0;
    bytes[1] = 250;
    seeds.emplace_back("plain_opl2.bnk", bytes);
    bytes.resize(fx::bank_size - 1);
    seeds.emplace_back("short.bnk", bytes);
    fx::Bytes events = {0, 200};
    const auto m = melody();
    events.insert(events.end(), m.begin(), m.end());
    seeds.emplace_back("events_only", events);
    for (const auto& [name, b] : seeds) {
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
