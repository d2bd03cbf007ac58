/*
 * Keeps settings in one map from section and name to either an integer or a string. A write
 * replaces the whole entry, its type included, so a read succeeds only for the type written last.
 */
#include "platform/null/memory_settings_store.h"

namespace velmora::platform {

std::optional<int32_t> MemorySettingsStore::ReadInt(std::string_view section,
                                                    std::string_view name) const {
    auto it = values_.find(Key(section, name));
    // The type is tested before std::get, which would throw std::bad_variant_access for a string
    // entry.
    if (it == values_.end() || !std::holds_alternative<int32_t>(it->second)) {
        return std::nullopt;
    }
    return std::get<int32_t>(it->second);
}

std::optional<std::string> MemorySettingsStore::ReadString(std::string_view section,
                                                           std::string_view name) const {
    auto it = values_.find(Key(section, name));
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) {
        return std::nullopt;
    }
    return std::get<std::string>(it->second);
}

void MemorySettingsStore::WriteInt(std::string_view section, std::string_view name, int32_t value) {
    values_[Key(section, name)] = value;
}

void MemorySettingsStore::WriteString(std::string_view section, std::string_view name,
                                      std::string_view value) {
    // Stores an owned copy, so the caller's buffer may go away afterwards.
    values_[Key(section, name)] = std::string(value);
}

void MemorySettingsStore::Remove(std::string_view section, std::string_view name) {
    // Erasing a key that is not there does nothing.
    values_.erase(Key(section, name));
}

}  // namespace velmora::platform
