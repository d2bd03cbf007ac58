#pragma once

// A minimal Windows executable (PE32 or PE32+) that carries nothing but version information:
// the program prefix of .scr packages made by the writer, and the test input of IsWorkPackage.

#include <string>

#include "package/pe_version_info.h"
#include "package/table_file_format.h"

namespace velmora::package {

struct ProgramVersion {
    std::string fileDescription{kScreenSaverDescription};  // cp932
    std::string productName{kScreenSaverProductName};      // cp932
    std::string languageBlock{kJapaneseUnicodeBlock};
    bool pe32plus = false;
    bool withVersionInfo = true;  // false: a program without any resources
};

// The bytes of the program; a package built on it answers IsWorkPackage like the real thing.
Bytes ScreenSaverProgram(const ProgramVersion& version = {});

}  // namespace velmora::package
