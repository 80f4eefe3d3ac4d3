/* vekconv: runs one libvek conversion on a file and writes the result bytes
 * to standard output, or the error text to standard error (exit status 1).
 *
 *   vekconv version
 *   vekconv <command> <input-file> [arguments]
 *
 * Uses only the public header. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vek.h"

/* The signature of exports that need only the input bytes; commands that take more arguments go
   through run_with_arguments instead. */
typedef VekBuffer (*PlainExport)(const uint8_t*, size_t);

struct Command {
    const char* name;
    PlainExport run; /* NULL for the commands with further arguments */
    const char* usage;
};

/* The table's order is the order of the usage listing; main matches the command name by exact
   string comparison. */
static const struct Command commands[] = {
    {"dungeon-to-json", vek_dungeon_to_json, "dungeon file to lossless JSON"},
    {"dungeon-from-json", vek_dungeon_from_json, "lossless JSON to dungeon file"},
    {"dungeon-skproject-json", vek_dungeon_skproject_json, "dungeon file to skproject JSON"},
    {"save-to-json", vek_save_to_json, "save file to self-contained JSON"},
    {"save-info-json", vek_save_info_json, "save file to JSON without raw sections"},
    {"save-from-json", vek_save_from_json, "self-contained JSON to save file"},
    {"graphics-header-json", vek_graphics_header_json, "graphics archive header to JSON"},
    {"graphics-decode-png", NULL, "<cls1> <cls2> <cls4>: one archive image to PNG"},
    {"music-detect", vek_music_detect, "music container kind"},
    {"music-hmp-to-smf", vek_music_hmp_to_smf, "HMP song to Standard MIDI File"},
    {"music-snd-to-wav", vek_music_snd_to_wav, "Macintosh 'snd ' to WAV"},
    {"music-render-mod-wav", vek_music_render_mod_wav, "module rendered to WAV"},
    {"resfork-list-json", vek_resfork_list_json, "resource fork listing as JSON"},
    {"resfork-extract", NULL, "<TYPE> <id>: one resource payload"},
    {"ftl-info-json", vek_ftl_info_json, "FTL structure summary as JSON"},
    {"ftl-roundtrip-ok", vek_ftl_roundtrip_ok, "one byte: 1 if the FTL structure round-trips"},
};

static void usage(void) {
    size_t i;
    fprintf(stderr, "usage: vekconv version\n       vekconv <command> <input-file> [arguments]\n\n");
    for (i = 0; i < sizeof commands / sizeof commands[0]; ++i) {
        fprintf(stderr, "  %-24s %s\n", commands[i].name, commands[i].usage);
    }
}

/* Reads a whole file; "-" is standard input. Returns 0 on failure. */
static int read_file(const char* path, uint8_t** out, size_t* len) {
    /* "-" reads standard input, which is never closed at the end. */
    FILE* f = strcmp(path, "-") == 0 ? stdin : fopen(path, "rb");
    uint8_t* buf = NULL;
    size_t cap = 0, used = 0;
    if (f == NULL) {
        fprintf(stderr, "vekconv: cannot open %s: %s\n", path, strerror(errno));
        return 0;
    }
    for (;;) {
        size_t got;
        /* Capacity starts at 64 KiB and doubles when full: a 100000-byte file grows the buffer to
           65536 bytes, then 131072. */
        if (used == cap) {
            size_t ncap = cap ? cap * 2 : 65536;
            uint8_t* nbuf = realloc(buf, ncap);
            if (nbuf == NULL) {
                free(buf);
                buf = NULL;
                fprintf(stderr, "vekconv: out of memory reading %s\n", path);
                /* After a failed realloc, buf is NULL, so the function returns 0; the old buffer
                   has already been freed here. */
                break;
            }
            buf = nbuf;
            cap = ncap;
        }
        got = fread(buf + used, 1, cap - used, f);
        used += got;
        /* fread returns 0 at both end of file and on error; ferror tells them apart. An empty file
           keeps its 64 KiB buffer and succeeds with length 0. */
        if (got == 0) {
            if (ferror(f)) {
                fprintf(stderr, "vekconv: cannot read %s\n", path);
                free(buf);
                buf = NULL;
            }
            break;
        }
    }
    if (f != stdin) fclose(f);
    *out = buf;
    *len = used;
    return buf != NULL;
}

/* Base 0 takes decimal, 0x hex and leading-zero octal. The text must be non-empty, fully consumed
   and within lo..hi: "0x1F" gives 31, but "08" fails because strtol stops at the 8. */
static int parse_long(const char* text, long lo, long hi, long* out) {
    char* end;
    long v;
    errno = 0;
    v = strtol(text, &end, 0);
    if (errno != 0 || *end != '\0' || end == text || v < lo || v > hi) {
        fprintf(stderr, "vekconv: bad number: %s\n", text);
        return 0;
    }
    *out = v;
    return 1;
}

/* *ok reports only whether the arguments were valid; conversion errors come back in the buffer.
   graphics-decode-png is handled first, and any other command reaching here is treated as
   resfork-extract. */
static VekBuffer run_with_arguments(const char* name, const uint8_t* data, size_t len, int argc, char** argv,
                                    int* ok) {
    VekBuffer none = {NULL, 0, NULL};
    *ok = 0;
    if (strcmp(name, "graphics-decode-png") == 0) {
        long c1, c2, c4;
        if (argc != 3 || !parse_long(argv[0], 0, 255, &c1) || !parse_long(argv[1], 0, 255, &c2) ||
            !parse_long(argv[2], 0, 255, &c4)) {
            return none;
        }
        *ok = 1;
        return vek_graphics_decode_png(data, len, (uint8_t)c1, (uint8_t)c2, (uint8_t)c4);
    }
    {
        long id;
        uint32_t type = 0;
        int i;
        /* The type must be exactly four bytes and the id must fit int16. The loop packs the first
           character into the highest byte. */
        if (argc != 2 || strlen(argv[0]) != 4 || !parse_long(argv[1], -32768, 32767, &id)) return none;
        for (i = 0; i < 4; ++i)
            type = (type << 8) | (uint8_t)argv[0][i];
        *ok = 1;
        return vek_resfork_extract(data, len, type, (int16_t)id);
    }
}

/* Exit status: 0 on success, 1 for read, conversion or write failures, and 2 for usage errors. */
int main(int argc, char** argv) {
    const struct Command* cmd = NULL;
    uint8_t* data = NULL;
    size_t len = 0, i;
    VekBuffer out;
    int status = 0;

    if (argc == 2 && strcmp(argv[1], "version") == 0) {
        printf("%s\n", vek_version());
        return 0;
    }
    if (argc < 3) {
        usage();
        return 2;
    }
    for (i = 0; i < sizeof commands / sizeof commands[0]; ++i) {
        if (strcmp(argv[1], commands[i].name) == 0) cmd = &commands[i];
    }
    /* Plain commands take exactly the input file; extra arguments, like an unknown name, print the
       usage text. */
    if (cmd == NULL || (cmd->run != NULL && argc != 3)) {
        usage();
        return 2;
    }
    /* read_file has already printed the reason. */
    if (!read_file(argv[2], &data, &len)) return 1;
    if (cmd->run != NULL) {
        out = cmd->run(data, len);
    } else {
        int ok;
        out = run_with_arguments(cmd->name, data, len, argc - 3, argv + 3, &ok);
        if (!ok) {
            free(data);
            usage();
            return 2;
        }
    }
    free(data);
    /* An error text takes precedence over any data; an empty result writes nothing and still
       succeeds. */
    if (out.error != NULL) {
        fprintf(stderr, "%s\n", out.error);
        status = 1;
    } else if (out.len != 0 && fwrite(out.data, 1, out.len, stdout) != out.len) {
        fprintf(stderr, "vekconv: cannot write the result\n");
        status = 1;
    }
    /* The result is freed on every path past the conversion, including the error and write-failure
       paths. */
    vek_buffer_free(out);
    return status;
}
