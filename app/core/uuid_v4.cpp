/*
 * Fills 16 bytes with random values, stamps the version and variant bits, and writes them as
 * hexadecimal text.
 */
#include "app/core/uuid_v4.h"

#include <QRandomGenerator>

#include <array>
#include <cstdint>

namespace corvane {

QString generateUuidV4() {
    std::array<std::uint8_t, 16> bytes{};
    auto* random = QRandomGenerator::system();
    for (auto& byte : bytes) byte = std::uint8_t(random->bounded(256));
    // Keeps the low half and sets the high half to 4: 0xAB becomes 0x4B.
    bytes[6] = std::uint8_t((bytes[6] & 0x0F) | 0x40);
    // Fixes the top two bits to 10, so 0xFF becomes 0xBF.
    bytes[8] = std::uint8_t((bytes[8] & 0x3F) | 0x80);

    static constexpr char kHex[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += QLatin1Char('-');
        text += QLatin1Char(kHex[bytes[i] >> 4]);
        text += QLatin1Char(kHex[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace corvane
