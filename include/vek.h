/* libvek: reads, converts and writes the data files of a party-based dungeon
 * game. Every conversion takes one input buffer and returns one VekBuffer:
 * the result bytes, or an error text. Release each returned VekBuffer exactly
 * once with vek_buffer_free. */
#ifndef VEK_H
#define VEK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define VEK_API __declspec(dllexport)
#else
#define VEK_API __attribute__((visibility("default")))
#endif

/* On success `error` is NULL and `data`/`len` hold the result (not
 * NUL-terminated); an empty result has `len` 0 and a non-null `data` that must
 * not be read. On failure `data` is NULL, `len` 0 and `error` a NUL-terminated
 * UTF-8 message. */
typedef struct VekBuffer {
    uint8_t* data;
    size_t len;
    char* error;
} VekBuffer;

/* Dungeon files: to the lossless "vek-dungeon" JSON document and back, and
 * the one-way skproject JSON export. */
VEK_API VekBuffer vek_dungeon_to_json(const uint8_t* data, size_t len);
VEK_API VekBuffer vek_dungeon_from_json(const uint8_t* data, size_t len);
VEK_API VekBuffer vek_dungeon_skproject_json(const uint8_t* data, size_t len);

/* Save games: to the self-contained "vek-save" document, to the document
 * without its raw sections, and from the self-contained document back. */
VEK_API VekBuffer vek_save_to_json(const uint8_t* data, size_t len);
VEK_API VekBuffer vek_save_info_json(const uint8_t* data, size_t len);
VEK_API VekBuffer vek_save_from_json(const uint8_t* data, size_t len);

/* Graphics archive: its header as JSON, and one image as PNG. */
VEK_API VekBuffer vek_graphics_header_json(const uint8_t* data, size_t len);
VEK_API VekBuffer vek_graphics_decode_png(const uint8_t* data, size_t len, uint8_t cls1, uint8_t cls2,
                                          uint8_t cls4);

/* Music and sound: container detection ("hmp", "mod", "modplayer41a",
 * "smf"), HMP to Standard MIDI File, 'snd ' to WAV, module rendering to WAV. */
VEK_API VekBuffer vek_music_detect(const uint8_t* data, size_t len);
VEK_API VekBuffer vek_music_hmp_to_smf(const uint8_t* data, size_t len);
VEK_API VekBuffer vek_music_snd_to_wav(const uint8_t* data, size_t len);
VEK_API VekBuffer vek_music_render_mod_wav(const uint8_t* data, size_t len);

/* Macintosh resource forks: the resource list as JSON, and one payload.
 * `res_type` packs four characters, the first in the high byte. */
VEK_API VekBuffer vek_resfork_list_json(const uint8_t* data, size_t len);
VEK_API VekBuffer vek_resfork_extract(const uint8_t* data, size_t len, uint32_t res_type, int16_t res_id);

/* FTL structures: header and checksum summary as JSON, and a one-byte verdict
 * (1 when writing the parsed structure again reproduces the input). */
VEK_API VekBuffer vek_ftl_info_json(const uint8_t* data, size_t len);
VEK_API VekBuffer vek_ftl_roundtrip_ok(const uint8_t* data, size_t len);

/* Releases what a VekBuffer owns; an all-zero record releases nothing. */
VEK_API void vek_buffer_free(VekBuffer buffer);

/* The library version, "0.2.1"; a static text, never released. */
VEK_API const char* vek_version(void);

#ifdef __cplusplus
}
#endif

#endif /* VEK_H */
