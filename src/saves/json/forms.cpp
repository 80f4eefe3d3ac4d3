/*
 * Converts the wire structures of a save to their JSON forms and back. Byte fields become base64
 * strings through enc and dec, and plain numbers stay numbers. from_wire cannot fail. to_wire
 * checks each decoded length and reports a JsonError naming the field at fault. The byte order
 * passed to to_wire is applied to the game-state block, to every champion and to every timer it
 * builds.
 */
#include "saves/json/forms.h"

#include <algorithm>

#include "support/base64.h"

namespace vek_saves::json {

std::string enc(std::span<const std::uint8_t> bytes) { return vek::base64::encode(bytes); }

// A base64 failure becomes a Base64Decode error, which keeps the decoder's error as its cause.
Result<std::vector<std::uint8_t>> dec(std::string_view text) {
    auto bytes = vek::base64::decode(text);
    if (!bytes) return vek::unexpected(JsonError::base64_decode(bytes.error()));
    return std::move(*bytes);
}

namespace {

// A base64 member of an exact decoded length.
Result<std::vector<std::uint8_t>> dec_exact(std::string_view text, std::string_view field,
                                            std::size_t length) {
    auto bytes = dec(text);
    if (!bytes) return bytes;
    // For example, a name1 that decodes to 7 bytes fails with expected 8, got 7.
    if (bytes->size() != length)
        return vek::unexpected(JsonError::field_length(std::string(field), length, bytes->size()));
    return bytes;
}

} // namespace

HeaderJson HeaderJson::from_wire(const SaveHeader& header) {
    HeaderJson out;
    out.w_timer_flag = header.w_timer_flag;
    // save_name is only a readable copy. to_wire rebuilds the name from save_name_raw alone.
    out.save_name = header.save_name();
    out.save_name_raw = enc(header.save_name_raw);
    out.unknown_36 = header.unknown_36;
    out.unknown_38 = header.unknown_38;
    out.unknown_40 = header.unknown_40;
    return out;
}

Result<SaveHeader> HeaderJson::to_wire() const {
    auto name = dec_exact(save_name_raw, "save_name_raw", SaveHeader::name_size);
    if (!name) return vek::unexpected(std::move(name).error());
    SaveHeader out;
    out.w_timer_flag = w_timer_flag;
    std::copy(name->begin(), name->end(), out.save_name_raw.begin());
    out.unknown_36 = unknown_36;
    out.unknown_38 = unknown_38;
    out.unknown_40 = unknown_40;
    return out;
}

SaveGameBuffer SgbJson::to_wire(bool big_endian) const {
    SaveGameBuffer out;
    // Copies the field part of this JSON form into the wire block, then sets the byte order from
    // the caller.
    static_cast<SgbFields&>(out) = *this;
    out.big_endian = big_endian;
    return out;
}

ChampionJson ChampionJson::from_wire(const hero::Champion& champion) {
    // Places are taken from the champion's own layout, so the Macintosh and DOS statistics are
    // read from their different offsets.
    const hero::StatPlaces& at = hero::stat_places(champion.big_endian);
    ChampionJson out;
    out.name1 = enc(champion.name1());
    out.name2 = enc(champion.name2());
    out.heroflag = champion.word_at(at.heroflag);
    out.cur_hp = champion.word_at(at.cur_hp);
    out.max_hp = champion.word_at(at.max_hp);
    out.cur_stamina = champion.word_at(at.cur_stamina);
    out.max_stamina = champion.word_at(at.max_stamina);
    out.cur_mp = champion.word_at(at.cur_mp);
    out.max_mp = champion.word_at(at.max_mp);
    out.food = champion.word_at(at.food);
    out.water = champion.word_at(at.water);
    out.raw = enc(champion.raw);
    return out;
}

Result<hero::Champion> ChampionJson::to_wire(bool big_endian) const {
    // The full 263-byte record is decoded first. The names and statistics written below then
    // overwrite their bytes within it, so edited JSON values win over what raw holds.
    auto record = dec(raw);
    if (!record) return vek::unexpected(std::move(record).error());
    // A raw record of the wrong length fails in from_decoded_bytes and is passed on as a
    // suppression error.
    auto champion = hero::Champion::from_decoded_bytes(*record, big_endian);
    if (!champion) return vek::unexpected(JsonError::suppression(std::move(champion).error()));
    auto first = dec_exact(name1, "champion.name1", hero::Champion::name1_size);
    if (!first) return vek::unexpected(std::move(first).error());
    auto second = dec_exact(name2, "champion.name2", hero::Champion::name2_size);
    if (!second) return vek::unexpected(std::move(second).error());
    std::copy(first->begin(), first->end(), champion->name1_mut().begin());
    std::copy(second->begin(), second->end(), champion->name2_mut().begin());
    // "heroflag" is not written: its bytes keep what "raw" holds.
    champion->set_cur_hp(cur_hp);
    champion->set_max_hp(max_hp);
    champion->set_cur_stamina(cur_stamina);
    champion->set_max_stamina(max_stamina);
    champion->set_cur_mp(cur_mp);
    champion->set_max_mp(max_mp);
    champion->set_food(food);
    champion->set_water(water);
    return std::move(*champion);
}

GameplayJson GameplayJson::from_wire(const GameplaySections& gameplay) {
    GameplayJson out;
    out.savegamebuffer = SgbJson{gameplay.savegamebuffer};
    out.global_flags = enc(gameplay.global_flags.bytes);
    out.global_bytes = enc(gameplay.global_bytes.bytes);
    // The words are kept as a list of numbers rather than base64, so they read the same whatever
    // the save's byte order.
    out.global_words.assign(gameplay.global_words.words.begin(), gameplay.global_words.words.end());
    out.champions.reserve(gameplay.champions.size());
    for (const auto& c : gameplay.champions)
        out.champions.push_back(ChampionJson::from_wire(c));
    out.effects = EffectsJson{gameplay.effects};
    out.timers.reserve(gameplay.timers.size());
    for (const auto& t : gameplay.timers)
        out.timers.push_back(TimerJson{t});
    return out;
}

Result<GameplaySections> GameplayJson::to_wire(bool big_endian) const {
    GameplaySections out;
    auto flags = dec_exact(global_flags, "global_flags", out.global_flags.bytes.size());
    if (!flags) return vek::unexpected(std::move(flags).error());
    std::copy(flags->begin(), flags->end(), out.global_flags.bytes.begin());
    auto bytes = dec_exact(global_bytes, "global_bytes", out.global_bytes.bytes.size());
    if (!bytes) return vek::unexpected(std::move(bytes).error());
    std::copy(bytes->begin(), bytes->end(), out.global_bytes.bytes.begin());
    // Exactly 64 words are required; any other length fails with expected 64.
    if (global_words.size() != out.global_words.words.size())
        return vek::unexpected(
            JsonError::field_length("global_words", out.global_words.words.size(), global_words.size()));
    std::copy(global_words.begin(), global_words.end(), out.global_words.words.begin());
    out.champions.reserve(champions.size());
    for (const auto& c : champions) {
        auto champion = c.to_wire(big_endian);
        if (!champion) return vek::unexpected(std::move(champion).error());
        out.champions.push_back(*champion);
    }
    out.timers.reserve(timers.size());
    for (const auto& t : timers) {
        Timer timer;
        // Copies the timer's field part and then gives it the caller's byte order.
        static_cast<TimerFields&>(timer) = t;
        timer.big_endian = big_endian;
        out.timers.push_back(timer);
    }
    out.savegamebuffer = savegamebuffer.to_wire(big_endian);
    // Only the effects' field part is taken from the JSON form.
    static_cast<EffectsFields&>(out.effects) = effects;
    return out;
}

Result<RawRecordArrays> RawSectionsJson::record_arrays_wire() const {
    RawRecordArrays out;
    // One base64 string is required per category of the wire arrays. The length of each decoded
    // array is not checked here.
    if (raw_record_arrays.size() != out.arrays.size())
        return vek::unexpected(
            JsonError::field_length("raw_record_arrays", out.arrays.size(), raw_record_arrays.size()));
    for (std::size_t c = 0; c < out.arrays.size(); ++c) {
        // The first string that fails to decode ends the whole conversion with its base64 error.
        auto bytes = dec(raw_record_arrays[c]);
        if (!bytes) return vek::unexpected(std::move(bytes).error());
        out.arrays[c] = std::move(*bytes);
    }
    return out;
}

} // namespace vek_saves::json
