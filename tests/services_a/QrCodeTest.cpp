// QR bitmap: size, quiet zone, modules.

#include "framework/qr/QrCode.h"

#include "tests/services_a/QtPrint.h"

#include <gtest/gtest.h>

namespace {

// Any gray below 128 counts as dark, so the tests don't depend on the exact colours drawn.
bool isBlack(const QImage &img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

TEST(CreaBitmapQRCode, SizeAndQuietZone)
{
    if (!QRCodeDisponibile())
        GTEST_SKIP() << "built without a QR encoder";
    // A short text fits version 1: 21 modules, 29 with the quiet zone.
    QImage img = CreaBitmapQRCode("CLI000123", 1);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), 29);
    EXPECT_EQ(img.height(), 29);
    // Index 28 is the last row or column of 29, so 28 - k mirrors k and each pass checks one line
    // on all four sides, four deep.
    for (int i = 0; i < 29; ++i)
        for (int k = 0; k < 4; ++k) {
            EXPECT_FALSE(isBlack(img, i, k));
            EXPECT_FALSE(isBlack(img, i, 28 - k));
            EXPECT_FALSE(isBlack(img, k, i));
            EXPECT_FALSE(isBlack(img, 28 - k, i));
        }
    // The finder pattern at the top left: a dark 7x7 ring, a light ring,
    // a dark 3x3 core.
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(isBlack(img, 4 + i, 4));
        EXPECT_TRUE(isBlack(img, 4, 4 + i));
    }
    // Pixel 4 is module 0 after the quiet zone, so (5,5) is module (1,1), in the light ring, and
    // (7,7) is module (3,3), the centre of the core.
    EXPECT_FALSE(isBlack(img, 5, 5));
    EXPECT_TRUE(isBlack(img, 7, 7));
}

TEST(CreaBitmapQRCode, ModuleSizeScalesEveryModule)
{
    if (!QRCodeDisponibile())
        GTEST_SKIP() << "built without a QR encoder";
    const QImage one = CreaBitmapQRCode("FOR42", 1);
    const QImage ten = CreaBitmapQRCode("FOR42", 10);
    ASSERT_EQ(ten.width(), one.width() * 10);
    ASSERT_EQ(ten.height(), one.height() * 10);
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const bool b = isBlack(one, x, y);
            // The top left and bottom right pixels of each 10x10 block are compared, so a block
            // shifted by one pixel shows at one corner or the other.
            ASSERT_EQ(isBlack(ten, x * 10, y * 10), b) << x << "," << y;
            ASSERT_EQ(isBlack(ten, x * 10 + 9, y * 10 + 9), b) << x << "," << y;
        }
}

TEST(CreaBitmapQRCode, LongerTextsGrowTheSymbolAndBadInputIsNull)
{
    if (!QRCodeDisponibile())
        GTEST_SKIP() << "built without a QR encoder";
    const QImage big = CreaBitmapQRCode(QString(200, 'x'), 1);
    EXPECT_GT(big.width(), 29);
    // The 8 is the quiet zone on both sides; version 1 gives 29 - 8 - 17 = 4.
    EXPECT_EQ((big.width() - 8 - 17) % 4, 0); // 17 + 4 * version modules
    EXPECT_TRUE(CreaBitmapQRCode("x", 0).isNull());
    // The largest QR symbol holds under 3000 bytes of such text.
    EXPECT_TRUE(CreaBitmapQRCode(QString(8000, 'x'), 1).isNull());
}

} // namespace
