/*
 * Serializes SongFields and InstFields by appending every field in declaration order, 16-bit
 * fields through put_be16 and single bytes through push_back, with reserved arrays copied as
 * given. song yields 20 bytes and inst 23.
 */
#include "support/mac_music_builder.h"

#include "support/big_endian_bytes.h"

namespace vek_fixtures::mac_music {

Bytes song(const SongFields& f) {
    Bytes out;
    put_be16(out, f.midi_id);
    out.push_back(f.interp_type);
    out.push_back(f.reserved_03);
    put_be16(out, f.tick_length_us);
    // Converting the signed transpose to uint16 keeps its two's-complement bits, so -12 becomes
    // 0xFFF4.
    put_be16(out, static_cast<std::uint16_t>(f.transpose));
    out.push_back(f.sfx_channels);
    out.push_back(f.music_voices);
    put_be16(out, f.convert_unit_size);
    put_be16(out, f.flags);
    out.push_back(f.reserved_0e);
    out.push_back(f.amp_scale_flags);
    put_be16(out, f.program_map_count);
    out.insert(out.end(), f.reserved_12.begin(), f.reserved_12.end());
    return out;
}

Bytes inst(const InstFields& f) {
    Bytes out;
    put_be16(out, f.snd_id);
    put_be16(out, static_cast<std::uint16_t>(f.transpose));
    out.push_back(f.reserved_04);
    out.push_back(f.flags);
    put_be16(out, f.sample_flags);
    put_be16(out, f.smod_param1);
    put_be16(out, f.smod_param2);
    put_be16(out, f.note_range_count);
    out.insert(out.end(), f.reserved_14.begin(), f.reserved_14.end());
    put_be16(out, f.pitch_mod_head);
    out.insert(out.end(), f.reserved_18.begin(), f.reserved_18.end());
    out.push_back(f.const_15);
    out.push_back(f.const_16);
    return out;
}

} // namespace vek_fixtures::mac_music
