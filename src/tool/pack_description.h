#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/expected.h"
#include "package/work_writer.h"

namespace velmora::tool {

// A Work described in JSON (see the README's velmora-tool section): the records of the sections,
// object data from files or inline, key scripts, stream options and the .scr program prefix.
struct PackDescription {
    package::WorkContent work;
    package::StreamOptions stream;
    std::optional<package::Bytes> program;  // for a .scr; the writer's program when absent
};

// Files named in the description are read relative to `folder`. A description that does not fit
// gives a message naming the place.
base::Expected<PackDescription> ReadPackDescription(const nlohmann::json& json,
                                                    const std::filesystem::path& folder);

}  // namespace velmora::tool
