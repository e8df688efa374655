// The background picture is the only place the controls are named, and the
// control looks are drawn straight over it; these tests hold the committed
// PNG to that layout. Image pixels are twice the editor's units.
#include "ControlPlaces.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct Picture
{
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    std::vector<unsigned char> rgb; // only filled for 8-bit RGB

    const unsigned char* at (int x, int y) const { return rgb.data() + 3 * (size_t (y) * width + size_t (x)); }
};

Picture load (const char* path)
{
    Picture p;
    std::unique_ptr<FILE, int (*) (FILE*)> file (std::fopen (path, "rb"), &std::fclose);
    if (file == nullptr)
        return p;
    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    if (setjmp (png_jmpbuf (png)))
    {
        png_destroy_read_struct (&png, &info, nullptr);
        return Picture {};
    }
    png_init_io (png, file.get());
    png_read_info (png, info);
    png_get_IHDR (png, info, &p.width, &p.height, &p.bitDepth, &p.colourType, &p.interlace, nullptr, nullptr);
    if (p.bitDepth == 8 && p.colourType == PNG_COLOR_TYPE_RGB && p.interlace == PNG_INTERLACE_NONE)
    {
        p.rgb.resize (size_t (p.width) * p.height * 3);
        for (png_uint_32 y = 0; y < p.height; ++y)
            png_read_row (png, p.rgb.data() + size_t (y) * p.width * 3, nullptr);
        png_read_end (png, nullptr);
    }
    png_destroy_read_struct (&png, &info, nullptr);
    return p;
}

const Picture& picture()
{
    static const Picture p = load (PLINKER_BACKGROUND_PNG);
    return p;
}

struct Box
{
    int left, right, top, bottom; // inclusive image pixels
};

bool isDark (const unsigned char* px) { return px[0] < 90 && px[1] < 90 && px[2] < 90; }

// Box of the dark pixels inside the window; left > right when there are none.
Box darkBox (const Picture& p, Box window)
{
    Box found { window.right + 1, window.left - 1, window.bottom + 1, window.top - 1 };
    for (int y = window.top; y <= window.bottom; ++y)
        for (int x = window.left; x <= window.right; ++x)
            if (isDark (p.at (x, y)))
            {
                found.left = std::min (found.left, x);
                found.right = std::max (found.right, x);
                found.top = std::min (found.top, y);
                found.bottom = std::max (found.bottom, y);
            }
    return found;
}

class ArtworkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (picture().rgb.empty())
            GTEST_FAIL() << PLINKER_BACKGROUND_PNG << " is missing or not a 1600 x 1000 8-bit RGB PNG";
    }
};
} // namespace

TEST (ArtworkFormat, IsOpaqueEightBitRgbAt1600By1000)
{
    const auto& p = picture();
    EXPECT_EQ (p.width, 1600u);
    EXPECT_EQ (p.height, 1000u);
    EXPECT_EQ (p.bitDepth, 8);
    EXPECT_EQ (p.colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ (p.interlace, PNG_INTERLACE_NONE);
}

// Each caption's letters, and nothing else dark nearby, fill the box that
// centres it under its control.
TEST_F (ArtworkTest, CaptionsSitInTheirBoxes)
{
    constexpr int margin = 24;
    for (const auto& place : ControlPlaces::places)
    {
        SCOPED_TRACE (place.caption);
        const auto& box = place.captionLetters;
        const Box window { std::max (0, box.left - margin), std::min (1599, box.right + margin),
                           std::max (0, box.top - margin), std::min (999, box.bottom + margin) };
        const Box found = darkBox (picture(), window);
        ASSERT_LE (found.left, found.right) << "no caption letters found";
        EXPECT_NEAR (found.left, box.left, 2);
        EXPECT_NEAR (found.right, box.right, 2);
        EXPECT_NEAR (found.top, box.top, 2);
        EXPECT_NEAR (found.bottom, box.bottom, 2);
    }
}

// The knob and slider looks are drawn over these areas: each must show only
// the plain floor or wall, in the product's colours.
TEST_F (ArtworkTest, ControlAndLabelAreasArePlainFloorOrWall)
{
    struct Colour
    {
        double r, g, b;
    };
    const Colour floorLow { 215, 131, 29 }, floorHigh { 235, 153, 42 }; // #D7831D .. #EB992A
    const Colour wall { 217, 163, 51 };                                 // #D9A333
    constexpr double tolerance = 10.0;

    struct Area
    {
        std::string name;
        int x, y, w, h; // editor units
        bool onWall;
    };
    std::vector<Area> areas;
    for (const auto& place : ControlPlaces::places)
        for (const auto& [what, area] : { std::pair { " control", place.control }, std::pair { " label", place.label } })
            areas.push_back ({ place.name + std::string (what), area.x, area.y, area.width, area.height, place.onWall });

    const auto& p = picture();
    for (const auto& a : areas)
    {
        SCOPED_TRACE (a.name);
        double sum[3] {}, sumSq[3] {};
        int dark = 0;
        const int n = (2 * a.w) * (2 * a.h);
        for (int y = 2 * a.y; y < 2 * (a.y + a.h); ++y)
            for (int x = 2 * a.x; x < 2 * (a.x + a.w); ++x)
            {
                const auto* px = p.at (x, y);
                dark += isDark (px) ? 1 : 0;
                for (int c = 0; c < 3; ++c)
                {
                    sum[c] += px[c];
                    sumSq[c] += double (px[c]) * px[c];
                }
            }
        EXPECT_EQ (dark, 0) << "dark pixels under the control";

        const double mean[3] = { sum[0] / n, sum[1] / n, sum[2] / n };
        const double low[3] = { a.onWall ? wall.r : floorLow.r, a.onWall ? wall.g : floorLow.g, a.onWall ? wall.b : floorLow.b };
        const double high[3] = { a.onWall ? wall.r : floorHigh.r, a.onWall ? wall.g : floorHigh.g, a.onWall ? wall.b : floorHigh.b };
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_GE (mean[c], low[c] - tolerance) << "channel " << c;
            EXPECT_LE (mean[c], high[c] + tolerance) << "channel " << c;
            // Plain means no printed marks, object edges or hard shadows: those
            // spread the values well past grain plus the floor's soft falloff
            // (a standard deviation of about 2 to 5 here).
            const double spread = std::sqrt (std::max (0.0, sumSq[c] / n - mean[c] * mean[c]));
            EXPECT_LT (spread, 8.0) << "channel " << c;
        }
    }
}

// Above the blocks only the maker's mark, the title and the Mix caption are
// printed: no stray lettering reaches into the picture.
TEST_F (ArtworkTest, TopLetteringStaysInTitleAndMarkAreas)
{
    const auto& p = picture();
    const Box title { 511, 1084, 54, 204 };
    const Box mark { 0, 400, 0, 140 };
    const Box mix { 1440, 1599, 140, 200 };
    const auto inside = [] (const Box& b, int x, int y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; };
    int stray = 0, inTitle = 0, inMark = 0;
    for (int y = 0; y < 230; ++y)
        for (int x = 0; x < 1600; ++x)
            if (isDark (p.at (x, y)))
            {
                if (inside (title, x, y))
                    ++inTitle;
                else if (inside (mark, x, y))
                    ++inMark;
                else if (! inside (mix, x, y))
                    ++stray;
            }
    EXPECT_EQ (stray, 0);
    EXPECT_GT (inTitle, 2000) << "no title printed";
    EXPECT_GT (inMark, 200) << "no maker's mark printed";
}
