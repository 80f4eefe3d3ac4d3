// Writes seed inputs for one music fuzz target, made by the music fixture
// builders; MUSIC_SEEDS names the target (set per seeder by CMake).
#include <string>
#include <utility>
#include <vector>

#include "../json/seed_files.h"
#include "music_seeds.h"

namespace {

using music_seeds::Bytes;

// Copies the bytes unchanged into a string, the type write_seed_files takes.
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::vector<std::pair<std::string, std::string>> seeds() {
    namespace ms = music_seeds;
    // MUSIC_SEEDS is a string set at build time; a name matching none of the branches below gets
    // the mixed set of HMP, ProTracker, P41A and SMF seeds.
    const std::string target = MUSIC_SEEDS;
    if (target == "resfork") {
        const Bytes fork = ms::resource_fork();
        // The fork goes out bare, inside two wrappers, and as an empty fork built from no
        // resources.
        return {{"fork", text(fork)},
                {"apple_double", text(vek_fixtures::resfork::apple_double({{9, {1, 2, 3}}, {2, fork}}))},
                {"macbinary", text(vek_fixtures::resfork::macbinary(fork, Bytes(130, 7)))},
                {"empty_fork", text(vek_fixtures::resfork::build_fork({}).bytes)}};
    }
    if (target == "snd") {
        auto two_commands = ms::sound();
        // Replaces the sound's commands with two, the second with no third field.
        two_commands.commands = {{0x000A, 0, 0}, {0x8050, 0, std::nullopt}};
        return {{"sound", text(ms::snd_resource())},
                {"two_commands", text(vek_fixtures::snd::build(two_commands))}};
    }
    if (target == "hmp") return {{"song", text(ms::hmp_song())}};
    if (target == "p41a") {
        return {{"packed", text(ms::p41a_module())},
                {"back_reference", text(ms::p41a_with_back_reference())}};
    }
    // The SMF seed is given length 14 because its literal holds zero bytes.
    return {{"hmp", text(ms::hmp_song())},
            {"mod", text(ms::protracker_module())},
            {"p41a", text(ms::p41a_module())},
            {"smf", std::string("MThd\0\0\0\6\0\1\0\1\0\x3c", 14)}};
}

} // namespace

int main(int argc, char** argv) { return write_seed_files(argc, argv, seeds()); }
