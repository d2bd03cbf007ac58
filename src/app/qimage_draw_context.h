#pragma once

#include <QImage>

#include "render/draw_context.h"

namespace velmora::app {

// A window's pixels as a drawing context: the engine block-copies finished frames into it.
// The image must be Format_RGB32, whose pixels are the engine's 0x00RRGGBB.
class QImageDrawContext : public render::CDrawContext {
  public:
    explicit QImageDrawContext(QImage& image) : image_(image) {}

    std::int32_t Width() const override { return image_.width(); }
    std::int32_t Height() const override { return image_.height(); }
    void ReadRow(std::int32_t x, std::int32_t y, std::int32_t n, std::uint32_t* out) const override;
    void WriteRow(std::int32_t x, std::int32_t y, std::int32_t n, const std::uint32_t* in) override;

  private:
    QImage& image_;
};

}  // namespace velmora::app
