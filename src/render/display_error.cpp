/*
 * Turns a numeric DirectX-style result code into readable text, logs it, and decides whether the
 * application must stop. Reporting looks the code up in a fixed table, appends the text in code
 * page 932 to a log file, and hands back a Fatal for a non-zero code or nothing for zero. The log
 * comes first, and a failed open or write does not alter the result. Text stays UTF-8 inside the
 * program and is converted just for the log. No state is kept between calls apart from the log
 * file itself.
 */
#include "render/display_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/cp932.h"

namespace velmora::render {

namespace {

// One row of the lookup table. The text points at a string literal, so a row owns nothing and the
// whole table can be constexpr.
struct KnownCode {
    // Unsigned, because a value such as 0x88760078 does not fit a signed 32-bit integer and would
    // be rejected as narrowing inside the braces.
    std::uint32_t code;
    const char* text;
};

// In the order the error table has always listed them.
constexpr KnownCode kKnownCodes[] = {
    {0x00000000u, "DD_OK = ＯＫ！"},
    {0x80004001u, "DDERR_UNSUPPORTED"},
    {0x80004005u, "DDERR_GENERIC"},
    {0x800401F0u, "DDERR_NOTINITIALIZED"},
    {0x8007000Eu, "DDERR_OUTOFMEMORY"},
    {0x80070057u, "DDERR_INVALIDPARAMS"},
    {0x88760005u, "DDERR_ALREADYINITIALIZED = オブジェクトはすでに初期化されている！"},
    {0x8876000Au,
     "DDERR_CANNOTATTACHSURFACE = 要求されたサーフェースにはサーフェースをアタッチ出来ない！"},
    {0x88760014u,
     "DDERR_CANNOTDETACHSURFACE = 要求されたサーフェースにはサーフェースをデタッチ出来ない！"},
    {0x88760028u, "DDERR_CURRENTLYNOTAVAIL"},
    {0x88760037u, "DDERR_EXCEPTION"},
    {0x8876005Au, "DDERR_HEIGHTALIGN"},
    {0x8876005Fu, "DDERR_INCOMPATIBLEPRIMARY"},
    {0x88760064u, "DDERR_INVALIDCAPS"},
    {0x8876006Eu, "DDERR_INVALIDCLIPLIST"},
    {0x88760078u, "DDERR_INVALIDMODE"},
    {0x88760082u, "DDERR_INVALIDOBJECT"},
    {0x88760091u, "DDERR_INVALIDPIXELFORMAT"},
    {0x88760096u, "DDERR_INVALIDRECT"},
    {0x887600A0u, "DDERR_LOCKEDSURFACES"},
    {0x887600AAu, "DDERR_NO3D"},
    {0x887600B4u, "DDERR_NOALPHAHW"},
    {0x887600CDu, "DDERR_NOCLIPLIST"},
    {0x887600D2u, "DDERR_NOCOLORCONVHW"},
    {0x887600D4u, "DDERR_NOCOOPERATIVELEVELSET"},
    {0x887600D7u, "DDERR_NOCOLORKEY"},
    {0x887600DCu, "DDERR_NOCOLORKEYHW"},
    {0x887600DEu, "DDERR_NODIRECTDRAWSUPPORT"},
    {0x887600E1u, "DDERR_NOEXCLUSIVEMODE"},
    {0x887600E6u, "DDERR_NOFLIPHW"},
    {0x887600F0u, "DDERR_NOGDI"},
    {0x887600FAu, "DDERR_NOMIRRORHW"},
    {0x887600FFu, "DDERR_NOTFOUND"},
    {0x88760104u, "DDERR_NOOVERLAYHW"},
    {0x88760118u, "DDERR_NORASTEROPHW"},
    {0x88760122u, "DDERR_NOROTATIONHW"},
    {0x88760136u, "DDERR_NOSTRETCHHW"},
    {0x8876013Cu, "DDERR_NOT4BITCOLOR"},
    {0x8876013Du, "DDERR_NOT4BITCOLORINDEX"},
    {0x88760140u, "DDERR_NOT8BITCOLOR"},
    {0x8876014Au, "DDERR_NOTEXTUREHW"},
    {0x8876014Fu, "DDERR_NOVSYNCHW"},
    {0x88760154u, "DDERR_NOZBUFFERHW"},
    {0x8876015Eu, "DDERR_NOZOVERLAYHW"},
    {0x88760168u, "DDERR_OUTOFCAPS"},
    {0x8876017Cu, "DDERR_OUTOFVIDEOMEMORY"},
    {0x8876017Eu, "DDERR_OVERLAYCANTCLIP"},
    {0x88760180u, "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"},
    {0x88760183u, "DDERR_PALETTEBUSY"},
    {0x88760190u, "DDERR_COLORKEYNOTSET"},
    {0x8876019Au, "DDERR_SURFACEALREADYATTACHED"},
    {0x887601A4u, "DDERR_SURFACEALREADYDEPENDENT"},
    {0x887601AEu, "DDERR_SURFACEBUSY"},
    {0x887601B3u, "DDERR_CANTLOCKSURFACE"},
    {0x887601B8u, "DDERR_SURFACEISOBSCURED"},
    {0x887601C2u, "DDERR_SURFACELOST"},
    {0x887601CCu, "DDERR_SURFACENOTATTACHED"},
    {0x887601D6u, "DDERR_TOOBIGHEIGHT"},
    {0x887601E0u, "DDERR_TOOBIGSIZE"},
    {0x887601EAu, "DDERR_TOOBIGWIDTH"},
    {0x887601FEu, "DDERR_UNSUPPORTEDFORMAT"},
    {0x88760208u, "DDERR_UNSUPPORTEDMASK"},
    {0x88760219u, "DDERR_VERTICALBLANKINPROGRESS"},
    {0x8876021Cu, "DDERR_WASSTILLDRAWING"},
    {0x88760230u, "DDERR_XALIGN"},
    {0x88760231u, "DDERR_INVALIDDIRECTDRAWGUID"},
    {0x88760232u, "DDERR_DIRECTDRAWALREADYCREATED"},
    {0x88760233u, "DDERR_NODIRECTDRAWHW"},
    {0x88760234u, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {0x88760235u, "DDERR_NOEMULATION"},
    {0x88760236u, "DDERR_REGIONTOOSMALL"},
    {0x88760237u, "DDERR_CLIPPERISUSINGHWND"},
    {0x88760238u, "DDERR_NOCLIPPERATTACHED"},
    {0x88760239u, "DDERR_NOHWND"},
    {0x8876023Au, "DDERR_HWNDSUBCLASSED"},
    {0x8876023Bu, "DDERR_HWNDALREADYSET"},
    {0x8876023Cu, "DDERR_NOPALETTEATTACHED"},
    {0x8876023Du, "DDERR_NOPALETTEHW"},
    {0x8876023Eu, "DDERR_BLTFASTCANTCLIP"},
    {0x8876023Fu, "DDERR_NOBLTHW"},
    {0x88760240u, "DDERR_NODDROPSHW"},
    {0x88760241u, "DDERR_OVERLAYNOTVISIBLE"},
    {0x88760242u, "DDERR_NOOVERLAYDEST"},
    {0x88760243u, "DDERR_INVALIDPOSITION"},
    {0x88760244u, "DDERR_NOTAOVERLAYSURFACE"},
    {0x88760245u, "DDERR_EXCLUSIVEMODEALREADYSET"},
    {0x88760246u, "DDERR_NOTFLIPPABLE"},
    {0x88760247u, "DDERR_CANTDUPLICATE"},
    {0x88760248u, "DDERR_NOTLOCKED"},
    {0x88760249u, "DDERR_CANTCREATEDC"},
    {0x8876024Au, "DDERR_NODC"},
    {0x8876024Bu,
     "DDERR_WRONGMODE = "
     "異なったモードで作られたため、\nこのサーフェスはリストアすることが出来ない！"},
    {0x8876024Cu, "DDERR_IMPLICITLYCREATED"},
    {0x8876024Du, "DDERR_NOTPALETTIZED"},
    {0x8876024Eu, "DDERR_UNSUPPORTEDMODE"},
    {0x8876024Fu, "DDERR_NOMIPMAPHW"},
    {0x88760250u, "DDERR_INVALIDSURFACETYPE"},
    {0x8876026Cu, "DDERR_DCALREADYCREATED"},
    {0x88760280u, "DDERR_CANTPAGELOCK"},
    {0x88760294u, "DDERR_CANTPAGEUNLOCK"},
    {0x887602A8u, "DDERR_NOTPAGELOCKED"},
    {0x8876030Du, "D3DRMERR_BADOBJECT"},
    {0x8876030Eu, "D3DRMERR_BADTYPE"},
    {0x8876030Fu, "D3DRMERR_BADALLOC\t"},
    {0x88760310u, "D3DRMERR_FACEUSED\t"},
    {0x88760311u, "D3DRMERR_NOTFOUND\t"},
    {0x88760312u, "D3DRMERR_NOTDONEYET\t"},
    {0x88760313u, "D3DRMERR_FILENOTFOUND\t"},
    {0x88760314u, "D3DRMERR_BADFILE"},
    {0x88760315u, "D3DRMERR_BADDEVICE\t"},
    {0x88760316u, "D3DRMERR_BADVALUE\t"},
    {0x88760317u, "D3DRMERR_BADMAJORVERSION"},
    {0x88760318u, "D3DRMERR_BADMINORVERSION"},
    {0x88760319u, "D3DRMERR_UNABLETOEXECUTE"},
    {0x8876031Au, "D3DRMERR_LIBRARYNOTFOUND"},
    {0x8876031Bu, "D3DRMERR_INVALIDLIBRARY"},
    {0x8876031Cu, "D3DRMERR_PENDING"},
    {0x8876031Du, "D3DRMERR_NOTENOUGHDATA"},
    {0x8876031Eu, "D3DRMERR_REQUESTTOOLARGE"},
    {0x8876031Fu, "D3DRMERR_REQUESTTOOSMALL"},
    {0x88760320u, "D3DRMERR_CONNECTIONLOST"},
    {0x88760321u, "D3DRMERR_LOADABORTED"},
    {0x88760322u, "D3DRMERR_NOINTERNET"},
    {0x88760323u, "D3DRMERR_BADCACHEFILE"},
    {0x88760324u, "D3DRMERR_BOXNOTSET\t"},
    {0x88760325u, "D3DRMERR_BADPMDATA"},
};

// Goes into both the log line and the Fatal's message, so a change here alters the log format too.
constexpr const char* kTitle = "ＤｉｒｅｃｔＸエラー";

// Only ever appends to a regular file: a link at the log's name is not followed (it could lead to
// any file of the user), and a pipe or device is not written. A log that cannot be opened so is
// skipped, as is a write that fails: the report itself still reaches the user.
void AppendToLog(const std::filesystem::path& log, const std::string& line) {
    // O_NONBLOCK keeps the open from hanging on a pipe that has no reader; it fails at once
    // instead. O_NOCTTY stops a terminal from becoming the controlling one, and O_CLOEXEC keeps
    // the descriptor out of programs started later. O_APPEND places each write at the current end
    // of the file, even when another process has extended it meanwhile. The mode 0666 matters just
    // when the file is created, and the umask narrows it.
    const int fd = ::open(
        log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
        0666);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    // The type is checked on the open descriptor, not on the path, so the answer concerns the very
    // file that is about to be written, even if the name has been changed since the open.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // One write of the whole line, so appends of two processes do not interleave.
        (void)!::write(fd, line.data(), line.size());
    }
    ::close(fd);
}

}  // namespace

// Scans the table from the front, so the rows need not be sorted and a match returns its text
// unchanged, including the tabs and the line break some texts hold. For example, kInvalidMode is
// 0x88760000 + 120 = 0x88760078, which gives "DDERR_INVALIDMODE".
std::string DisplayErrorText(std::int32_t code) {
    for (const KnownCode& known : kKnownCodes) {
        // The codes arrive signed and those with the top bit set are negative; the cast restores
        // the bit pattern stored in the table.
        if (known.code == static_cast<std::uint32_t>(code)) {
            return known.text;
        }
    }
    // Large enough for the longest result: a dollar sign, eight hex digits, two spaces, ten
    // characters of three UTF-8 bytes each and the terminator come to 42 bytes. A longer message
    // needs this size checked again.
    char text[64];
    // The 4 is a minimum width, not a limit: kNoPrimary (67) prints as $0043, while a full 32-bit
    // code prints all eight digits.
    std::snprintf(text, sizeof text, "$%04x  未定義のエラーです！",
                  static_cast<std::uint32_t>(code));
    return text;
}

// Taken from the array itself, so it follows when rows are added; the row for code 0 is counted
// too.
std::size_t DisplayErrorCount() {
    return std::size(kKnownCodes);
}

// Builds the text once and uses it for both the log and the returned Fatal, so the two agree on
// the wording. They differ in form: the log has a bare colon after the title and a closing line
// break, the Fatal has a colon and a space.
std::optional<base::Fatal> ReportDisplayError(std::int32_t code, const std::filesystem::path& log) {
    const std::string text = DisplayErrorText(code);
    // Texts in files are in the Japanese code page, as the log's other readers expect.
    AppendToLog(log, base::Utf8ToCp932(std::string(kTitle) + ':' + text + '\n'));
    // Tested after the log write, so success leaves a line in the log as well. The test is for
    // exactly 0, not for a negative value: the positive codes 67 and 68 must also end in a Fatal.
    if (code == display_error::kOk) {
        return std::nullopt;
    }
    return base::Fatal{1, std::string(kTitle) + ": " + text};
}

}  // namespace velmora::render
