// Writes seed inputs for fuzz_json: documents of the typed record it reads,
// in object and array form, and JSON of every kind of value.
#include "seed_files.h"

int main(int argc, char** argv) {
    return write_seed_files(
        argc, argv,
        {
            {"object.json",
             R"({"big": 18446744073709551615, "flag": true, "order": "Big", "fixed": [1, 2, 65535],
 "items": [{"a": 255, "b": -32768, "name": "x\u00e9\n"}, [3, 4, null]], "grid": [[1, -2], []],
 "extra": {"a": 0, "b": 0}})"},
            {"array.json", R"([5, false, {"Little": null}, [0, 0, 0], [], [[-2147483648]]])"},
            {"unknown_keys.json", R"({"zz": [{"q": [1.5e3, -0, "\ud83d\ude00"]}], "big": 1, "flag": false,
 "order": "Little", "fixed": [1, 2, 3], "items": [], "grid": [], "zz": null})"},
            {"values.json", " [true, false, null, 0, -1.25E-2, \"\\\"\\\\\\/\\b\\f\\n\\r\\t\", {}, [[]]] "},
        });
}
