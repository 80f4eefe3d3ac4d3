// Calls libvek.so through dlopen, by name, exactly as a C or FFI caller would.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/mod_builder.h"
#include "support/resfork_builder.h"
#include "support/save_builder.h"
#include "vek.h"

namespace {

using Plain = VekBuffer (*)(const uint8_t*, size_t);
using DecodePng = VekBuffer (*)(const uint8_t*, size_t, uint8_t, uint8_t, uint8_t);
using Extract = VekBuffer (*)(const uint8_t*, size_t, uint32_t, int16_t);
using Free = void (*)(VekBuffer);
using Version = const char* (*)();

// The fourteen exports that take only a byte pointer and a length. The null-input and thread tests
// call each of them through the Plain signature, and the export test adds the four remaining names
// to this set.
const std::vector<std::string> plain_names = {
    "vek_dungeon_to_json",  "vek_dungeon_from_json", "vek_dungeon_skproject_json", "vek_save_to_json",
    "vek_save_info_json",   "vek_save_from_json",    "vek_graphics_header_json",   "vek_music_detect",
    "vek_music_hmp_to_smf", "vek_music_snd_to_wav",  "vek_music_render_mod_wav",   "vek_resfork_list_json",
    "vek_ftl_info_json",    "vek_ftl_roundtrip_ok",
};

// Owns one dlopen handle for the fixture's lifetime. Copying is deleted so that only the
// destructor closes the handle, and it does so once.
class Library {
public:
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here and SetUp
    // reports it through dlerror.
    Library() : handle_(dlopen("libvek.so", RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // Looks a symbol up by name and casts it to the caller's function-pointer type. A missing name
    // gives a null pointer, and the cast cannot check that the signature matches.
    template <class F> F get(const std::string& name) const {
        return reinterpret_cast<F>(dlsym(handle_, name.c_str()));
    }
    // Finds the file the loader actually opened through its link map, so the ELF reader parses
    // that same file. Gives an empty string if dlinfo fails.
    std::string path() const {
        link_map* map = nullptr;
        if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
        return map->l_name;
    }

private:
    void* handle_;
};

// Defined, globally visible symbols of the ELF file's dynamic symbol table.
std::set<std::string> exported_symbols(const std::string& path) {
    // Reads the whole file into memory. An unreadable file or one shorter than an ELF header
    // yields an empty set.
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    // Copies section header i out of the table at e_shoff, stepping by the header's own
    // e_shentsize.
    auto section = [&](std::size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, file.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
        return sh;
    };
    for (std::size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = section(i);
        if (sh.sh_type != SHT_DYNSYM) continue;
        // A dynamic symbol table's sh_link is the index of its string table, so each st_name is an
        // offset into that section.
        const Elf64_Shdr strtab = section(sh.sh_link);
        for (std::size_t k = 0; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + sh.sh_offset + k * sizeof sym, sizeof sym);
            const int bind = ELF64_ST_BIND(sym.st_info);
            // Drops undefined entries, which are references to other objects, and local bindings.
            // Only global and weak definitions count as exports.
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
            names.insert(file.data() + strtab.sh_offset + sym.st_name);
        }
    }
    return names;
}

class CApi : public ::testing::Test {
protected:
    // Each test stops here with the loader's message if libvek.so failed to load, so no test calls
    // through a null handle.
    void SetUp() override { ASSERT_TRUE(lib.loaded()) << dlerror(); }
    Library lib;
    // Looked up on each use; every record a test receives is handed back through this function by
    // take.
    Free free_buffer() const { return lib.get<Free>("vek_buffer_free"); }
};

// A record's fields as plain values, for comparing results.
struct Outcome {
    // Set when the record carried an error; bytes then holds the error text instead of the
    // payload.
    bool failed;
    std::string bytes;
    bool operator==(const Outcome&) const = default;
};

// Checks the record's rule: an error record has null data and zero length, and a success record
// has non-null data. It then copies the contents out and frees the record, so tests compare plain
// values and never touch the record afterwards.
Outcome take(VekBuffer b, Free free_buffer) {
    Outcome o{b.error != nullptr, {}};
    if (b.error != nullptr) {
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(b.len, 0u);
        // The error is read as a NUL-terminated string and copied before free_buffer releases it.
        o.bytes = b.error;
    } else {
        EXPECT_NE(b.data, nullptr);
        o.bytes.assign(reinterpret_cast<const char*>(b.data), b.len);
    }
    free_buffer(b);
    return o;
}

// The 14 plain names plus these four make eighteen. Comparing whole sets also fails on any extra
// exported symbol, not just a missing one.
TEST_F(CApi, ExportsExactlyTheEighteenFunctions) {
    std::set<std::string> expected(plain_names.begin(), plain_names.end());
    expected.insert({"vek_graphics_decode_png", "vek_resfork_extract", "vek_buffer_free", "vek_version"});
    EXPECT_EQ(exported_symbols(lib.path()), expected);
}

TEST_F(CApi, VersionIsStatic) {
    auto version = lib.get<Version>("vek_version");
    const char* first = version();
    EXPECT_STREQ(first, "0.2.1");
    // The second call must return the very same pointer, not merely an equal string.
    EXPECT_EQ(version(), first);
}

TEST_F(CApi, NullInputIsEmptyInput) {
    const uint8_t byte = 0;
    for (const auto& name : plain_names) {
        auto f = lib.get<Plain>(name);
        ASSERT_NE(f, nullptr) << name;
        // A null pointer with a nonzero length must give exactly the same outcome, error or data,
        // as a real pointer with length zero.
        const Outcome null_input = take(f(nullptr, 1000), free_buffer());
        const Outcome empty_input = take(f(&byte, 0), free_buffer());
        EXPECT_EQ(null_input, empty_input) << name;
    }
    auto png = lib.get<DecodePng>("vek_graphics_decode_png");
    // These two exports take extra arguments, so they are checked separately, with the same extra
    // arguments on both sides.
    EXPECT_EQ(take(png(nullptr, 77, 1, 2, 3), free_buffer()), take(png(&byte, 0, 1, 2, 3), free_buffer()));
    auto extract = lib.get<Extract>("vek_resfork_extract");
    EXPECT_EQ(take(extract(nullptr, 5, 0x736E6420, 1), free_buffer()),
              take(extract(&byte, 0, 0x736E6420, 1), free_buffer()));
}

TEST_F(CApi, JsonImportsRefuseInvalidUtf8) {
    // Short broken byte runs and one bad byte inside otherwise well-formed JSON must all be
    // refused with the same UTF-8 message.
    const std::vector<std::vector<uint8_t>> invalid = {
        {0xFF},
        {0xC0, 0x80},
        {0xED, 0xA0, 0x80},
        {0xF4, 0x90, 0x80, 0x80},
        {0xE2, 0x82},
        {'{', '"', 'a', '"', ':', 0xFF, '}'},
    };
    for (const char* name : {"vek_dungeon_from_json", "vek_save_from_json"}) {
        auto f = lib.get<Plain>(name);
        for (const auto& bytes : invalid) {
            const Outcome o = take(f(bytes.data(), bytes.size()), free_buffer());
            EXPECT_TRUE(o.failed);
            EXPECT_EQ(o.bytes, "input is not valid UTF-8 JSON") << name;
        }
        // Empty input is valid UTF-8 and reaches the JSON reader instead.
        const Outcome empty = take(f(nullptr, 0), free_buffer());
        // Empty input still fails, but with the JSON reader's own message.
        EXPECT_TRUE(empty.failed);
        EXPECT_NE(empty.bytes, "input is not valid UTF-8 JSON");
    }
}

// A save of each release through its document and back, as a caller sees it.
TEST_F(CApi, SaveRoundTrip) {
    auto to_json = lib.get<Plain>("vek_save_to_json");
    auto info_json = lib.get<Plain>("vek_save_info_json");
    auto from_json = lib.get<Plain>("vek_save_from_json");
    for (const auto release : {vek_fixtures::Release::DosRetail, vek_fixtures::Release::MacRetail,
                               vek_fixtures::Release::DosBeta}) {
        const auto file = vek_fixtures::sample_save(release, 2).build();
        const std::string expected(file.begin(), file.end());
        const Outcome doc = take(to_json(file.data(), file.size()), free_buffer());
        ASSERT_FALSE(doc.failed) << doc.bytes;
        const auto* text = reinterpret_cast<const uint8_t*>(doc.bytes.data());
        // Turning the document back into a save must reproduce the original file byte for byte.
        EXPECT_EQ(take(from_json(text, doc.bytes.size()), free_buffer()), (Outcome{false, expected}));
        const Outcome info = take(info_json(file.data(), file.size()), free_buffer());
        ASSERT_FALSE(info.failed) << info.bytes;
        const auto* info_text = reinterpret_cast<const uint8_t*>(info.bytes.data());
        // The info document is a different SaveDump variant, so importing it must fail rather than
        // build a save.
        EXPECT_EQ(take(from_json(info_text, info.bytes.size()), free_buffer()),
                  (Outcome{true, "wrong SaveDump variant for this operation"}));
    }
}

// An all-zero record has nothing to release; the test passes if the call returns normally.
TEST_F(CApi, FreeingAnAllZeroRecordReleasesNothing) { free_buffer()(VekBuffer{nullptr, 0, nullptr}); }

TEST_F(CApi, EightThreadsAtOnce) {
    std::vector<std::vector<uint8_t>> inputs;
    // Sixteen inputs with lengths 0, 37, 74 up to 555 bytes, filled from their index and position;
    // the first one is empty.
    for (int i = 0; i < 16; ++i) {
        std::vector<uint8_t> in(static_cast<std::size_t>(i * 37));
        for (std::size_t k = 0; k < in.size(); ++k)
            in[k] = static_cast<uint8_t>(k * 31 + static_cast<std::size_t>(i));
        inputs.push_back(std::move(in));
    }
    // What each call answers on one thread.
    std::vector<Outcome> expected;
    // expected is filled in the same name-then-input order that each thread walks, so the running
    // index k pairs every result with its single-threaded answer.
    for (const auto& name : plain_names) {
        for (const auto& in : inputs)
            expected.push_back(take(lib.get<Plain>(name)(in.data(), in.size()), free_buffer()));
    }
    // Each thread counts into its own slot, so the counters need no locking; the final check wants
    // all eight slots at zero.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop variable changes. Everything else is captured by
        // reference, and it stays alive because the threads are joined before the test returns.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                std::size_t k = 0;
                for (const auto& name : plain_names) {
                    for (const auto& in : inputs) {
                        const Outcome got = take(lib.get<Plain>(name)(in.data(), in.size()), free_buffer());
                        if (!(got == expected[k++])) ++mismatches[static_cast<std::size_t>(t)];
                    }
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(std::count(mismatches.begin(), mismatches.end(), 0), 8);
}

TEST_F(CApi, MusicExportsAnswer) {
    const std::vector<uint8_t> hmp = {'H', 'M', 'I', 'M', 'I', 'D', 'I', 'P'};
    // The eight-byte header alone is enough for detection to answer "hmp".
    EXPECT_EQ(take(lib.get<Plain>("vek_music_detect")(hmp.data(), hmp.size()), free_buffer()),
              (Outcome{false, "hmp"}));
    // The type arrives with its first character in the most significant byte.
    const auto fork = vek_fixtures::resfork::build_fork({{"snd ", -3, std::nullopt, {7, 8, 9}}}).bytes;
    auto extract = lib.get<Extract>("vek_resfork_extract");
    EXPECT_EQ(take(extract(fork.data(), fork.size(), 0x736E6420, -3), free_buffer()),
              (Outcome{false, "\x07\x08\x09"}));
    // The same four bytes in reverse order name a different type, so the lookup fails; this shows
    // that byte order matters.
    EXPECT_EQ(take(extract(fork.data(), fork.size(), 0x20646E73, -3), free_buffer()),
              (Outcome{true, "resource not found for the requested (type, id)"}));
}

// A short song: one pattern at speed 1 with a note on each channel.
std::vector<uint8_t> short_module() {
    namespace fx = vek_fixtures::mod;
    fx::Song song;
    fx::Sample s;
    for (int i = 0; i < 64; ++i)
        s.data.push_back(static_cast<uint8_t>(i * 4));
    s.repeat_length = 32;
    song.samples = {s};
    fx::Pattern p{};
    // Row 0 holds one note per channel, and the first cell also carries effect F with parameter 1,
    // the speed 1 named above.
    p[0] = {{{13, 1, 0xF, 1}, {17, 1, 0, 0}, {20, 1, 0, 0}, {25, 1, 0, 0}}};
    song.positions = {p};
    return fx::p41a(song);
}

TEST_F(CApi, ModulesRenderAlikeOnEightThreads) {
    const auto module = short_module();
    auto render = lib.get<Plain>("vek_music_render_mod_wav");
    const Outcome expected = take(render(module.data(), module.size()), free_buffer());
    ASSERT_FALSE(expected.failed) << expected.bytes;
    // 44 header bytes plus 64 rows of 882 frames at 4 bytes a frame: 4 × 64 × 882 + 44 = 225836
    // bytes.
    EXPECT_EQ(expected.bytes.size(), 44u + 4 * 64 * 882);
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                mismatches[t] += !(take(render(module.data(), module.size()), free_buffer()) == expected);
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(std::count(mismatches.begin(), mismatches.end(), 0), 8);
}

// A module of 2 KB that plays for days: one silent pattern at speed 31 and
// tempo 32 with a pattern delay of 15 rows on every row (38.75 seconds a
// row), played 128 times.
std::vector<uint8_t> days_long_module() {
    namespace fx = vek_fixtures::mod;
    fx::ProTracker m;
    m.song_length = 128;
    // Every one of the 128 song positions plays pattern 0.
    m.order.assign(128, 0);
    // 64 rows of 4 channels at 4 bytes a cell, so a cell starts 16 bytes per row plus 4 per
    // channel into the pattern.
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    auto put = [&](std::size_t row, std::size_t channel, uint8_t effect, uint8_t param) {
        const auto cell = fx::protracker_cell(0, 0, effect, param);
        std::copy(cell.begin(), cell.end(),
                  pattern.begin() + static_cast<std::ptrdiff_t>(16 * row + 4 * channel));
    };
    put(0, 0, 0xF, 31);
    put(0, 1, 0xF, 32);
    // The delay effect on every row is what stretches each row to 38.75 seconds: 38.75 × 64 rows ×
    // 128 positions = 317440 seconds in all.
    for (std::size_t row = 0; row < 64; ++row)
        put(row, 2, 0xE, 0xEF);
    m.patterns = {pattern};
    return fx::build(m);
}

TEST_F(CApi, AModuleLongerThanAWavFileIsTooLong) {
    const auto module = days_long_module();
    // The module stays under 2200 bytes, so the refusal comes from playing time and not from input
    // size.
    ASSERT_LT(module.size(), 2200u);
    auto render = lib.get<Plain>("vek_music_render_mod_wav");
    // The render is refused before any WAV data is returned, and the frame limit is named in the
    // error.
    EXPECT_EQ(take(render(module.data(), module.size()), free_buffer()),
              (Outcome{true, "module plays longer than the 1073741814 frames a WAV file can hold"}));
}

} // namespace
