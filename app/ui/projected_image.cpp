#include "app/ui/projected_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// Premultiplied ARGB in two lanes of 16 bits each: (a, g) and (r, b).
inline uint32_t lerpPixel(uint32_t a, uint32_t b, uint32_t t /* 0..256 */) {
    const uint32_t s = 256 - t;
    const uint32_t rb = (((a & 0x00ff00ffu) * s + (b & 0x00ff00ffu) * t) >> 8) & 0x00ff00ffu;
    const uint32_t ag = (((a >> 8) & 0x00ff00ffu) * s + ((b >> 8) & 0x00ff00ffu) * t) & 0xff00ff00u;
    return rb | ag;
}

// Each channel times f/255, rounded.
inline uint32_t scalePixel(uint32_t x, uint32_t f /* 0..255 */) {
    uint32_t rb = (x & 0x00ff00ffu) * f;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    uint32_t ag = ((x >> 8) & 0x00ff00ffu) * f;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return rb | ag;
}

// The colour channels times colour/255 and the alpha times alpha/255.
inline uint32_t shadePixel(uint32_t x, uint32_t colour, uint32_t alpha) {
    const uint32_t a = scalePixel(x, alpha) & 0xff000000u;
    return (scalePixel(x, colour) & 0x00ffffffu) | a;
}

// A fading poster under its dim, as two separate layers at the same opacity lay it: the poster at
// alpha, then the black layer (dim, over the poster's own coverage) at alpha on top of it.
inline uint32_t divide255(uint32_t x /* at most 255 * 255 */) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

inline uint32_t fadeDimmedPixel(uint32_t x, uint32_t alpha, uint32_t dim) {
    const uint32_t coverage = x >> 24;
    const uint32_t layer = divide255(divide255(alpha * dim) * coverage);  // the black layer's own alpha
    const uint32_t faded = scalePixel(x, alpha);
    const uint32_t colour = scalePixel(faded, 255 - layer) & 0x00ffffffu;
    const uint32_t a = (faded >> 24) + divide255(layer * (255 - (faded >> 24)));
    return colour | (std::min<uint32_t>(a, 255) << 24);
}

// The same sums in four lanes of 16 bits of one 64-bit word (b, r, g, a from the low end), a
// multiplication per lane set instead of two: the inner loop runs these once per target pixel.
constexpr uint64_t kWideMask = 0x00ff00ff00ff00ffull;

inline uint64_t widen(uint32_t p) { return (p & 0x00ff00ffu) | (uint64_t(p & 0xff00ff00u) << 24); }
inline uint32_t narrow(uint64_t w) { return uint32_t(w & 0x00ff00ffu) | uint32_t((w >> 24) & 0xff00ff00u); }

inline uint64_t lerpWide(uint64_t a, uint64_t b, uint32_t t /* 0..256 */) {
    return ((a * (256 - t) + b * t) >> 8) & kWideMask;
}

// Each lane of w (already multiplied by its factor, at most 255 * 255) divided by 255, rounded.
inline uint64_t divideWide(uint64_t w) {
    return ((w + ((w >> 8) & kWideMask) + 0x0080008000800080ull) >> 8) & kWideMask;
}

inline uint64_t shadeWide(uint64_t w, uint32_t colour, uint32_t alpha) {
    constexpr uint64_t kAlphaLane = 0x00ff000000000000ull;
    return divideWide((w & ~kAlphaLane) * colour + (w & kAlphaLane) * alpha);
}

// shadeWide at full alpha, which keeps the alpha lane as it is.
inline uint64_t dimWide(uint64_t w, uint32_t colour) {
    constexpr uint64_t kAlphaLane = 0x00ff000000000000ull;
    return divideWide((w & ~kAlphaLane) * colour) | (w & kAlphaLane);
}

// A fading poster under its dim, per coverage of a source pixel: the factor of its colour
// (fading and darkened in one) and its alpha (the poster's and the black layer's at the fade), so
// that a pixel costs one multiplication. Alphas are fadeDimmedPixel's; a colour may differ from it
// by one level, as it is rounded once instead of twice.
struct FadeUnderDim final {
    std::array<uint32_t, 256> colour{};
    std::array<uint32_t, 256> alpha{};

    FadeUnderDim(uint32_t fade, uint32_t dim) {
        const uint32_t layerOpacity = divide255(fade * dim);
        for (uint32_t coverage = 0; coverage < 256; ++coverage) {
            const uint32_t layer = divide255(layerOpacity * coverage);
            const uint32_t product = coverage * fade;
            const uint32_t faded = (product + (product >> 8) + 0x80) >> 8;  // scalePixel's rounding
            colour[coverage] = divide255(fade * (255 - layer));
            alpha[coverage] = std::min<uint32_t>(faded + divide255(layer * (255 - faded)), 255);
        }
    }

    uint64_t apply(uint64_t w) const {
        constexpr uint64_t kAlphaLane = 0x00ff000000000000ull;
        const auto coverage = uint32_t(w >> 48);
        return divideWide((w & ~kAlphaLane) * colour[coverage]) | (uint64_t(alpha[coverage]) << 48);
    }
};

inline void blendOverWide(uint32_t& dst, uint64_t src) {
    const auto alpha = uint32_t(src >> 48);
    if (alpha == 0) return;
    dst = alpha == 255 ? narrow(src) : narrow(src + divideWide(widen(dst) * (255 - alpha)));
}

inline void blendOver(uint32_t& dst, uint32_t src) {
    const uint32_t alpha = src >> 24;
    if (alpha == 0) return;
    dst = alpha == 255 ? src : src + scalePixel(dst, 255 - alpha);
}

class SourcePixels {
public:
    explicit SourcePixels(const QImage& image)
        : m_bits(image.constBits()), m_stride(image.bytesPerLine()), m_width(image.width()), m_height(image.height()) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    const uchar* bits() const { return m_bits; }
    qsizetype stride() const { return m_stride; }

    // Outside the picture is transparent.
    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
        return reinterpret_cast<const uint32_t*>(m_bits + qsizetype(y) * m_stride)[x];
    }

    uint32_t bilinear(double u, double v) const {
        const double fu = std::floor(u);
        const double fv = std::floor(v);
        const int x = int(fu);
        const int y = int(fv);
        const auto tx = uint32_t((u - fu) * 256.0 + 0.5);
        const auto ty = uint32_t((v - fv) * 256.0 + 0.5);
        if (tx == 0 && ty == 0) return at(x, y);
        const uint32_t top = lerpPixel(at(x, y), at(x + 1, y), tx);
        const uint32_t bottom = lerpPixel(at(x, y + 1), at(x + 1, y + 1), tx);
        return lerpPixel(top, bottom, ty);
    }

private:
    const uchar* m_bits;
    qsizetype m_stride;
    int m_width;
    int m_height;
};

struct PixelShade {
    uint32_t alpha = 255;
    uint32_t colour = 255;
    uint32_t dim = 0;

    enum class Mode { plain, dimmed, shaded, fadingUnderDim };
    Mode mode() const {
        if (alpha < 255 && dim > 0) return Mode::fadingUnderDim;
        if (alpha == 255) return colour == 255 ? Mode::plain : Mode::dimmed;
        return Mode::shaded;
    }
    template <Mode mode>
    uint32_t apply(uint32_t pixel) const {
        if constexpr (mode == Mode::fadingUnderDim) return fadeDimmedPixel(pixel, alpha, dim);
        if constexpr (mode == Mode::shaded || mode == Mode::dimmed) return shadePixel(pixel, colour, alpha);
        return pixel;
    }
};

// A transform without vertical perspective or horizontal shear (a scale, a move and a turn about
// the vertical axis): a target column reads one source column, and the source row is linear in the
// target row with a slope and offset of that column, so the division runs once per column instead
// of once per pixel.
bool isColumnSeparable(const QTransform& inverse) { return inverse.m21() == 0 && inverse.m23() == 0; }

struct SourceColumns {
    std::vector<int> column;
    std::vector<uint32_t> weight;
    std::vector<double> rowSlope;
    std::vector<double> rowOffset;
    int first = 0;
    int last = -1;
};

SourceColumns sourceColumns(const QRect& area, const SourcePixels& pixels, const QTransform& inverse) {
    const int count = area.width();
    SourceColumns columns{.column = std::vector<int>(size_t(count), 0),
                          .weight = std::vector<uint32_t>(size_t(count), 0),
                          .rowSlope = std::vector<double>(size_t(count), 0),
                          .rowOffset = std::vector<double>(size_t(count), 0),
                          .first = count};
    for (int i = 0; i < count; ++i) {
        const double x = area.left() + i + 0.5;
        const double w = inverse.m13() * x + inverse.m33();
        if (w <= 0) continue;
        const double su = (inverse.m11() * x + inverse.m31()) / w - 0.5;
        if (su <= -1.0 || su >= pixels.width()) continue;
        const int whole = int(su + 1.0) - 1;  // floor, su > -1
        columns.column[size_t(i)] = whole;
        columns.weight[size_t(i)] = uint32_t((su - whole) * 256.0 + 0.5);
        columns.rowSlope[size_t(i)] = inverse.m22() / w;
        columns.rowOffset[size_t(i)] = (inverse.m12() * x + inverse.m32()) / w - 0.5;
        columns.first = std::min(columns.first, i);
        columns.last = i;
    }
    return columns;
}

// The first and last k of [0, count) with low < start + k * step < high; last < first when none.
std::pair<int, int> stepsInside(int64_t start, int64_t step, int64_t low, int64_t high, int count) {
    constexpr std::pair<int, int> none{0, -1};
    int64_t first = 0;
    int64_t last = count - 1;
    if (step == 0) return start > low && start < high ? std::pair{0, count - 1} : none;
    if (step > 0) {
        if (start >= high) return none;
        if (start <= low) first = (low - start) / step + 1;
        last = std::min(last, (high - 1 - start) / step);
    } else {
        if (start <= low) return none;
        if (start >= high) first = (start - high) / -step + 1;
        last = std::min(last, (start - low - 1) / -step);
    }
    if (first > last) return none;
    return {int(first), int(last)};
}

// One target column's source column: the two source pixels of a row it blends between, each read
// inside the picture and weighed 0 where it lies outside (transparent).
struct ColumnReader final {
    const uchar* left;       // the left pixel of row 0
    qsizetype rightOffset;   // from the left pixel to the right one, in bytes
    qsizetype stride;
    uint32_t height;
    uint64_t leftWeight;
    uint64_t rightWeight;

    ColumnReader(const SourcePixels& pixels, int whole, uint32_t weight)
        : left(pixels.bits() + qsizetype(std::max(whole, 0)) * 4),
          rightOffset(qsizetype(std::min(whole + 1, pixels.width() - 1) - std::max(whole, 0)) * 4),
          stride(pixels.stride()), height(uint32_t(pixels.height())), leftWeight(whole >= 0 ? 256 - weight : 0),
          rightWeight(whole + 1 < pixels.width() ? weight : 0) {}

    // Row y between the two columns, in wide lanes; outside the picture (only looked for where
    // a row may lie outside) is transparent.
    template <bool mayBeOutside>
    uint64_t row(int y) const {
        if constexpr (mayBeOutside) {
            if (uint32_t(y) >= height) return 0;
        }
        const uchar* at = left + qsizetype(y) * stride;
        const uint64_t a = widen(*reinterpret_cast<const uint32_t*>(at));
        const uint64_t b = widen(*reinterpret_cast<const uint32_t*>(at + rightOffset));
        return ((a * leftWeight + b * rightWeight) >> 8) & kWideMask;
    }
};

// What a column carries from row to row: its source row in 16.16 fixed point, and the horizontal
// blends of the two source rows it stands between.
struct ColumnState final {
    int32_t sourceRow = 0;
    int cached = std::numeric_limits<int>::min();
    uint64_t upper = 0;
    uint64_t lower = 0;
};

// Target rows [first, last] of one column, whose pixel is at out for row first.
template <PixelShade::Mode mode, bool mayBeOutside>
void drawColumnRows(uchar* out, qsizetype stride, int count, int32_t step, const ColumnReader& reader,
                    ColumnState& state, const PixelShade& shade, const FadeUnderDim* fade) {
    int32_t sv = state.sourceRow;
    int cached = state.cached;
    uint64_t upper = state.upper;
    uint64_t lower = state.lower;
    for (uchar* const end = out + qsizetype(count) * stride; out != end; out += stride, sv += step) {
        const int whole = sv >> 16;  // floor, also below zero
        const auto weight = uint32_t(((sv & 0xffff) + 128) >> 8);
        if (whole != cached) {
            upper = whole == cached + 1 ? lower : reader.row<mayBeOutside>(whole);
            lower = reader.row<mayBeOutside>(whole + 1);
            cached = whole;
        }
        // The same sums as blending the four neighbours at once: rows first, then between them.
        const uint64_t pixel = lerpWide(upper, lower, weight);
        if (pixel == 0) continue;
        auto& dst = *reinterpret_cast<uint32_t*>(out);
        if constexpr (mode == PixelShade::Mode::fadingUnderDim) {
            blendOverWide(dst, fade->apply(pixel));
        } else if constexpr (mode == PixelShade::Mode::dimmed) {
            blendOverWide(dst, dimWide(pixel, shade.colour));
        } else if constexpr (mode == PixelShade::Mode::shaded) {
            blendOverWide(dst, shadeWide(pixel, shade.colour, shade.alpha));
        } else {
            blendOverWide(dst, pixel);
        }
    }
    state = {.sourceRow = sv, .cached = cached, .upper = upper, .lower = lower};
}

template <PixelShade::Mode mode>
void drawColumns(QImage& target, const QRect& area, const SourcePixels& pixels, const SourceColumns& columns,
                 const PixelShade& shade) {
    // The source row of each column in 16.16 fixed point, stepped by its slope from row to row.
    constexpr double kOne = 65536.0;
    const int64_t height = pixels.height();
    const double top = area.top() + 0.5;
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    std::optional<FadeUnderDim> fading;
    if constexpr (mode == PixelShade::Mode::fadingUnderDim) fading.emplace(shade.alpha, shade.dim);
    const FadeUnderDim* fade = fading ? &*fading : nullptr;
    // Column by column: a column reads its source rows in order, mostly one new row per target row,
    // so it keeps the horizontal blends of the two rows it stands between and makes only the row it
    // moves to, all in registers; the rows a column touches stay in cache for the next column.
    for (int i = columns.first; i <= columns.last; ++i) {
        const auto start = int32_t(std::lround((top * columns.rowSlope[size_t(i)] + columns.rowOffset[size_t(i)]) * kOne));
        const auto step = int32_t(std::lround(columns.rowSlope[size_t(i)] * kOne));
        // Rows whose source rows lie partly in the picture, and inside them those whose two source
        // rows both do: only the rows at the picture's top and bottom edges look for the outside.
        const auto [first, last] = stepsInside(start, step, -65536, height << 16, area.height());
        if (last < first) continue;
        auto [inFirst, inLast] = stepsInside(start, step, -1, (height - 1) << 16, area.height());
        if (inLast < inFirst) inFirst = inLast = last + 1;
        const ColumnReader reader(pixels, columns.column[size_t(i)], columns.weight[size_t(i)]);
        ColumnState state{.sourceRow = start + first * step};
        uchar* out = bits + qsizetype(area.top() + first) * stride + qsizetype(area.left() + i) * 4;
        const auto run = [&](int from, int to, auto mayBeOutside) {
            if (to < from) return;
            drawColumnRows<mode, decltype(mayBeOutside)::value>(out + qsizetype(from - first) * stride, stride,
                                                                to - from + 1, step, reader, state, shade,
                                                                fade);
        };
        run(first, std::min(last, inFirst - 1), std::true_type{});
        run(std::max(first, inFirst), std::min(last, inLast), std::false_type{});
        run(std::max(first, inLast + 1), last, std::true_type{});
    }
}

void drawColumnSeparable(QImage& target, const QRect& area, const SourcePixels& pixels, const QTransform& inverse,
                         const PixelShade& shade) {
    const SourceColumns columns = sourceColumns(area, pixels, inverse);
    if (columns.last < columns.first) return;
    switch (shade.mode()) {
    case PixelShade::Mode::plain: drawColumns<PixelShade::Mode::plain>(target, area, pixels, columns, shade); break;
    case PixelShade::Mode::dimmed: drawColumns<PixelShade::Mode::dimmed>(target, area, pixels, columns, shade); break;
    case PixelShade::Mode::shaded: drawColumns<PixelShade::Mode::shaded>(target, area, pixels, columns, shade); break;
    case PixelShade::Mode::fadingUnderDim:
        drawColumns<PixelShade::Mode::fadingUnderDim>(target, area, pixels, columns, shade);
        break;
    }
}

}  // namespace

void drawProjectedImage(QImage& target, const QRect& clip, const QImage& source, const QTransform& sourceToTarget,
                        qreal opacity, qreal dim) {
    if (source.isNull() || target.isNull() || opacity <= 0) return;
    if (source.format() != QImage::Format_ARGB32_Premultiplied ||
        target.format() != QImage::Format_ARGB32_Premultiplied) {
        return;
    }
    bool invertible = false;
    const QTransform inverse = sourceToTarget.inverted(&invertible);
    if (!invertible) return;
    // A slightly larger quad than the picture, so that the bilinear edge fades out inside it.
    const QRectF reach = QRectF(source.rect()).adjusted(-1, -1, 1, 1);
    const QRect area = sourceToTarget.map(QPolygonF(reach)).boundingRect().toAlignedRect() & clip & target.rect();
    if (area.isEmpty()) return;

    const SourcePixels pixels(source);
    const PixelShade shade{
        .alpha = uint32_t(std::clamp(opacity, 0.0, 1.0) * 255.0 + 0.5),
        .colour = uint32_t(std::clamp(opacity * (1.0 - std::clamp(dim, 0.0, 1.0)), 0.0, 1.0) * 255.0 + 0.5),
        .dim = uint32_t(std::clamp(dim, 0.0, 1.0) * 255.0 + 0.5)};
    if (isColumnSeparable(inverse)) {
        drawColumnSeparable(target, area, pixels, inverse, shade);
        return;
    }
    // Per target pixel centre (x + 0.5, y + 0.5): homogeneous source coordinates, linear along a row.
    const double du = inverse.m11();
    const double dv = inverse.m12();
    const double dw = inverse.m13();
    const double limitU = pixels.width() + 0.5;
    const double limitV = pixels.height() + 0.5;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const double cy = y + 0.5;
        const double cx = area.left() + 0.5;
        double u = inverse.m11() * cx + inverse.m21() * cy + inverse.m31();
        double v = inverse.m12() * cx + inverse.m22() * cy + inverse.m32();
        double w = inverse.m13() * cx + inverse.m23() * cy + inverse.m33();
        auto* row = reinterpret_cast<uint32_t*>(target.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x, u += du, v += dv, w += dw) {
            const double rw = 1.0 / w;
            const double su = u * rw;
            const double sv = v * rw;
            if (su <= -0.5 || sv <= -0.5 || su >= limitU || sv >= limitV) continue;
            uint32_t pixel = pixels.bilinear(su - 0.5, sv - 0.5);
            if (pixel == 0) continue;
            switch (shade.mode()) {
            case PixelShade::Mode::plain: blendOver(row[x], pixel); break;
            case PixelShade::Mode::dimmed:
            case PixelShade::Mode::shaded: blendOver(row[x], shade.apply<PixelShade::Mode::shaded>(pixel)); break;
            case PixelShade::Mode::fadingUnderDim:
                blendOver(row[x], shade.apply<PixelShade::Mode::fadingUnderDim>(pixel));
                break;
            }
        }
    }
}

}  // namespace corvane
