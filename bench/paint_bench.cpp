// The video view's paint: drawing the composed 704 x 576 RGB24 picture into a
// 32-bit window surface as Qt converts it at every paint, against widening it
// once with Rgb24_To_Rgb32 and drawing the kept 32-bit image. Both at the
// picture's own size and scaled into an 800 x 654 view.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <vector>

#include "media/mobile_service.h"
#include "media/rgb32_picture.h"

namespace {

// Splits the cost of painting into parts that can be added up. One benchmark draws the RGB888
// picture directly, one times the widening alone, and one draws a picture widened before its loop.
// Keeping a 32-bit copy costs one widening per new picture plus a cheaper or dearer paint each
// time, to be weighed against the same number of direct paints. Argument 0 paints at the picture's
// size, 1 scales it.
constexpr int kW = 704, kH = 576;

std::vector<uint8_t> Picture() {
    std::vector<uint8_t> rgb(vistrel::kVideoFrameStride * vistrel::kVideoFrameHeight);
    // The shifted term adds 1 every 2048 bytes, so the pattern does not just repeat every 256:
    // rgb[0] is 0 and rgb[2048] is 1.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    return rgb;
}

QSize Target(const benchmark::State& state) {
    return state.range(0) == 0 ? QSize(kW, kH) : QSize(800, 654);
}

void BM_Paint_Rgb888_Each_Paint(benchmark::State& state) {
    const std::vector<uint8_t> rgb = Picture();
    QImage surface(Target(state), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Created inside the loop, so beginning and ending a painter on the surface is part of the
        // measured time.
        QPainter p(&surface);
        // Wraps the buffer without copying it, so rgb must outlive the image.
        const QImage frame(rgb.data(), kW, kH, vistrel::kVideoFrameStride, QImage::Format_RGB888);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(surface.rect(), frame);
        benchmark::DoNotOptimize(surface.constBits()[0]);
    }
}
BENCHMARK(BM_Paint_Rgb888_Each_Paint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Widen_Once(benchmark::State& state) {
    const std::vector<uint8_t> rgb = Picture();
    QImage kept(vistrel::kVideoFrameWidth, vistrel::kVideoFrameHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        // The source stride is in bytes but the target stride is in 32-bit pixels, hence the
        // division by 4.
        vistrel::Rgb24_To_Rgb32(rgb.data(), vistrel::kVideoFrameStride,
                                reinterpret_cast<uint32_t*>(kept.bits()),
                                static_cast<size_t>(kept.bytesPerLine()) / 4, kW, kH);
        benchmark::DoNotOptimize(kept.constBits()[0]);
    }
}
BENCHMARK(BM_Widen_Once)->Unit(benchmark::kMicrosecond);

void BM_Paint_Kept_Rgb32(benchmark::State& state) {
    const std::vector<uint8_t> rgb = Picture();
    QImage kept(vistrel::kVideoFrameWidth, vistrel::kVideoFrameHeight, QImage::Format_RGB32);
    vistrel::Rgb24_To_Rgb32(rgb.data(), vistrel::kVideoFrameStride,
                            reinterpret_cast<uint32_t*>(kept.bits()),
                            static_cast<size_t>(kept.bytesPerLine()) / 4, kW, kH);
    QImage surface(Target(state), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&surface);
        // A view of the top left 704 x 576 of kept, so it has to use kept's own line length.
        const QImage frame(kept.constBits(), kW, kH, kept.bytesPerLine(), QImage::Format_RGB32);
        // Smoothing is requested just for the 800 x 654 surface; at equal size there is nothing to
        // interpolate.
        if (surface.size() != frame.size()) p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(surface.rect(), frame);
        benchmark::DoNotOptimize(surface.constBits()[0]);
    }
}
BENCHMARK(BM_Paint_Kept_Rgb32)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Comes first because Qt removes the options it knows from argc and argv, leaving the rest to
    // the benchmark library.
    QGuiApplication app(argc, argv);  // -platform offscreen
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
