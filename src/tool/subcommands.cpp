/*
 * Holds the table that links each subcommand's name and summary to the function that runs it.
 */
#include "tool/subcommands.h"

namespace velmora::tool {

// Built on the first call and returned by reference. Names must stay distinct for a name to pick
// out one entry.
const std::vector<Subcommand>& Subcommands() {
    static const std::vector<Subcommand> table = {
        {"check", "tell whether a file is a sound Work package", RunCheck},
        {"unpack", "write the table file inside a .scr or .spv package", RunUnpack},
        {"dump", "list the tables and records of a Work", RunDump},
        {"pack", "build a Work from a JSON description", RunPack},
        {"info", "load a file as the player would and tell what it holds", RunInfo},
        {"render", "play a file headlessly and write frames as PNG files", RunRender},
        {"thumbnail", "write a representative frame scaled to fit a size", RunThumbnail},
        {"export", "encode a file's frames and sound into a video", RunExport},
    };
    return table;
}

}  // namespace velmora::tool
