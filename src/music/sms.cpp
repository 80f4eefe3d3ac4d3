/*
 * Works out which instruments each song resource in a Macintosh fork needs. scan_channels walks
 * the MTrk chunks of a Standard MIDI File and collects three ascending sets: the programs chosen
 * on melodic channels, those chosen on channel index 9, and the notes struck there. resolve_songs
 * parses each song entry, finds its Midi resource through an EntryIndex and scans each Midi id
 * once. It then resolves every program to its instrument and sound resources through an
 * InstResolver that caches per program. drum_pool lists the instruments whose ids start at 128.
 */
#include "music/sms.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

#include "music/inst.h"
#include "music/parse.h"
#include "music/song.h"
#include "support/checked.h"

namespace vek_music {

namespace {

using Bytes = std::span<const std::uint8_t>;

// This is channel 10 in the MIDI standard's one-based numbering.
constexpr std::uint8_t drum_channel = 9;
constexpr std::int16_t first_percussion_id = 128;
// "MThd", the 4-byte header length, and the header's 6 bytes of format, track count and division.
constexpr std::size_t smf_header_min = 14;
constexpr std::uint64_t chunk_header = 8;

vek::Unexpected<Error> smf_events(std::uint64_t offset) {
    return vek::unexpected(Error::smf_events(static_cast<std::size_t>(offset)));
}

// A set of 7-bit values, listed ascending.
class ValueSet {
public:
    // Values are masked to 7 bits, so adding 0x85 records 5.
    void add(std::uint8_t v) { seen_[v & 0x7F] = true; }
    std::vector<std::uint8_t> list() const {
        std::vector<std::uint8_t> out;
        for (std::size_t v = 0; v < seen_.size(); ++v)
            if (seen_[v]) out.push_back(static_cast<std::uint8_t>(v));
        return out;
    }

private:
    std::array<bool, 128> seen_{};
};

struct ScanSets {
    ValueSet programs;
    ValueSet drum_programs;
    ValueSet drum_notes;
};

// The end of a body whose length is the quantity at `at`: past the quantity
// and that many bytes. Fails at `at` when the sum does not fit and at the end
// of the track when it passes it.
Result<std::uint64_t> body_end(Bytes track, std::uint64_t at) {
    // The end adds the quantity's own length and its value. Example: at = 10 with bytes 81 00
    // (value 128, two bytes long) ends at 140.
    auto len = read_vlq(track, static_cast<std::size_t>(at));
    if (!len) return vek::unexpected(std::move(len).error());
    const auto end = vek::checked_add(at, std::uint64_t{len->length} + len->value);
    if (!end) return smf_events(at);
    if (*end > track.size()) return smf_events(track.size());
    return *end;
}

// Walks one track body; positions in its errors count from the body's start.
Result<void> scan_track(Bytes track, ScanSets& sets) {
    const std::uint64_t n = track.size();
    std::uint64_t pos = 0;
    // The running status; 0 when there is none (a status byte has bit 7 set).
    std::uint8_t running = 0;
    while (pos < n) {
        auto delta = read_vlq(track, static_cast<std::size_t>(pos));
        if (!delta) return vek::unexpected(std::move(delta).error());
        pos += delta->length;
        if (pos >= n) break; // a track may end right after a delta time
        std::uint8_t status = track[static_cast<std::size_t>(pos)];
        if (status & 0x80) {
            ++pos;
            // A channel status becomes the running status. A system status clears it, so data
            // bytes straight after a sysex or meta event are refused.
            running = status < 0xF0 ? status : 0;
        } else if (running != 0) {
            status = running;
        } else {
            return smf_events(pos);
        }
        const std::uint8_t channel = status & 0x0F;
        switch (status >> 4) {
        case 0x8:
        case 0xA:
        case 0xB:
        case 0xE:
            // These messages have two data bytes, and a cut one reports the track end.
            pos += 2;
            if (pos > n) return smf_events(n);
            break;
        case 0xD:
            pos += 1;
            if (pos > n) return smf_events(n);
            break;
        case 0x9:
            // Unlike the two-byte messages above, a cut note-on reports its own position.
            if (pos + 2 > n) return smf_events(pos);
            // A drum note counts only with a nonzero velocity, since a note-on with velocity 0
            // acts as a note-off.
            if (channel == drum_channel && track[static_cast<std::size_t>(pos + 1)] != 0)
                sets.drum_notes.add(track[static_cast<std::size_t>(pos)]);
            pos += 2;
            break;
        case 0xC:
            if (pos >= n) return smf_events(pos);
            (channel == drum_channel ? sets.drum_programs : sets.programs)
                .add(track[static_cast<std::size_t>(pos)]);
            pos += 1;
            break;
        default: {
            // System messages: sysex bodies and meta events are stepped over
            // (the meta type byte is not looked at); anything else is refused.
            std::optional<std::uint64_t> quantity_at;
            // A sysex length starts right after the status byte, while a meta event has its type
            // byte first.
            if (status == 0xF0 || status == 0xF7) quantity_at = pos;
            if (status == 0xFF) quantity_at = pos + 1;
            if (!quantity_at) return smf_events(pos);
            auto end = body_end(track, *quantity_at);
            if (!end) return vek::unexpected(std::move(end).error());
            pos = *end;
            break;
        }
        }
    }
    return {};
}

// The first entry of each type and id among the four types of a song, so that
// resolving many songs does not search the whole entry list for each lookup.
class EntryIndex {
public:
    // The index points into the fork's entry list, so the fork must outlive it unchanged.
    explicit EntryIndex(const ResourceFork& fork) {
        for (const auto& entry : fork.entries()) {
            // try_emplace keeps the first entry for a repeated key, matching the first match of
            // ResourceFork::find.
            if (entry.type_code == song_type || entry.type_code == midi_type ||
                entry.type_code == inst_type || entry.type_code == snd_type)
                first_.try_emplace(key(entry.type_code, entry.id), &entry);
        }
    }

    const ResourceEntry* find(const TypeCode& type, std::int16_t id) const {
        const auto it = first_.find(key(type, id));
        return it == first_.end() ? nullptr : it->second;
    }

private:
    // The four type bytes fill bits 16 to 47 and the id fills the low 16 bits as unsigned, so id
    // -1 becomes 0xFFFF and no two (type, id) pairs share a key.
    static std::uint64_t key(const TypeCode& type, std::int16_t id) {
        std::uint64_t k = 0;
        for (const std::uint8_t c : type)
            k = k << 8 | c;
        return k << 16 | static_cast<std::uint16_t>(id);
    }

    std::unordered_map<std::uint64_t, const ResourceEntry*> first_;
};

// resolve_inst_use over anything that finds entries like ResourceFork::find.
template <class Lookup> Result<InstUse> resolve_with(const Lookup& lookup, std::uint8_t program) {
    // Program p looks up the instrument with id p. That instrument names a sound, which must exist
    // too.
    const ResourceEntry* entry = lookup.find(inst_type, program);
    if (entry == nullptr) return vek::unexpected(Error::inst_missing(program));
    auto inst = Inst::parse(entry->payload);
    if (!inst) return vek::unexpected(std::move(inst).error());
    if (lookup.find(snd_type, static_cast<std::int16_t>(inst->snd_id)) == nullptr)
        return vek::unexpected(Error::snd_missing(program, inst->snd_id));
    return InstUse{inst->snd_id,      inst->transpose, inst->sample_flags, inst->smod_param1,
                   inst->smod_param2, program,         inst->flags};
}

// Resolves programs once each: a fork's songs share their instruments.
class InstResolver {
public:
    explicit InstResolver(const EntryIndex& index) : index_(index) {}

    Result<std::vector<InstUse>> resolve(const std::vector<std::uint8_t>& programs) {
        std::vector<InstUse> out;
        out.reserve(programs.size());
        for (const std::uint8_t p : programs) {
            // Only successes are stored, and the first failure ends the call.
            if (!known_[p]) {
                auto use = resolve_with(index_, p);
                if (!use) return vek::unexpected(std::move(use).error());
                known_[p] = *use;
            }
            out.push_back(*known_[p]);
        }
        return out;
    }

private:
    const EntryIndex& index_;
    // One slot for each possible program byte.
    std::array<std::optional<InstUse>, 256> known_;
};

} // namespace

Result<MidiQuantity> read_vlq(Bytes bytes, std::size_t pos) {
    MidiQuantity out;
    // A quantity has up to four bytes of seven bits each, most significant first, and a set top
    // bit means another byte follows. Example: 81 48 gives 200 with length 2.
    for (std::size_t i = 0; i < 4; ++i) {
        // The test is written as a difference so that pos + i cannot overflow. Running out of
        // bytes fails at pos.
        if (pos >= bytes.size() || i >= bytes.size() - pos) return smf_events(pos);
        const std::uint8_t b = bytes[pos + i];
        out.value = out.value << 7 | (b & 0x7Fu);
        if (!(b & 0x80)) {
            out.length = i + 1;
            return out;
        }
    }
    // A fourth byte whose top bit is still set is refused at pos.
    return smf_events(pos);
}

Result<ChannelScan> scan_channels(Bytes midi) {
    if (midi.size() < smf_header_min || !parse::has_magic(midi, 0, "MThd")) return smf_events(0);
    const std::uint64_t len = midi.size();
    const std::uint64_t header_len = parse::read_u32(midi, 4);
    // A header length that leaves no room for one more chunk header (8 + 8 bytes) gives an empty
    // scan, not an error.
    if (header_len + 16 > len) return ChannelScan{};
    ScanSets sets;
    std::uint64_t pos = header_len + chunk_header;
    // The loop stops when fewer than eight bytes remain, so trailing bytes are ignored. Chunks
    // whose id is not "MTrk" are stepped over by their length.
    while (pos + chunk_header <= len) {
        const std::uint64_t body = pos + chunk_header;
        const std::uint64_t body_len = parse::read_u32(midi, static_cast<std::size_t>(pos + 4));
        // A chunk whose body runs past the end fails at the chunk's start. body_len is a u32 held
        // in 64 bits, so the sum cannot wrap.
        if (body + body_len > len) return smf_events(pos);
        if (parse::has_magic(midi, static_cast<std::size_t>(pos), "MTrk")) {
            auto ok = scan_track(
                midi.subspan(static_cast<std::size_t>(body), static_cast<std::size_t>(body_len)), sets);
            if (!ok) return vek::unexpected(std::move(ok).error());
        }
        pos = body + body_len;
    }
    return ChannelScan{sets.programs.list(), sets.drum_programs.list(), sets.drum_notes.list()};
}

Result<std::vector<std::uint8_t>> program_changes(Bytes midi) {
    auto scan = scan_channels(midi);
    if (!scan) return vek::unexpected(std::move(scan).error());
    std::vector<std::uint8_t> all;
    // Both lists are ascending without repeats, and so is their union: {1, 5} and {5, 9} give {1,
    // 5, 9}.
    std::set_union(scan->programs.begin(), scan->programs.end(), scan->drum_programs.begin(),
                   scan->drum_programs.end(), std::back_inserter(all));
    return all;
}

Result<InstUse> resolve_inst_use(const ResourceFork& fork, std::uint8_t program) {
    // This looks entries up through the fork itself, not through an EntryIndex.
    return resolve_with(fork, program);
}

Result<std::vector<SongMap>> resolve_songs(const ResourceFork& fork) {
    const EntryIndex index(fork);
    InstResolver instruments(index);
    // Songs that play the same Midi resource share its scan.
    std::unordered_map<std::uint16_t, ChannelScan> scans;
    std::vector<SongMap> out;
    for (const auto& entry : fork.entries()) {
        if (entry.type_code != song_type) continue;
        auto song = Song::parse(entry.payload);
        if (!song) return vek::unexpected(std::move(song).error());
        const ResourceEntry* midi = index.find(midi_type, static_cast<std::int16_t>(song->midi_id));
        // The error names the song's entry id and its Midi id.
        if (midi == nullptr) return vek::unexpected(Error::song_midi_missing(entry.id, song->midi_id));
        auto scan = scans.find(song->midi_id);
        if (scan == scans.end()) {
            auto scanned = scan_channels(midi->payload);
            if (!scanned) return vek::unexpected(std::move(scanned).error());
            scan = scans.emplace(song->midi_id, std::move(*scanned)).first;
        }
        SongMap map;
        map.song_id = entry.id;
        map.midi_id = song->midi_id;
        auto melodic = instruments.resolve(scan->second.programs);
        if (!melodic) return vek::unexpected(std::move(melodic).error());
        // Drum programs resolve through the same cache as melodic ones.
        auto drums = instruments.resolve(scan->second.drum_programs);
        if (!drums) return vek::unexpected(std::move(drums).error());
        map.instruments = std::move(*melodic);
        map.drum_instruments = std::move(*drums);
        map.drum_programs = scan->second.drum_programs;
        map.drum_notes = scan->second.drum_notes;
        // A Midi that strikes drum notes with no program change on channel 9 still counts as using
        // drums, with an empty list of drum instruments.
        map.uses_drums = !map.drum_programs.empty() || !map.drum_notes.empty();
        out.push_back(std::move(map));
    }
    return out;
}

Result<std::vector<Percussion>> drum_pool(const ResourceFork& fork) {
    std::vector<Percussion> out;
    for (const auto& entry : fork.entries()) {
        // Any instrument entry from id 128 up that fails to parse stops the whole list.
        if (entry.type_code != inst_type || entry.id < first_percussion_id) continue;
        auto inst = Inst::parse(entry.payload);
        if (!inst) return vek::unexpected(std::move(inst).error());
        out.push_back(Percussion{entry.id, inst->snd_id});
    }
    // The sort is stable, so entries with the same id keep their fork order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Percussion& a, const Percussion& b) { return a.inst_id < b.inst_id; });
    return out;
}

} // namespace vek_music
