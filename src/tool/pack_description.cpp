/*
 * Turns the parsed JSON of a description into a PackDescription, section by section.
 * ReadPackDescription walks the sections, while small readers such as Text, Number and Data fetch
 * the single values and supply a default where a key may be left out. A `where` string is passed
 * down and grows with the nesting, so that an error can name its place. Errors travel as
 * exceptions up to ReadPackDescription, which turns them into a returned message; the readers
 * therefore have no error results to check.
 */
#include "tool/pack_description.h"

#include "base/cp932.h"
#include "package/display_mode_text.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"

namespace velmora::tool {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using package::Bytes;

// A description error, thrown inside this file only and turned into the message.
struct DescriptionError {
    // Holds both the place and the reason, for example "objects[2].data.sequence[0].hex: not a
    // hexadecimal digit".
    std::string message;
};

// Does not return, which lets PlainData and the digit lambda in Hex end in a call to it without a
// return value.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw DescriptionError{where + ": " + what};
}

// Converts the UTF-8 of a JSON string to CP932. The fallback comes back unconverted, so it must
// already be in the stored encoding. A key that is present with another type, null included, is an
// error and does not select the fallback.
std::string Text(const json& object, const char* key, const std::string& where,
                 const std::string& fallback = "") {
    if (!object.contains(key)) {
        return fallback;
    }
    if (!object[key].is_string()) {
        Fail(where + "." + key, "must be a string");
    }
    return base::Utf8ToCp932(object[key].get<std::string>());
}

// Takes JSON integers only: 2.0 is refused although its value is whole.
int64_t Number(const json& object, const char* key, const std::string& where, int64_t fallback) {
    if (!object.contains(key)) {
        return fallback;
    }
    if (!object[key].is_number_integer()) {
        Fail(where + "." + key, "must be an integer");
    }
    return object[key].get<int64_t>();
}

int32_t Int(const json& object, const char* key, const std::string& where, int32_t fallback) {
    return static_cast<int32_t>(Number(object, key, where, fallback));
}

uint32_t Colour(const json& object, const char* key, const std::string& where) {
    return static_cast<uint32_t>(Number(object, key, where, 0));
}

// Declared early because PlainData and Data call each other: a sequence entry or an embedded
// background is itself a full data description and may have its own compress key.
Bytes Data(const json& dataJson, const fs::path& folder, const std::string& where);

package::LogFont Font(const json& dataJson, const std::string& where) {
    package::LogFont font;
    if (!dataJson.contains("font")) {
        return font;
    }
    const json& f = dataJson["font"];
    std::string at = where + ".font";
    // Passing the current member as the fallback keeps the LogFont default for a number the
    // description leaves out.
    font.height = Int(f, "height", at, font.height);
    font.width = Int(f, "width", at, font.width);
    font.weight = Int(f, "weight", at, font.weight);
    font.italic = static_cast<uint8_t>(Int(f, "italic", at, font.italic));
    font.charSet = static_cast<uint8_t>(Int(f, "charSet", at, font.charSet));
    font.faceName = Text(f, "faceName", at);
    return font;
}

Bytes FileBytes(const fs::path& folder, const std::string& name, const std::string& where) {
    fs::path path = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
    auto bytes = package::ReadFileBytes(path);
    if (!bytes) {
        Fail(where, "cannot read " + path.string());
    }
    return *bytes;
}

// Two digits make one byte, the high one first and without separators: "4f" gives 4 << 4 | 15 =
// 79. Upper and lower case both work, and an empty text gives no bytes.
Bytes Hex(const std::string& text, const std::string& where) {
    Bytes out;
    auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        Fail(where, "not a hexadecimal digit");
    };
    // Has to come before the loop, which reads text[i + 1] for each even i.
    if (text.size() % 2 != 0) {
        Fail(where, "hex needs an even number of digits");
    }
    for (size_t i = 0; i < text.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(digit(text[i]) << 4 | digit(text[i + 1])));
    }
    return out;
}

// Tests the keys in a fixed order and uses the first one found, so an object with both file and
// text takes the file and ignores the text.
Bytes PlainData(const json& dataJson, const fs::path& folder, const std::string& where) {
    if (dataJson.contains("file")) {
        // Fetched without Text, so the name is not converted to CP932 before the file is opened.
        // The path of a background goes through Text because it becomes part of the data.
        return FileBytes(folder, dataJson["file"].get<std::string>(), where + ".file");
    }
    if (dataJson.contains("text")) {
        return package::ToBytes(Text(dataJson, "text", where));
    }
    if (dataJson.contains("hex")) {
        return Hex(dataJson["hex"].get<std::string>(), where + ".hex");
    }
    if (dataJson.contains("colour")) {
        return package::BackgroundColourData(Colour(dataJson, "colour", where));
    }
    if (dataJson.contains("background")) {
        const json& b = dataJson["background"];
        std::string at = where + ".background";
        auto mode = static_cast<uint8_t>(Int(b, "displayMode", at, 0));
        uint32_t colour = Colour(b, "colour", at);
        // A path wins when both path and data are given.
        if (b.contains("path")) {
            return package::BackgroundPathData(Text(b, "path", at), mode, colour);
        }
        if (!b.contains("data")) {
            Fail(at, "needs a path or data");
        }
        return package::BackgroundEmbeddedData(Data(b["data"], folder, at + ".data"), mode, colour);
    }
    if (dataJson.contains("sequence")) {
        if (!dataJson["sequence"].is_array()) {
            Fail(where + ".sequence", "must be an array of data");
        }
        bool compress = dataJson.value("compressEntries", false);
        std::vector<Bytes> entries;
        for (size_t i = 0; i < dataJson["sequence"].size(); ++i) {
            Bytes entry = Data(dataJson["sequence"][i], folder,
                               where + ".sequence[" + std::to_string(i) + "]");
            // An empty entry stays empty even with compressEntries. An entry with its own compress
            // key has already been packed by Data before this step, and a compress key beside
            // sequence applies later, to the finished blob.
            entries.push_back(compress && !entry.empty() ? package::CompressedSequenceEntry(entry)
                                                         : entry);
        }
        return package::SequenceBlob(entries);
    }
    if (dataJson.contains("textObject")) {
        const json& t = dataJson["textObject"];
        std::string at = where + ".textObject";
        return package::TextObjectData(Font(t, at), Colour(t, "textColour", at),
                                       Colour(t, "backColour", at), Text(t, "text", at));
    }
    if (dataJson.contains("clock")) {
        const json& c = dataJson["clock"];
        std::string at = where + ".clock";
        return package::ClockObjectData(Font(c, at), Colour(c, "textColour", at),
                                        Colour(c, "backColour", at), Int(c, "format", at, 0));
    }
    // Only an object without a single key means empty data; {"compress": true} alone goes on to
    // the error.
    if (dataJson.empty()) {
        return {};
    }
    Fail(where, "expected file, text, hex, colour, background, sequence, textObject or clock");
}

// Compression comes after PlainData has built the bytes, so it works the same whichever form they
// were described in.
Bytes Data(const json& dataJson, const fs::path& folder, const std::string& where) {
    if (!dataJson.is_object()) {
        Fail(where, "must be an object");
    }
    Bytes data = PlainData(dataJson, folder, where);
    if (dataJson.contains("compress")) {
        const json& compress = dataJson["compress"];
        if (compress.is_boolean()) {
            if (compress.get<bool>()) {
                data = package::CompressedObjectData(data);
            }
        } else {
            // Level 0 differs from false: the bytes still go through CompressedObjectData. The
            // fallback 6 does not come into play, since the key is known to be present.
            int level = Int(dataJson, "compress", where, 6);
            if (level < 0 || level > 9) {
                Fail(where + ".compress", "must be true, false or a level 0..9");
            }
            data = package::CompressedObjectData(data, level);
        }
    }
    return data;
}

// keys takes precedence over script. Lines under keys get their line ends here, while script is
// one string to which none are added.
std::string KeyScript(const json& record, const std::string& where) {
    if (record.contains("keys")) {
        if (!record["keys"].is_array()) {
            Fail(where + ".keys", "must be an array of key lines");
        }
        std::string script;
        for (const json& line : record["keys"]) {
            if (!line.is_string()) {
                Fail(where + ".keys", "must hold strings");
            }
            std::string text = base::Utf8ToCp932(line.get<std::string>());
            // The size test comes first because size() - 2 would wrap around for a shorter text
            // and compare would throw. "A" becomes "A\r\n", an empty line becomes "\r\n", and a
            // line that already ends so is left alone.
            if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) {
                text += "\r\n";
            }
            script += text;
        }
        return script;
    }
    return Text(record, "script", where);
}

// A string is used as written, apart from the conversion; an object is put together from its
// numbers, with 640, 480 and 16 for those left out.
std::string DisplayMode(const json& environment, const std::string& where,
                        const std::string& fallback) {
    if (!environment.contains("displayMode")) {
        return fallback;
    }
    const json& mode = environment["displayMode"];
    if (mode.is_string()) {
        return base::Utf8ToCp932(mode.get<std::string>());
    }
    std::string at = where + ".displayMode";
    std::string text = package::DisplayModeText(
        Int(mode, "width", at, 640), Int(mode, "height", at, 480), Int(mode, "bits", at, 16));
    if (mode.contains("authored")) {
        const json& a = mode["authored"];
        text += package::AuthoredModeSuffix(Int(a, "width", at, 0), Int(a, "height", at, 0),
                                            Int(a, "bits", at, 0));
    }
    return text;
}

// Callers test contains(key) first, since operator[] on a const json requires the key to exist.
// The result refers into root and is valid only as long as root is.
const json& ArrayAt(const json& root, const char* key) {
    if (!root[key].is_array()) {
        Fail(key, "must be an array");
    }
    return root[key];
}

}  // namespace

// A section left out keeps what a new PackDescription starts with. The first error ends the
// reading, and no partly filled description is returned.
base::Expected<PackDescription> ReadPackDescription(const json& root, const fs::path& folder) {
    try {
        if (!root.is_object()) {
            Fail("description", "must be a JSON object");
        }
        PackDescription d;
        package::WorkContent& work = d.work;
        if (root.contains("environment")) {
            const json& e = root["environment"];
            // null takes the environment away altogether, whereas an empty array keeps it with no
            // records.
            if (e.is_null()) {
                work.environment.reset();
            } else {
                // A single object is handled as a list of one, so its errors name environment[0].
                std::vector<json> list =
                    e.is_array() ? std::vector<json>(e.begin(), e.end()) : std::vector<json>{e};
                work.environment->clear();
                for (size_t i = 0; i < list.size(); ++i) {
                    std::string at = "environment[" + std::to_string(i) + "]";
                    package::EnvironmentRecord r;
                    r.id = Int(list[i], "id", at, 0);
                    r.frameCount = Int(list[i], "frameCount", at, r.frameCount);
                    r.displayMode = DisplayMode(list[i], at, r.displayMode);
                    // The speed is kept as text, so a JSON number is written out: 12 becomes "12".
                    // Anything else must be a string.
                    r.speed = list[i].contains("speed") && list[i]["speed"].is_number()
                                  ? list[i]["speed"].dump()
                                  : Text(list[i], "speed", at, r.speed);
                    r.oneFramePerTick = Int(list[i], "oneFramePerTick", at, 0);
                    r.author = Text(list[i], "author", at);
                    r.applicationInfo = Text(list[i], "applicationInfo", at);
                    r.unused = Text(list[i], "unused", at);
                    work.environment->push_back(r);
                }
            }
        }
        if (root.contains("objects")) {
            const json& objects = ArrayAt(root, "objects");
            for (size_t i = 0; i < objects.size(); ++i) {
                std::string at = "objects[" + std::to_string(i) + "]";
                const json& o = objects[i];
                // An object without an id gets its array index: the third one gets 2.
                work.objects->push_back(
                    {.id = Int(o, "id", at, static_cast<int32_t>(i)),
                     .name = Text(o, "name", at),
                     .data = o.contains("data") ? Data(o["data"], folder, at + ".data") : Bytes{},
                     .kind = Text(o, "kind", at),
                     .otherData = Text(o, "otherData", at)});
            }
        }
        if (root.contains("world")) {
            const json& world = ArrayAt(root, "world");
            for (size_t i = 0; i < world.size(); ++i) {
                std::string at = "world[" + std::to_string(i) + "]";
                const json& w = world[i];
                // Ids default to the index as for objects. A missing program2 gives the same empty
                // bytes as program2 written as {}.
                work.world->push_back(
                    {.id = Int(w, "id", at, static_cast<int32_t>(i)),
                     .eventName = Text(w, "eventName", at),
                     .objectName = Text(w, "objectName", at),
                     .position = Text(w, "position", at),
                     .program1 = KeyScript(w, at),
                     .program2 = w.contains("program2")
                                     ? Data(w["program2"], folder, at + ".program2")
                                     : Bytes{}});
            }
        }
        if (root.contains("stream")) {
            const json& s = root["stream"];
            // Stays an int64_t until the range test, so a value too large for uint32_t is refused
            // before the cast could cut it down. The shift binds tighter than the comparison: 64
            // << 20 is 67108864, which is itself still accepted.
            int64_t chunk = Number(s, "chunkLength", "stream", d.stream.chunkLength);
            if (chunk <= 0 || chunk > 64 << 20) {
                Fail("stream.chunkLength", "must be between 1 and 67108864");
            }
            d.stream.chunkLength = static_cast<uint32_t>(chunk);
            d.stream.level = Int(s, "level", "stream", d.stream.level);
            if (d.stream.level < 0 || d.stream.level > 9) {
                Fail("stream.level", "must be between 0 and 9");
            }
        }
        if (root.contains("program")) {
            d.program = Data(root["program"], folder, "program");
        }
        return d;
    } catch (const DescriptionError& error) {
        return base::Unexpected{error.message};
    } catch (const json::exception& error) {
        // Reached when the JSON library throws on a type mismatch, such as a number under file or
        // hex, where get<std::string>() is called directly. The place is not known here, so the
        // message starts with the general word.
        return base::Unexpected{std::string("description: ") + error.what()};
    }
}

}  // namespace velmora::tool
