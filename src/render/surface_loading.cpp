// Picture loading into surfaces. BMP data goes through the bitmap class first; everything else,
// and BMP variants it refuses, through the picture decoders, all in memory: no picture is ever
// written to a temporary file to be read back.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>

#include "base/input_file.h"
#include "base/path.h"
#include "render/dib_bitmap.h"
#include "render/picture_decoder.h"
#include "render/surface.h"

namespace velmora::render {

namespace {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    auto read = base::ReadRegularFile(path);
    if (!read) {
        return false;
    }
    bytes = std::move(read).value();
    return true;
}

}  // namespace

std::int32_t CSurface::LoadPictureFile(const std::string& path, std::int32_t depth) {
    ReleaseSurface();
    try {
        // The extension, compared without regard to ASCII case, decides whether the bitmap class
        // goes first, so "A.BMP" takes this path too. LoadPictureBytes has no name to go by and
        // looks at the contents instead.
        if (base::FoldAsciiLower(base::SplitPosixPath(path).extension) == ".bmp") {
            CDIBitmap dib;
            dib.SetMemoryBudget(budget);
            if (dib.LoadImageFile(path) == 0) {
                // Once the bitmap has been read, the outcome of the copy is final: a code 83 is
                // returned as it is. Only a refusal by LoadImageFile falls through to the picture
                // decoders.
                const std::int32_t code = LoadFromDIB(dib, depth);
                if (code == surface_result::kDone) {
                    fileName = path;
                }
                return Finish(code);
            }
        }
        std::vector<std::uint8_t> bytes;
        if (!ReadWholeFile(path, bytes)) {
            return Finish(surface_result::kPictureUnreadable);
        }
        auto decoded = DecodePicture(bytes.data(), bytes.size(), budget);
        if (!decoded) {
            return Finish(surface_result::kPictureUnreadable);
        }
        DecodedPicture& picture = decoded.value();
        // The pixels and their budget reservation move in together, so the bytes stay counted
        // while the surface owns them.
        Adopt(std::move(picture.pixels), std::move(picture.reservation), picture.width,
              picture.height);
        fileName = path;
        return Finish(surface_result::kDone);
    } catch (const std::bad_alloc&) {
        // Memory can also run out after Adopt, when the path is copied into fileName; releasing
        // again keeps a failed load from leaving pixels behind.
        ReleaseSurface();
        return Finish(surface_result::kFileOrMemory);
    }
}

std::int32_t CSurface::LoadPictureBytes(const std::uint8_t* bytes, std::size_t size,
                                        std::int32_t depth) {
    ReleaseSurface();
    try {
        if (SniffPictureFormat(bytes, size) == PictureFormat::kBmp) {
            CDIBitmap dib;
            dib.SetMemoryBudget(budget);
            if (dib.LoadImageBytes(bytes, size) == 0) {
                // The caller's depth would change nothing here, since every depth yields 32-bit
                // pixels.
                return Finish(LoadFromDIB(dib, 0));
            }
        }
        auto decoded = DecodePicture(bytes, size, budget);
        if (!decoded) {
            return Finish(surface_result::kPictureUnreadable);
        }
        DecodedPicture& picture = decoded.value();
        (void)depth;  // every depth gives the same 32-bit surface
        Adopt(std::move(picture.pixels), std::move(picture.reservation), picture.width,
              picture.height);
        return Finish(surface_result::kDone);
    } catch (const std::bad_alloc&) {
        ReleaseSurface();
        return Finish(surface_result::kFileOrMemory);
    }
}

std::int32_t CSurface::LoadFromDIB(CDIBitmap& dib, std::int32_t depth) {
    // An unloaded bitmap is caught before its size is used, and either failure leaves the surface
    // empty with code 83.
    if (!dib.IsLoaded() || CreateBlank(dib.Width(), dib.Height(), depth) != 0) {
        ReleaseSurface();
        return Finish(surface_result::kSurfaceNotMade);
    }
    CDrawContext* context = AcquireDC();
    // Both rectangles span the surface, which was just given the bitmap's size, so the pixels are
    // carried over one to one.
    dib.DrawTo(context, Rect{0, 0, Width(), Height()}, Rect{0, 0, Width(), Height()}, 0);
    ReleaseDC(context);
    return Finish(surface_result::kDone);
}

std::int32_t CSurface::ToDIB(CDIBitmap& target) {
    if (IsEmpty()) {
        target.FreeDIB();
        return Finish(surface_result::kNoSurfaceContext);
    }
    if (target.CreateBlank(Width(), Height(), BitCount()) != 0) {
        return Finish(surface_result::kNoDibContext);
    }
    // The target's context is taken first, so a failure returns before this surface's own context
    // is acquired and would need releasing.
    CDrawContext* into = target.AcquireDC();
    if (into == nullptr) {
        return Finish(surface_result::kNoDibContext);
    }
    CDrawContext* from = AcquireDC();
    CopyBlock(*into, 0, 0, Width(), Height(), *from, 0, 0);
    ReleaseDC(from);
    target.ReleaseDC();
    return Finish(surface_result::kDone);
}

std::int32_t CSurface::ToPackedDIB(std::vector<std::uint8_t>& buffer) {
    CDIBitmap dib;
    const std::int32_t code = ToDIB(dib);
    if (code != surface_result::kDone) {
        return Finish(code);
    }
    // A table entry takes 4 bytes, so 256 colours would put 1024 bytes between the header and the
    // pixels.
    const std::size_t tableBytes = 4 * static_cast<std::size_t>(dib.ColoursUsed());
    const std::size_t pixelBytes = static_cast<std::size_t>(dib.Height()) * dib.Stride();
    try {
        buffer.resize(kInfoHeaderSize + tableBytes + pixelBytes);
    } catch (const std::bad_alloc&) {
        return Finish(surface_result::kPackedBufferNotSized);
    }
    // Header and colour table are read as one run, so the table must directly follow the header in
    // the bitmap's memory.
    std::copy_n(dib.Header(), kInfoHeaderSize + tableBytes, buffer.begin());
    std::copy_n(dib.Bits(), pixelBytes,
                buffer.begin() + static_cast<std::ptrdiff_t>(kInfoHeaderSize + tableBytes));
    return Finish(surface_result::kDone);
}

}  // namespace velmora::render
