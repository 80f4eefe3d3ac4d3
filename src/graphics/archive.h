// Archive: a parsed graphics archive ("graphics.dat"). The file is a header,
// in the byte order its first word states, then the payloads back to back:
//
//   0        2   header word: top bit set, the low 15 bits the format version (4 or 5)
//   2        2   N, the number of payloads (at least 1)
//   4        4   size of payload 0, the ENT1 directory
//   8        2 × (N − 1)   sizes of payloads 1 to N − 1
//   2N + 6   the payloads, without gaps, the last ending at the end of the file
//
// The archive borrows the input: every payload it hands out is a view of it,
// valid while the input lives. It is never changed after parse(), so any
// number of threads may read one archive at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "graphics/champion.h"
#include "graphics/cmdstr.h"
#include "graphics/creature_frames.h"
#include "graphics/ent1.h"
#include "graphics/error.h"
#include "graphics/image/image.h"
#include "graphics/lut0e.h"
#include "graphics/sfx.h"
#include "graphics/transparency.h"

namespace vek_graphics {

using ByteView = std::span<const std::uint8_t>;

// The bits of the feature flags, the inline value of the entry (0, 0, 11, 0).
namespace feature {
// 4-bit images of format 5 carry a trailing 16-byte colour map, and the
// master palette is tried first.
inline constexpr std::uint16_t colour_map = 0x01;
// Sound effects start with a 6-byte header that holds the sample rate.
inline constexpr std::uint16_t sound_header = 0x20;
// 8-bit LZ77 images and the 1024-byte master palette.
inline constexpr std::uint16_t pc_family = 0x40;
} // namespace feature

// The lighting set and stripe that decode_image, find_image_palette and
// iter_image_with_palette search with.
inline constexpr std::uint8_t default_lighting_set = 3;
inline constexpr std::uint8_t default_lighting_stripe = 1;

// What a key look-up yields: the entry's payload, or the inline 16-bit value
// of entry types 11 and 12.
class Lookup {
public:
    struct Payload {
        ByteView bytes;
    };
    struct Inline {
        std::uint16_t value = 0;
    };

    Lookup(Payload payload) : value_(payload) {}
    Lookup(Inline value) : value_(value) {}

    bool is_payload() const { return std::holds_alternative<Payload>(value_); }
    bool is_inline() const { return std::holds_alternative<Inline>(value_); }
    // The payload's bytes, or nothing for an inline value.
    std::optional<ByteView> payload() const;
    // The inline value, or nothing for a payload.
    std::optional<std::uint16_t> inline_value() const;

private:
    std::variant<Payload, Inline> value_;
};

// A composed image and the view of the palette it is to be shown with.
struct ImageWithPalette {
    Image image;
    ByteView palette;
};

// An image error; nothing when there is no image, nothing to compose or no
// palette; or the image.
using DecodeResult = vek::Result<std::optional<ImageWithPalette>, ImageError>;
using ComposeResult = vek::Result<std::optional<Image>, ImageError>;

class ImageSequence;
struct DecodeContext;

class Archive {
public:
    // Reads the header and the directory, checking that the payloads cover the
    // file exactly; nothing is copied but the size list and the directory.
    static Result<Archive> parse(ByteView bytes);
    // The archive again: its header in its byte order, then the payloads.
    // Since an archive cannot change, this is the input byte for byte.
    std::vector<std::uint8_t> to_bytes() const;

    // The last directory entry with the key: its inline value for entry types
    // 11 and 12, else its payload; nothing when there is no such entry or its
    // payload index is not below N.
    std::optional<Lookup> find(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3,
                               std::uint8_t cls4) const;
    // As find, the entry chosen by Ent1::find_in_language.
    std::optional<Lookup> find_in_language(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3,
                                           std::uint8_t cls4, Language language) const;
    // Payload i (payload 0 is the directory's own bytes), or nothing for i ≥ N.
    std::optional<ByteView> entry(std::size_t i) const;
    // The payload index of the directory entry at `position`, or nothing when
    // there is no such entry or it carries an inline value. Not compared with N.
    std::optional<std::uint16_t> payload_index(std::size_t position) const;
    // The key of the first directory entry, in directory order, that names
    // payload `index`; inline entries never match.
    std::optional<EntryKey> lookup_by_index(std::uint16_t index) const;
    // The inline value of (0, 0, 11, 0), 0 when there is none.
    std::uint16_t feature_flags() const;
    bool is_pc_family() const;

    // Images. decode_image composes the image (cls1, cls2, 1, cls4) over its
    // underlays and picks its palette: the master palette in a PC-family
    // archive, else find_image_palette.
    DecodeResult decode_image(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4) const;
    // Composes payload `index` over the chain of underlays the underlay table
    // names, at most 15 deep; a deeper chain or a cycle gives nothing.
    ComposeResult compose_image_at_dbidx(std::uint16_t index) const;
    // Decodes one payload with the archive's decoder (format 4 or 5) and flags.
    image::ImageResult<Image> decode_image_payload(ByteView payload) const;
    // The underlay that the table (0, 0, 8, 0) names for payload `index`.
    std::optional<std::uint16_t> underlay_of(std::uint16_t index) const;

    // Palettes, all views of the input. The master palette is the first type-9
    // payload of exactly 1024 bytes, in directory order.
    std::optional<ByteView> master_pal_irgb() const;
    std::optional<ByteView> find_image_palette(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4) const;
    // The palette search: the master palette when the colour-map bit is set;
    // the image's own 64-byte palette (cls4, then 254); for graphics set cls2
    // its lighting stripe; any 64-byte palette of the item; the interface
    // palette (cls1 < 8) or the lighting stripe of `set`; the master palette.
    std::optional<ByteView> find_image_palette_ctx(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4,
                                                   std::uint8_t set, std::uint8_t stripe) const;
    // Stripe `stripe` (0 to 5, 64 bytes) of the 384-byte palette (8, set, 9, 0).
    std::optional<ByteView> lighting_stripe(std::uint8_t set, std::uint8_t stripe) const;
    // Every image entry, in directory order, with what decode_image would
    // give for its key (palettes searched with set 3 and stripe 1, or the
    // given ones).
    ImageSequence iter_image_with_palette() const;
    ImageSequence iter_image_with_palette_ctx(std::uint8_t set, std::uint8_t stripe) const;

    // The smaller entry kinds (sfx.cpp, creature_frames.cpp, champion.cpp).
    // Every sound effect, by ascending payload index.
    SfxSequence iter_sfx() const;
    // The table (1, 0, 7, 10), or nothing when it has no payload.
    std::optional<vek::Result<CreatureFrameTable, CreatureFrameError>> creature_frame_table() const;
    // As Champion::parse.
    vek::Result<std::optional<Champion>, ChampionError> champion(std::uint8_t c) const;
    // The command strings (22, c, 5, 8) to (22, c, 5, 11) in `language`.
    vek::Result<std::array<CmdString, 4>, ChampionError> champion_cmd_strings(std::uint8_t c,
                                                                              Language language) const;

    // Object sprites (transparency.cpp, lut0e.cpp). The palette of
    // find_image_palette_ctx, remapped by the object colour table that gate g
    // and variant v select, if any.
    std::optional<ObjectPalette> find_image_palette_obj(std::uint8_t cls1, std::uint8_t cls2,
                                                        std::uint8_t cls4, std::uint8_t set,
                                                        std::uint8_t stripe, std::uint8_t g,
                                                        std::uint8_t v) const;
    // The object colour table (11, 9, 14, k).
    std::optional<Lut0e> object_lut(std::uint8_t k) const;
    // True when gate g (not 255) is the inline value (11, 9, 11, g) = 1.
    bool object_lut_gate(std::uint8_t g) const;
    // The archive's only object colour table, when gate g is on and the low
    // nibble of variant v is not 0; nothing when there are two or more tables.
    std::optional<Lut0e> find_object_lut(std::uint8_t g, std::uint8_t v) const;
    // The colour index drawn transparent in a sprite of `entry` decoded as `image`.
    std::optional<std::uint8_t> sprite_transparent_index(const GraphicFileEntry& entry,
                                                         const Image& image) const;
    // The offset the inline entry (cls1, cls2, 12, cls4) gives.
    std::optional<SpriteOffset> image_offset(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4) const;
    // The offset at which the sprite `image` of (cls1, cls2, 1, cls4) is drawn.
    std::optional<SpriteOffset> sprite_offset(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4,
                                              const Image& image) const;

    // The parsed fields.
    const Ent1& ent1() const { return ent1_; }
    // N sizes, payload 0's from its 32-bit field.
    const std::vector<std::uint32_t>& sizes() const { return sizes_; }
    // offset(0) to offset(N); the last equals the file's length.
    const std::vector<std::uint64_t>& offsets() const { return offsets_; }
    ByteView data() const { return data_; }
    std::uint32_t ent1_size() const { return ent1_size_; }
    std::uint16_t header_word() const { return header_word_; }
    std::uint16_t entry_count() const { return entry_count_; }
    bool big_endian() const { return big_endian_; }

private:
    Archive(Ent1 ent1, std::vector<std::uint32_t> sizes, std::vector<std::uint64_t> offsets, ByteView data,
            std::uint16_t header_word, bool big_endian);

    friend class ImageSequence;
    std::optional<Lookup> lookup(const GraphicFileEntry* entry) const;
    // The payload of the key when it has exactly `size` bytes.
    std::optional<ByteView> payload_of_size(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3,
                                            std::uint8_t cls4, std::size_t size) const;
    std::optional<ByteView> underlay_table() const;
    DecodeResult decode_in(DecodeContext& context, std::uint8_t cls1, std::uint8_t cls2,
                           std::uint8_t cls4) const;
    ComposeResult compose(std::uint16_t index, std::optional<ByteView> table) const;
    std::optional<ByteView> search_palette(DecodeContext& context, std::uint8_t cls1, std::uint8_t cls2,
                                           std::uint8_t cls4) const;

    Ent1 ent1_;
    std::vector<std::uint32_t> sizes_;
    std::vector<std::uint64_t> offsets_;
    ByteView data_;
    std::uint32_t ent1_size_;
    std::uint16_t header_word_;
    std::uint16_t entry_count_;
    bool big_endian_;
};

// The underlay that a table of 4-byte records {image payload index, underlay
// payload index}, sorted by image payload index, names for `index`; found by
// binary search. 1 to 3 trailing bytes are ignored.
std::optional<std::uint16_t> underlay_of_in(ByteView table, bool big_endian, std::uint16_t index);

// What decode_image and the image sequence hold for a run of decodes: the
// underlay table, the flags, the master palette once looked up, and the
// lighting set and stripe of the palette search.
struct DecodeContext {
    std::optional<ByteView> underlay_table;
    std::uint16_t flags = 0;
    std::uint8_t set = default_lighting_set;
    std::uint8_t stripe = default_lighting_stripe;
    // Outer: whether the master palette has been looked up.
    std::optional<std::optional<ByteView>> master;
};

class ImageSequence {
public:
    struct Item {
        // The image entry's key (its cls3 is 1).
        EntryKey key;
        DecodeResult image;
    };

    // The next image entry and its decode, or nothing after the last.
    std::optional<Item> next();

private:
    friend class Archive;
    ImageSequence(const Archive& archive, DecodeContext context) : archive_(&archive), context_(context) {}

    const Archive* archive_;
    DecodeContext context_;
    std::size_t position_ = 0;
};

} // namespace vek_graphics
